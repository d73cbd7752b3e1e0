// The hider's controls without a network: which fingers turn the camera, and wall climbing with
// its numbers.

#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene_object.h"
#include "engine/world/character_controller.h"
#include "games/paint_hide/hider_player_controller.h"
#include "games/paint_hide/paint_event_manager.h"
#include "games/paint_hide/touch_look_router.h"

namespace painttest {
namespace {

using engine::PointerPhase;
using game::PaintAndSeek::LookTouch;
using game::PaintAndSeek::TouchLookRouter;

// A 1000-pixel-wide screen: the blocked middle slice is 375..625; the look zone is y > 300.
TouchLookRouter::Context Ctx(bool paint) {
  TouchLookRouter::Context c;
  c.paintMode = paint;
  c.screenWidth = 1000;
  // The finger id alone decides this, wherever the finger is. The UI case can so start at (100,
  // 500), a spot where another finger's drag does turn the camera.
  c.overUi = [](int id) { return id == 9; };
  c.inLookZone = [](glm::vec2 p) { return p.y > 300; };
  return c;
}

TEST(TouchLookRouter, OnlyTheFirstAllowedMovingFingerTurnsTheCamera) {
  const struct Case {
    const char* name;
    bool paint;
    // One inner list is one frame, and a touch holds its id, phase, position and movement. The
    // movement is given by the case, not worked out from the positions.
    std::vector<std::vector<LookTouch>> frames;
    // What the last frame returns, with nullopt for no turning. It is that frame's movement alone:
    // the drag into the look zone expects (0, 200), not the 300 pixels moved in all.
    std::optional<glm::vec2> lastLook;
    bool rotating;
  } cases[] = {
      {"a drag turns",
       false,
       {{{1, PointerPhase::Began, {100, 500}}}, {{1, PointerPhase::Moved, {110, 500}, {10, 0}}}},
       glm::vec2(10, 0),
       true},
      {"two fingers: the first moving one",
       false,
       {{{1, PointerPhase::Began, {100, 500}}, {2, PointerPhase::Began, {800, 500}}},
        {{1, PointerPhase::Moved, {101, 500}, {1, 0}},
         {2, PointerPhase::Moved, {805, 500}, {5, 0}}}},
       glm::vec2(1, 0),
       true},
      {"a finger that began on the UI never turns",
       false,
       {{{9, PointerPhase::Began, {100, 500}}}, {{9, PointerPhase::Moved, {150, 500}, {50, 0}}}},
       std::nullopt,
       false},
      {"paint mode: a drag from the middle slice never turns, even outside it",
       true,
       {{{1, PointerPhase::Began, {500, 500}}}, {{1, PointerPhase::Moved, {900, 500}, {400, 0}}}},
       std::nullopt,
       false},
      {"paint mode: outside the look zone, not until it moves into it",
       true,
       {{{1, PointerPhase::Began, {100, 100}}},
        {{1, PointerPhase::Moved, {100, 200}, {0, 100}}},
        {{1, PointerPhase::Moved, {100, 400}, {0, 200}}}},
       glm::vec2(0, 200),
       true},
      {"a lifted finger stops the turning",
       false,
       {{{1, PointerPhase::Began, {100, 500}}}, {{1, PointerPhase::Ended, {100, 500}}}},
       std::nullopt,
       false},
  };
  for (const Case& c : cases) {
    // The router remembers between frames how a finger began, so the frames of one case share a
    // router and the next case gets a new one.
    TouchLookRouter router;
    std::optional<glm::vec2> look;
    for (const auto& frame : c.frames) look = router.Process(frame, Ctx(c.paint));
    EXPECT_EQ(look.has_value(), c.lastLook.has_value()) << c.name;
    // A failed EXPECT does not stop the test, so both values are checked again before they are
    // read.
    if (look && c.lastLook) {
      EXPECT_EQ(*look, *c.lastLook) << c.name;
    }
    EXPECT_EQ(router.IsRotating(), c.rotating) << c.name;
  }
  // Both edges belong to the slice: 375 and 625 are inside, 374 is not.
  EXPECT_TRUE(TouchLookRouter::InCenterSlice({375, 0}, 1000));
  EXPECT_TRUE(TouchLookRouter::InCenterSlice({625, 0}, 1000));
  EXPECT_FALSE(TouchLookRouter::InCenterSlice({374, 0}, 1000));
}

// A hider in front of a wall whose face looks toward -z, at z = 1.
class Climbing : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::App::Scope scope(app_);
    app_.CreateObject("Hub").AddComponent<game::PaintAndSeek::EventManager>();
    engine::SceneObject& wall = app_.CreateObject("Wall");
    wall.GetTransform().localPosition = {0, 2, 1.5f};
    // Centred at z = 1.5 and 1 m deep, the box has its near face at z = 1. It spans x from -3 to 3
    // and y from 0 to 4.
    wall.AddComponent<engine::BoxCollider>().size = {6, 4, 1};
    engine::SceneObject& slope = app_.CreateObject("Slope");
    slope.GetTransform().localPosition = {10, 0, 1.5f};
    // Turning by -40 degrees about x makes the slab rise toward +z, so a hider walking that way
    // meets a ramp and not an upright face.
    slope.GetTransform().localRotation = glm::angleAxis(glm::radians(-40.0f), glm::vec3(1, 0, 0));
    slope.AddComponent<engine::BoxCollider>().size = {3, 0.2f, 3};
    engine::SceneObject& o = app_.CreateObject("Hider");
    kcc_ = &o.AddComponent<engine::CharacterController>();
    kcc_->radius = 0.3f;
    hider_ = &o.AddComponent<game::PaintAndSeek::HiderPlayerController>();
    hider_->kcc = kcc_;
    // At z = 0.5 the hider's centre is half a metre from the wall's face, within climbing reach.
    kcc_->Teleport({0, 0.05f, 0.5f});
    // The test steps no frames, so the physics world is brought up to date by hand here and after
    // every later teleport.
    engine::PhysicsWorld::Of(app_).SyncTransforms();
  }
  // Does one climbing step and returns the velocity it leaves. The velocity goes in as plain
  // walking, move times moveSpeed, so a result that differs from it comes from the climbing code.
  glm::vec3 Apply(glm::vec3 move) {
    engine::App::Scope scope(app_);
    glm::vec3 v = move * hider_->moveSpeed;
    // Starts above zero so that the check below can tell that climbing cleared it.
    float impulse = 7;
    hider_->ApplyClimbMovement(move, v, impulse);
    if (hider_->isClimbing) {
      EXPECT_EQ(impulse, 0);
    }
    return v;
  }
  engine::App app_;
  engine::CharacterController* kcc_ = nullptr;
  game::PaintAndSeek::HiderPlayerController* hider_ = nullptr;
};

