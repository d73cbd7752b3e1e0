// The character's movement tick, in small levels of its own, driven at the keys tick by tick:
// the grace time for a jump after a ledge, press edges, both directions, riding a moving body
// and the plane lock.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/world/character_controller.h"
#include "tests/games/trap_platformer/platformer_fixture.h"

namespace platformertest {
namespace {

// Ground from x = -10 to 0 with nothing after it but a far floor.
const char* kLedge =
    R"({"type": "block", "id": "ledge", "position": [-5, -0.5], "size": [10, 1, 2]},
  {"type": "block", "id": "deep", "position": [0, -25], "size": [40, 1, 2]})";
const char* kFloor =
    R"({"type": "block", "id": "floor", "position": [0, -0.5], "size": [40, 1, 2]})";

class MovementTest : public PlatformerFixture {
 protected:
  void Play(const std::string& objects, float spawnX = -6) {
    UseLevels({TestLevel("test", objects, spawnX)});
    StartPlatformer(1);
  }
  zz::PlayerController& Me() { return *Mine(HostPeer()); }
  glm::vec3 At() { return Me().GetTransform().Position(); }
  bool Grounded() { return Me().character->IsGrounded(); }
  // One tick with these keys held.
  void Tick(bool left, bool right, bool jump) {
    Keys(HostPeer(), left, right, jump);
    Frame();
  }
  // Stands still until the character is on the ground.
  void Settle() {
    ASSERT_TRUE(StepUntil([&] { return Grounded() && Me().CurrentPlayerState.Get() == 0; }));
    Frames(5);
  }
  // Whether the character rises over the next ticks (with no keys held).
  bool Rises(int ticks = 5) {
    const float y = At().y;
    for (int i = 0; i < ticks; ++i) Tick(false, false, false);
    return At().y > y + 0.2f;
  }
};

TEST_F(MovementTest, JumpAfterLeavingALedgeWithinTheGraceTime) {
  struct Case {
    double secondsAfterLedge;
    bool jumps;
  };
  const Case cases[] = {{0.0, true}, {0.15, true}, {0.25, false}};
  Play(kLedge, -2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondsAfterLedge);
    Me().TeleportTo({-2, 0.05f, 0});
    Settle();
    // Run right off the ledge; count the ticks from the first one in the air.
    int guard = 0;
    while (Grounded() && ++guard < 120) Tick(false, true, false);
    ASSERT_FALSE(Grounded());
    const int airTicks = static_cast<int>(std::lround(c.secondsAfterLedge * 60));
    for (int i = 1; i < airTicks; ++i) Tick(false, true, false);
    Tick(false, true, true);
    EXPECT_EQ(Rises(), c.jumps) << "coyote counter " << Me().CoyoteTimeCounter.Get();
  }
}

TEST_F(MovementTest, AJumpIsAPressNeitherHeldNorRepeatedInTheAir) {
  Play(kFloor);
  Settle();
  // Held through the whole jump and the landing: one jump only.
  Tick(false, false, true);
  EXPECT_TRUE(Rises(5)) << "the press jumps";
  Keys(HostPeer(), false, false, true);
  ASSERT_TRUE(StepUntil([&] { return Grounded(); }));
  for (int i = 0; i < 20; ++i) Tick(false, false, true);
  EXPECT_LT(At().y, 0.2f) << "a held jump jumped again";
  // Released and pressed again: a jump.
  Tick(false, false, false);
  Tick(false, false, true);
  EXPECT_TRUE(Rises(5));
  // A second press in the air, on the way down, does nothing.
  Tick(false, false, false);
  ASSERT_TRUE(StepUntil([&] { return Me().character->RealVelocity().y < -1; }));
  Tick(false, false, true);
  EXPECT_FALSE(Rises(5)) << "a press in the air jumped";
}

TEST_F(MovementTest, DirectionsMoveAndFaceBothTogetherHoldStill) {
  struct Case {
    bool left, right;
    float dx;      // sign of the move, 0 for none
    float facing;  // +1 or -1 after the move, 0 when unchanged
  };
  const Case cases[] = {
      {false, true, 1, 1}, {true, false, -1, -1}, {true, true, 0, 0}, {false, false, 0, 0}};
  Play(kFloor, 0);
  Settle();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + std::to_string(c.right));
    const glm::vec3 forward = Me().GetTransform().Forward();
    const float x = At().x;
    for (int i = 0; i < 30; ++i) Tick(c.left, c.right, false);
    // Half a second at 5 units a second.
    EXPECT_NEAR(At().x - x, c.dx * 2.5f, 0.3f);
    if (c.facing != 0)
      EXPECT_EQ(Me().Facing(), c.facing);
    else
      EXPECT_NEAR(glm::length(Me().GetTransform().Forward() - forward), 0, 1e-4f);
    EXPECT_EQ(Me().CurrentPlayerState.Get(), c.dx != 0 ? 1 : 0);
  }
}

TEST_F(MovementTest, AMovingBodyUnderfootCarriesThePlayer) {
  Play(R"({"type": "block", "id": "deep", "position": [0, -25], "size": [40, 1, 2]},
          {"type": "moving_platform", "id": "p", "position": [-6, -0.25], "size": [3, 0.5, 2],
           "moveDistance": 8, "moveSpeed": 2})");
  Settle();
  engine::SceneObject* platform = Find(HostPeer(), "Platform_p");
  ASSERT_TRUE(platform);
  const float x = At().x, px = platform->GetTransform().Position().x;
  for (int i = 0; i < 60; ++i) Tick(false, false, false);
  const float moved = platform->GetTransform().Position().x - px;
  EXPECT_GT(moved, 1.5f);
  EXPECT_NEAR(At().x - x, moved, 0.15f);
  EXPECT_NEAR(Me().GroundVelocity.Get().x, 2, 0.05f);
  EXPECT_TRUE(Grounded());
}

TEST_F(MovementTest, ThePlayerIsKeptOnThePlane) {
  struct Case {
    float z, after;
  };
  const Case cases[] = {{0.5f, 0}, {-0.3f, 0}, {0.05f, 0.05f}};
  Play(kFloor);
  Settle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    const glm::vec3 p = At();
    Me().character->Teleport({p.x, p.y, c.z});
    Tick(false, false, false);
    EXPECT_NEAR(At().z, c.after, 0.01f);
    Me().character->Teleport({p.x, p.y, 0});
    Tick(false, false, false);
  }
}

}  // namespace
}  // namespace platformertest
