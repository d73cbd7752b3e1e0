// The character controller on the physics world's sweeps: slopes, steps, moving platforms,
// jumps with coyote time, pushing, and the same moves giving the same path.

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene_object.h"
#include "engine/world/character_controller.h"

namespace engine {
namespace {

// The platform test moves its platform by 2 * kTick in each fixed step and expects 2 units after
// one second, so this must equal the app's fixed step.
constexpr float kTick = 1.0f / 60;

// Moves its controller once per fixed step with the wanted velocity.
struct Walker : Component {
  // Not owned. It must be set before the first fixed step, because FixedUpdate uses it without a
  // null check.
  CharacterController* kcc = nullptr;
  glm::vec3 velocity{0};
  // Upward speed for the next Move only. It is cleared right after that call, so one assignment
  // gives one jump request and not one per step.
  float jump = 0;
  // Runs ahead of Move in the same fixed step, so changes it makes to velocity or jump already
  // count for that step.
  std::function<void()> beforeMove;
  void FixedUpdate() override {
    if (beforeMove) beforeMove();
    kcc->Move(velocity, jump);
    jump = 0;
  }
};

class CharacterTest : public ::testing::Test {
 protected:
  // The floor box is 1 high and centred at y = -0.5, so its top lies at y = 0 and the heights in
  // the tests can be read as heights above the floor.
  CharacterTest() {
    App::Scope scope(app);
    Box("Floor", {0, -0.5f, 0}, {60, 1, 60});
    SceneObject& o = app.CreateObject("Player");
    kcc = &o.AddComponent<CharacterController>();
    // Four times 9.81, or 39.24 units per second squared. The fall and jump numbers further down
    // depend on it.
    kcc->gravity = -9.81f * 4;
    walker = &o.AddComponent<Walker>();
    walker->kcc = kcc;
  }
  // A positive zDegrees lifts the +x end of the box. The name is also set as the collider's tag,
  // which is how the hit test tells what was touched.
  BoxCollider& Box(const char* name, glm::vec3 pos, glm::vec3 size, float zDegrees = 0) {
    SceneObject& o = app.CreateObject(name);
    o.GetTransform().localPosition = pos;
    o.GetTransform().localRotation = glm::angleAxis(glm::radians(zDegrees), glm::vec3(0, 0, 1));
    auto& b = o.AddComponent<BoxCollider>();
    b.size = size;
    b.tag = name;
    return b;
  }
  glm::vec3 Pos() const { return kcc->GetTransform().Position(); }
  // Gives the character half a second to drop onto what is below it. A failed ASSERT leaves only
  // this helper, so the calling test still carries on.
  void Settle() {
    app.StepFor(0.5);
    ASSERT_TRUE(kcc->IsGrounded());
  }