// The steps share one hider and their order matters: pressing toward the wall starts the climb,
// and the rows after it check that the hider stays on the wall.
TEST_F(Climbing, PressingAlongAndAwayFromTheWall) {
  const struct Case {
    const char* name;
    glm::vec3 move;
    bool climbing;
    glm::vec3 velocity;
  } steps[] = {
      // Toward the wall: up at 3.5 m/s, pulled in at 1.2 m/s.
      {"toward", {0, 0, 1}, true, {0, 3.5f, 1.2f}},
      {"no input hangs still", {0, 0, 0}, true, {0, 0, 0}},
      {"along slides at walking speed", {1, 0, 0}, true, {5, 0, 0}},
      {"away moves off at walking speed", {0, 0, -1}, true, {0, 0, -5}},
  };
  for (const Case& s : steps) {
    const glm::vec3 v = Apply(s.move);
    EXPECT_EQ(hider_->isClimbing, s.climbing) << s.name;
    // The length of the difference covers all three components in one check.
    EXPECT_NEAR(glm::length(v - s.velocity), 0, 1e-4f) << s.name;
    if (s.climbing) {
      EXPECT_EQ(kcc_->gravity, 0) << s.name;
    }
  }
  // Out of reach (beyond 0.85 + 0.15 m): it lets go and gravity is back.
  kcc_->Teleport({0, 0.05f, -0.8f});
  // From z = -0.8 the wall's face is 1.8 m away, well past the 1 m reach.
  engine::PhysicsWorld::Of(app_).SyncTransforms();
  Apply({0, 0, -1});
  EXPECT_FALSE(hider_->isClimbing);
  EXPECT_EQ(kcc_->gravity, hider_->defaultGravity);
  // After a jump off the wall, no climbing for the cooldown.
  kcc_->Teleport({0, 0.05f, 0.5f});
  engine::PhysicsWorld::Of(app_).SyncTransforms();
  // Set by hand in place of a real jump. The place and the push are those that started the climb
  // before, so only the cooldown can hold it back; with the cooldown at 0 the same push climbs
  // again.
  hider_->climbCooldownRemaining = hider_->climbJumpCooldown;
  Apply({0, 0, 1});
  EXPECT_FALSE(hider_->isClimbing);
  hider_->climbCooldownRemaining = 0;
  Apply({0, 0, 1});
  EXPECT_TRUE(hider_->isClimbing);
}

TEST_F(Climbing, ASlopeIsNeverClimbed) {
  // x = 10 is in front of the slope and well clear of the wall, which ends at x = 3. The push is
  // the one that climbs the wall, so the difference lies in the surface.
  kcc_->Teleport({10, 0.05f, 0.5f});
  engine::PhysicsWorld::Of(app_).SyncTransforms();
  Apply({0, 0, 1});
  EXPECT_FALSE(hider_->isClimbing);
}

}  // namespace
}  // namespace painttest
