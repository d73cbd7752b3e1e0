// The world's effects without a window: particle emission on its clock, pools, camera follow,
// orbit and shake, name tags at the screen's edge, the on-screen joystick and 3D sound gains.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/audio.h"
#include "engine/audio_listener.h"
#include "engine/audio_source.h"
#include "engine/input.h"
#include "engine/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/joystick.h"
#include "engine/ui/rect_transform.h"
#include "engine/world/camera_rig.h"
#include "engine/world/effect_pool.h"
#include "engine/world/name_tag.h"

namespace engine {
namespace {

// These tests build small scenes in code, step the App's clock by hand and compare the outcome
// with numbers worked out from the settings. Effects that depend on time or input change only when
// the App steps, so a test sets its fields, steps, then checks. Calculations that need no frame,
// such as CameraFollow::FollowFraction, PlaceOnScreenOrEdge and AudioListener::Gains, are called
// directly with tables of cases. The tests with a HUD set the screen size first, because their
// expected pixels follow from it.
TEST(ParticleSystemTest, BurstsRatesAndDistanceFillAFixedRing) {
  App app;
  App::Scope scope(app);
  SceneObject& o = app.CreateObject("Burst");
  auto& ps = o.AddComponent<ParticleSystem>();
  ps.maxParticles = 50;
  // An equal minimum and maximum fixes the lifetime at 1 s, which makes the counts below exact.
  ps.lifetimeMin = ps.lifetimeMax = 1;
  // Each burst is a time and a count: 20 at the start, 10 at half a second.
  ps.bursts = {{0, 20}, {0.5f, 10}};
  ps.duration = 1;
  auto& child = o.CreateChild("Sparks").AddComponent<ParticleSystem>();
  child.rateOverTime = 30;
  child.duration = 1;
  ps.Play();  // the child plays too
  // The burst at time 0 is born inside Play, before any step.
  EXPECT_EQ(ps.AliveCount(), 20);
  EXPECT_TRUE(child.IsEmitting());
  app.StepFor(0.6);
  EXPECT_EQ(ps.AliveCount(), 30);
  // 30 a second for 0.6 s is 18.
  EXPECT_NEAR(child.AliveCount(), 18, 1);
  app.StepFor(0.5);
  EXPECT_FALSE(ps.IsEmitting());   // not looping: one cycle
  EXPECT_EQ(ps.AliveCount(), 10);  // the first burst has died
  // Now at 1.7 s; the second burst, born at 0.5 s, died at 1.5 s.
  app.StepFor(0.6);
  EXPECT_FALSE(ps.IsPlaying());
  EXPECT_EQ(ps.Particles().size(), 50u);
  // More births than slots reuse the oldest slots; the ring never grows.
  ps.Emit(80);
  EXPECT_EQ(ps.Particles().size(), 50u);
  // 80 births go round the 50 slots, so the last 30 replace the first 30 of the same call.
  EXPECT_EQ(ps.AliveCount(), 50);
  ps.Stop(true, true);
  EXPECT_EQ(ps.AliveCount(), 0);
  // Emit does not count as a play.
  EXPECT_EQ(ps.PlayCount(), 1);
  // A trail emits by distance moved.
  auto& trail = app.CreateObject("Trail").AddComponent<ParticleSystem>();
  // 30 frames of 0.1 units make 3 units, which at 10 per unit is about 30 particles.
  trail.rateOverDistance = 10;
  trail.loop = true;
  trail.Play();
  for (int i = 0; i < 30; ++i) {
    trail.GetTransform().localPosition.x += 0.1f;
    app.Step(1.0 / 60);
  }
  EXPECT_NEAR(trail.AliveCount(), 30, 1);
}

TEST(EffectPoolTest, GrowsToTheMostAliveAtOnceAndReuses) {
  int made = 0;
  // Sized up front and never resized, because the pool keeps pointers into it.
  std::vector<int> store(10);
  EffectPool<int> pool([&] { return &store[made++]; });
  int* a = pool.Get();
  int* b = pool.Get();
  pool.Return(a);
  EXPECT_EQ(pool.Get(), a);
  // b is returned before a, so b comes out first.
  pool.Return(b);
  pool.Return(a);
  EXPECT_EQ(pool.Get(), b);  // the oldest free one
  // Two were the most out at once; the later calls to Get made nothing new.
  EXPECT_EQ(pool.MadeCount(), 2);
}

TEST(CameraRigTest, FollowCoversTheSameShareOfTheWayPerSecondAtAnyFrameRate) {
  // The fraction is given per frame at 60 frames a second, so at that rate it comes back
  // unchanged. A frame of 1/30 s counts as two: 1 - 0.7^2 = 0.51.
  EXPECT_NEAR(CameraFollow::FollowFraction(0.3f, 60, 1.0f / 60), 0.3f, 1e-5f);
  // A negative fraction counts as 0, so the camera never moves away from its target.
  EXPECT_NEAR(CameraFollow::FollowFraction(-1, 60, 1.0f / 60), 0, 1e-6f);
  for (double dt : {1.0 / 30, 1.0 / 60, 1.0 / 144}) {
    SCOPED_TRACE(dt);
    App app;
    SceneObject& target = app.CreateObject("Target");
    target.GetTransform().localPosition = {10, 4, 0};
    auto& rig = app.CreateObject("Rig").AddComponent<CameraFollow>();
    rig.target = &target.GetTransform();
    // With y switched off the rig stays at 0 although the target is at 4.
    rig.followY = false;
    app.StepFor(0.5, dt);
    // 1 - 0.7^30 of the way after half a second.
    EXPECT_NEAR(rig.GetTransform().localPosition.x, 10 * (1 - std::pow(0.7f, 30.0f)), 0.01f);
    EXPECT_EQ(rig.GetTransform().localPosition.y, 0);
  }
}

TEST(CameraRigTest, OrbitPullsInFrontOfWallsAndShakeReturnsToRest) {
  App app;
  App::Scope scope(app);
  SceneObject& target = app.CreateObject("Target");
  SceneObject& wall = app.CreateObject("Wall");
  wall.GetTransform().localPosition = {0, 1.5f, -3};
  // Centred on z -3 and 0.2 thick, the wall has its near face at -2.9, between the target and a
  // camera at -6.
  wall.AddComponent<BoxCollider>().size = {10, 10, 0.2f};
  auto& orbit = app.CreateObject("Camera").AddComponent<CameraOrbit>();
  orbit.target = &target.GetTransform();
  orbit.pitch = 0;
  orbit.distance = 6;
  orbit.Apply();
  EXPECT_NEAR(orbit.GetTransform().Position().z, -6, 1e-4f);
  // Until the mask names some layers, walls are ignored. From here the camera stops at the wall's
  // near face.
  orbit.obstacleMask = kAllLayers;
  app.Step(1.0 / 60);
  EXPECT_NEAR(orbit.GetTransform().Position().z, -2.9f, 1e-3f);
  orbit.Rotate({360, 0});  // 90 degrees round
  // The mask is cleared so that only the turn decides the position: 360 units of input are 90
  // degrees, which takes the 6 units of distance from -z to -x.
  orbit.obstacleMask = 0;
  orbit.Apply();
  EXPECT_NEAR(orbit.GetTransform().Position().x, -6, 1e-3f);

  auto& shake = orbit.GetObject().AddComponent<CameraShake>();
  // Both components write to the same transform, so the orbit must be off for the shake's rotation
  // to be seen alone.
  orbit.SetEnabled(false);
  const glm::quat rest = shake.GetTransform().localRotation;
  shake.ShakeRotation(0.5f, 2, 10, 90, true, "game");
  app.StepFor(0.1);
  // The dot product of two unit quaternions is 1 or -1 when they are the same rotation, hence the
  // absolute value.
  EXPECT_LT(std::abs(glm::dot(shake.GetTransform().localRotation, rest)), 0.999999f);
  app.StepFor(0.5);
  EXPECT_GT(std::abs(glm::dot(shake.GetTransform().localRotation, rest)), 0.999999f);
}

TEST(NameTagTest, PlacesOverThePointOrAtTheEdgeWithAnArrow) {
  const glm::vec2 screen(1000, 500);
  struct Case {
    const char* name;
    glm::vec3 point;
    bool onScreen;
    glm::vec2 position;
    float arrow;
  };
  // A point is x and y in pixels plus its depth, negative behind the camera. With an inset of 30,
  // tags stay within 30 to 970 across and 30 to 470 up. The arrow is 0 when it points up and turns
  // counterclockwise, so right is -90 and -270 is the same as 90, left.
  const Case cases[] = {
      {"in view", {300, 200, 5}, true, {300, 200}, 0},
      {"right", {1500, 250, 5}, false, {970, 250}, -90},
      {"above", {500, 900, 5}, false, {500, 470}, 0},
      {"left, below", {-500, -500, 5}, false, {30, 30 + 0}, 135},
      // Behind the camera the projection is mirrored: the tag goes the other way.
      {"behind, right", {900, 250, -5}, false, {30, 250}, -270},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EdgePlacement p = PlaceOnScreenOrEdge(c.point, screen, 30);
    EXPECT_EQ(p.onScreen, c.onScreen);
    // From the centre (500, 250) the point lies at (-1000, -750). The bottom inset is 220 below
    // the centre, reached after 220 / 750 of the way, where x is about 207, still short of the
    // left inset. The arrow is 90 + 36.87 degrees.
    if (std::string(c.name) == "left, below") {
      // Along the diagonal towards the point until the nearer inset edge.
      EXPECT_NEAR(p.position.y, 30, 1e-3f);
      EXPECT_LT(p.position.x, 500);
      EXPECT_NEAR(std::fmod(p.arrowDegrees + 720, 360.0f),
                  90 + glm::degrees(std::atan2(750.0f, 1000.0f)), 1e-2f);
      continue;
    }
    EXPECT_NEAR(p.position.x, c.position.x, 1e-3f);
    EXPECT_NEAR(p.position.y, c.position.y, 1e-3f);
    if (!c.onScreen) {
      EXPECT_NEAR(p.arrowDegrees, c.arrow, 1e-3f);
    }
  }
}

TEST(NameTagTest, FollowsItsTargetAndShowsTheArrowOffScreen) {
  App app;
  App::Scope scope(app);
  app.GetScreen().width = 540;
  app.GetScreen().height = 960;
  auto& cam = app.CreateObject("Camera").AddComponent<Camera>();
  // From here the camera looks along +z, with the player near the middle of the view.
  cam.GetTransform().localPosition = {0, 2, -10};
  SceneObject& player = app.CreateObject("Player");
  ui::Canvas& canvas = ui::CreateCanvas(app, "HUD");
  auto& root = *canvas.GetObject().GetComponent<ui::RectTransform>();
  NameTag& tag = NameTag::Create(root, "Ada");
  tag.target = &player.GetTransform();
  // Without the offset the tag marks the player's own position, so the numbers below need no
  // correction.
  tag.worldOffset = {0, 0, 0};
  app.Step(1.0 / 60);
  EXPECT_TRUE(tag.WasOnScreen());
  EXPECT_TRUE(tag.onScreenRoot->ActiveSelf());
  EXPECT_FALSE(tag.offScreenRoot->ActiveSelf());
  // 0.06 * 540 = 32.4 pixels.
  EXPECT_NEAR(tag.EdgePaddingPx(), 0.06f * 540, 1e-3f);
  // Far to the right: at the right edge, arrow pointing right.
  player.GetTransform().localPosition = {100, 2, 0};
  app.Step(1.0 / 60);
  EXPECT_FALSE(tag.WasOnScreen());
  EXPECT_TRUE(tag.offScreenRoot->ActiveSelf());
  // Turning the up vector by the arrow's rotation shows where it points, whichever way the angle
  // is written.
  glm::vec3 arrowUp = tag.arrowRect->GetTransform().localRotation * glm::vec3(0, 1, 0);
  EXPECT_NEAR(arrowUp.x, 1, 1e-3f);
  // Moving along the edge glides; coming back on screen jumps.
  player.GetTransform().localPosition = {0, 2, 0};
  app.Step(1.0 / 60);
  EXPECT_TRUE(tag.WasOnScreen());
  tag.Hide();
  EXPECT_FALSE(tag.GetObject().ActiveSelf());
}

TEST(JoystickTest, DragGivesADirectionOfAtMostOneAndReleaseCentres) {
  App app;
  App::Scope scope(app);
  app.GetScreen().width = 540;
  app.GetScreen().height = 960;
  ui::Canvas& canvas = ui::CreateCanvas(app, "HUD");
  // 200 is the full width, so the stick reaches its end 100 pixels from the centre.
  auto& stick = ui::OnScreenJoystick::Create(canvas.GetObject(), 200);
  auto* base = stick.GetObject().GetComponent<ui::RectTransform>();
  base->SetAnchoredPosition({0, 0});  // the canvas's centre: (270, 480) on screen
  int presses = 0, releases = 0;
  stick.onPressed.Add([&] { ++presses; });
  stick.onReleased.Add([&] { ++releases; });
  Input& in = app.GetInput();
  app.Step(1.0 / 60);
  in.PushPointerDown(Input::kMouseLeft, {270, 480});
  app.Step(1.0 / 60);
  EXPECT_TRUE(stick.IsPressed());
  // 50 of 100 pixels to the right gives 0.5.
  in.PushPointerMove(Input::kMouseLeft, {320, 480});
  app.Step(1.0 / 60);
  EXPECT_NEAR(stick.Horizontal(), 0.5f, 0.02f);
  EXPECT_NEAR(stick.Vertical(), 0, 0.02f);
  // 400 pixels is four times the reach: the direction is cut to length 1, and the stick keeps
  // following a pointer that has left its area.
  in.PushPointerMove(Input::kMouseLeft, {270, 880});
  app.Step(1.0 / 60);
  EXPECT_NEAR(stick.Vertical(), 1, 1e-3f);
  EXPECT_NEAR(glm::length(stick.Direction()), 1, 1e-3f);
  // Letting go outside the stick still releases it, and just once.
  in.PushPointerUp(Input::kMouseLeft, {270, 880});
  app.Step(1.0 / 60);
  EXPECT_FALSE(stick.IsPressed());
  EXPECT_EQ(stick.Direction(), glm::vec2(0));
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(releases, 1);
}

TEST(SpatialSoundTest, GainsFallWithDistanceAndPanBySide) {
  App app;
  App::Scope scope(app);
  auto& src = app.CreateObject("Source").AddComponent<AudioSource>();
  src.spatialBlend = 1;
  // Between 1 and 21 the linear gain falls over 20 units: at 11 it is 1 - 10 / 20 = 0.5, and at 5
  // it is 1 - 4 / 20 = 0.8.
  src.minDistance = 1;
  src.maxDistance = 21;
  src.rolloff = AudioSource::Rolloff::Linear;
  // glm takes w first, so this is no rotation: the listener faces +z with +x on its right.
  const glm::quat facing(1, 0, 0, 0);
  struct Case {
    glm::vec3 at;
    float left, right;
  };
  const Case cases[] = {
      {{0, 0, 0.5f}, 1, 1},      // inside the min distance, ahead
      {{0, 0, 11}, 0.5f, 0.5f},  // half way
      {{0, 0, 30}, 0, 0},        // beyond the max
      {{5, 0, 0}, 0, 0.8f},      // to the right: only the right ear
      {{-5, 0, 0}, 0.8f, 0},
  };
  for (const Case& c : cases) {
    glm::vec2 g = AudioListener::Gains(src, c.at, glm::vec3(0), facing);
    EXPECT_NEAR(g.x, c.left, 1e-3f) << c.at.x << " " << c.at.z;
    EXPECT_NEAR(g.y, c.right, 1e-3f) << c.at.x << " " << c.at.z;
  }
  // A blend of 0 ignores position altogether, so even a source beyond maxDistance plays in full.
  src.spatialBlend = 0;
  EXPECT_EQ(AudioListener::Gains(src, {0, 0, 30}, glm::vec3(0), facing), glm::vec2(1));
  // A listener in the scene sets the gains each frame.
  src.spatialBlend = 1;
  src.GetTransform().localPosition = {0, 0, 11};
  app.CreateObject("Ears").AddComponent<AudioListener>();
  // The gains are worked out during the frame; the listener is at the origin, 11 units from the
  // source, which gives 0.5 again.
  app.Step(1.0 / 60);
  EXPECT_NEAR(src.SpatialGains().x, 0.5f, 1e-3f);
}

}  // namespace
}  // namespace engine