  // Owns the objects behind kcc and walker, which are plain pointers into it.
  App app;
  CharacterController* kcc;
  Walker* walker;
};

TEST_F(CharacterTest, StandsOnTheFloorAndWalks) {
  kcc->Teleport({0, 1, 0});
  Settle();
  // At rest the character's position is one skin width above the floor top, so the position marks
  // its feet.
  EXPECT_NEAR(Pos().y, kcc->skinWidth, 0.02f);
  walker->velocity = {3, 0, 0};
  app.StepFor(1);
  EXPECT_NEAR(Pos().x, 3, 0.1f);
  EXPECT_NEAR(kcc->RealVelocity().x, 3, 0.01f);
  EXPECT_TRUE(kcc->IsGrounded());
}

TEST_F(CharacterTest, WalksUpGentleSlopesAndNotUpSteepOnes) {
  struct Case {
    float degrees;
    bool climbs;
  };
  for (Case c : {Case{25, true}, Case{40, true}, Case{60, false}}) {
    SCOPED_TRACE(c.degrees);
    App::Scope scope(app);
    // A ramp rising along +x from x = 2.
    const float len = 8;
    const float rad = glm::radians(c.degrees);
    // The centre lies half a length along the slope from x = 2, so the low end stays there for
    // every angle. For 25 degrees that gives x = 2 + 3.63 and y = 1.69 - 0.05, where 0.05 is half
    // the thickness.
    SceneObject& ramp =
        Box("Ramp", {2 + std::cos(rad) * len / 2, std::sin(rad) * len / 2 - 0.05f, 0},
            {len, 0.1f, 4}, c.degrees)
            .GetObject();
    kcc->Teleport({0, 0.05f, 0});
    walker->velocity = {0, 0, 0};
    Settle();
    walker->velocity = {4, 0, 0};
    app.StepFor(1.5);
    // Walking 4 units per second for 1.5 s covers 6 units, about 4 of them on the ramp. Measured
    // along a 25 degree slope that is about 1.7 units of height, just over the bound.
    if (c.climbs) {
      EXPECT_GT(Pos().y, 1.5f);
      EXPECT_TRUE(kcc->IsGrounded());
      // The normal of a plane tilted by some angle has the cosine of that angle as its y, so acos
      // gives the slope back.
      EXPECT_NEAR(glm::degrees(std::acos(kcc->GroundNormal().y)), c.degrees, 1);
    } else {
      EXPECT_LT(Pos().y, 0.5f);
      EXPECT_LT(Pos().x, 2.2f);
    }
    // The ramp must be gone before the next case builds another one at the same place.
    app.Destroy(ramp);
    app.Step(kTick);
  }
}

TEST_F(CharacterTest, StepsUpLowLedgesOnlyAndStaysGroundedGoingDown) {
  struct Case {
    float height;
    bool climbs;
  };
  // The heights put the climbing limit between 0.28 and 0.5. Each block stands on the floor and
  // spans x = 2 to 6.
  for (Case c : {Case{0.2f, true}, Case{0.28f, true}, Case{0.5f, false}}) {
    SCOPED_TRACE(c.height);
    App::Scope scope(app);
    SceneObject& step = Box("Step", {4, c.height / 2, 0}, {4, c.height, 4}).GetObject();
    kcc->Teleport({0, 0.05f, 0});
    walker->velocity = {0, 0, 0};
    Settle();
    walker->velocity = {3, 0, 0};
    // 1.5 s at 3 units per second ends near x = 4.5, on top of the block. Another 1.5 s ends near
    // x = 9, well past its far edge.
    app.StepFor(1.5);
    if (c.climbs) {
      EXPECT_NEAR(Pos().y, c.height + kcc->skinWidth, 0.03f);
      EXPECT_GT(Pos().x, 4);
    } else {
      EXPECT_LT(Pos().y, 0.1f);
      EXPECT_LT(Pos().x, 2);
    }
    if (c.climbs) {
      // Off the far edge it drops, grounded on the floor again.
      app.StepFor(1.5);
      EXPECT_GT(Pos().x, 6.5f);
      EXPECT_NEAR(Pos().y, kcc->skinWidth, 0.03f);
      EXPECT_TRUE(kcc->IsGrounded());
    }
    app.Destroy(step);
    app.Step(kTick);
  }
}

TEST_F(CharacterTest, AMovingPlatformCarriesWhatStandsOnIt) {
  // The top of the platform is at y = 1.1, so the character dropped at 1.2 lands on it.
  BoxCollider& plat = Box("Platform", {0, 1, 0}, {3, 0.2f, 3});
  auto& rb = plat.GetObject().AddComponent<Rigidbody>();
  rb.isKinematic = true;
  // Moves along +z at 2 units per second, and turns.
  walker->beforeMove = [&] {
    glm::vec3 p = plat.GetTransform().localPosition;
    rb.MovePosition(p + glm::vec3(0, 0, 2 * kTick));
  };
  kcc->Teleport({0, 1.2f, 0});
  app.StepFor(0.5);
  ASSERT_TRUE(kcc->IsGrounded());
  // The platform already moves while the character settles, so both starting points are taken only
  // now.
  const float startZ = Pos().z;
  const float platStart = plat.GetTransform().localPosition.z;
  app.StepFor(1);
  const float platMoved = plat.GetTransform().localPosition.z - platStart;
  EXPECT_NEAR(platMoved, 2, 0.05f);
  EXPECT_NEAR(Pos().z - startZ, platMoved, 0.1f);
  EXPECT_NEAR(kcc->GroundVelocity().z, 2, 0.01f);
  EXPECT_EQ(kcc->GroundCollider(), &plat);
  // Without inheriting, the platform slides away under it.
  kcc->inheritGroundVelocity = false;
  // In half a second the platform moves 1 unit, less than its half depth of 1.5, so the character
  // stays put while still having it underneath.
  const float z = Pos().z;
  app.StepFor(0.5);
  EXPECT_NEAR(Pos().z, z, 0.01f);
}

TEST_F(CharacterTest, JumpsWithCoyoteTimeAfterLeavingALedge) {
  // A ledge ending at x = 1; the floor far below.
  Box("Ledge", {-4, 4.5f, 0}, {10, 1, 4});
  struct Case {
    float after;
    bool jumps;
  };
  // The cases put the end of the grace time between 0.15 and 0.25 s.
  for (Case c : {Case{0.1f, true}, Case{0.15f, true}, Case{0.25f, false}}) {
    SCOPED_TRACE(c.after);
    kcc->Teleport({0, 5.05f, 0});
    kcc->ResetVelocity();
    walker->velocity = {0, 0, 0};
    Settle();
    EXPECT_TRUE(kcc->CanJump());
    // Walk off the edge, then keep count of the time in the air.
    walker->velocity = {6, 0, 0};
    while (kcc->IsGrounded()) app.Step(kTick);
    int ticks = 0;
    // The small tolerance keeps float rounding from dropping the last step: 0.1 s gives 6 steps,
    // 0.15 s gives 9 and 0.25 s gives 15.
    while (kTick * (ticks + 1) <= c.after + 1e-4f) {
      app.Step(kTick);
      ++ticks;
    }
    EXPECT_EQ(kcc->CanJump(), c.jumps);
    const float y = Pos().y;
    if (kcc->CanJump()) walker->jump = 8;
    // A jump at speed 8 rises 1.6 - 0.78, about 0.8 units, in 0.2 s under this gravity.
    app.StepFor(0.2);
    if (c.jumps) {
      EXPECT_GT(Pos().y, y + 0.5f);
      // No second jump in the air.
      EXPECT_FALSE(kcc->CanJump());
    } else {
      EXPECT_LT(Pos().y, y);
    }
  }
}

TEST_F(CharacterTest, HitsWallsPushesBodiesAndFallsWithItsGravity) {
  Box("Wall", {3, 1, 0}, {0.5f, 2, 6});
  SceneObject& crateObj = app.CreateObject("Crate");
  crateObj.GetTransform().localPosition = {-3, 0.5f, 0};
  crateObj.AddComponent<BoxCollider>().tag = "Crate";
  auto& crate = crateObj.AddComponent<Rigidbody>();
  std::vector<std::string> hits;
  kcc->onHit.Add([&](const ControllerHit& h) { hits.push_back(h.collider->tag); });
  kcc->Teleport({0, 0.05f, 0});
  Settle();
  walker->velocity = {4, 0, 1};
  app.StepFor(1.5);
  // The near face of the wall is at 2.75, and the character stops its radius and skin width short
  // of it.
  EXPECT_NEAR(Pos().x, 3 - 0.25f - kcc->radius - kcc->skinWidth, 0.03f);
  EXPECT_GT(Pos().z, 1);  // slid along the wall
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.back(), "Wall");
  // Walking into the crate pushes it.
  kcc->Teleport({0, 0.05f, 0});
  walker->velocity = {-3, 0, 0};
  app.StepFor(3);
  EXPECT_LT(crate.GetTransform().localPosition.x, -3.5f);
  EXPECT_NE(std::find(hits.begin(), hits.end(), "Crate"), hits.end());
  // Gravity: a fall of 1 s under 4 g from high up.
  walker->velocity = {0, 0, 0};
  kcc->Teleport({10, 50, 10});
  kcc->ResetVelocity();
  app.StepFor(1);
  // After one second the speed is 39.24 and the drop 19.62, so y is near 30.4. The margins leave
  // room for integrating in steps.
  EXPECT_NEAR(kcc->VerticalVelocity(), -9.81f * 4, 0.5f);
  EXPECT_NEAR(Pos().y, 50 - 0.5f * 9.81f * 4, 0.8f);
}

// Builds a fresh app on each call, so two runs share no state, and returns x, y and z of the three
// characters in creation order.
std::vector<float> RunCourse() {
  App app;
  App::Scope scope(app);
  SceneObject& floor = app.CreateObject("Floor");
  floor.GetTransform().localPosition = {0, -0.5f, 0};
  floor.AddComponent<BoxCollider>().size = {40, 1, 40};
  for (int i = 0; i < 6; ++i) {
    SceneObject& b = app.CreateObject("Block");
    b.GetTransform().localPosition = {1.5f * i - 4, 0.5f, 2 + (i % 2)};
    b.AddComponent<BoxCollider>();
  }
  std::vector<CharacterController*> kccs;
  for (int i = 0; i < 3; ++i) {
    SceneObject& o = app.CreateObject("Player");
    auto& k = o.AddComponent<CharacterController>();
    k.Teleport({i * 1.0f - 1, 0.1f, -2});
    auto& w = o.AddComponent<Walker>();
    w.kcc = &k;
    int t = 0;
    // The step counter t is captured by copy in a mutable lambda, so each walker counts its own
    // steps. Velocity and jump depend only on t, i and the controller's state, with no clock or
    // random source.
    w.beforeMove = [&w, &k, i, t]() mutable {
      ++t;
      w.velocity = glm::vec3(std::sin(0.05f * t + i), 0, std::cos(0.03f * t * (i + 1))) * 4.0f;
      if (t % 50 == 0 && k.CanJump()) w.jump = 6;
    };
    kccs.push_back(&k);
  }
  app.StepFor(4);
  std::vector<float> out;
  for (auto* k : kccs) {
    glm::vec3 p = k->GetTransform().Position();
    out.insert(out.end(), {p.x, p.y, p.z});
  }
  return out;
}

TEST(CharacterDeterminismTest, TheSameMovesGiveTheSamePath) {
  // Compares the floats exactly, with no tolerance, so even a tiny drift between the runs fails.
  EXPECT_EQ(RunCourse(), RunCourse());
}

}  // namespace
}  // namespace engine
