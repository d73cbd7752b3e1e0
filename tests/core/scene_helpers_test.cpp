/*
 * Checks small scene components one at a time: the shapes that colliders cut into water, a pool of
 * scene objects, shader values for a cutting plane, a few animator and particle helpers, and a
 * search for children with depth. The water cases share a fixture and feed hand-made colliders to
 * OnTriggerStay, which stores shapes in a ring; stepping a frame then copies them to the material.
 * The plane values are likewise read after a step, whereas the pool, the helpers and the search
 * show their effect as soon as they are called.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/app/plane_glow_globals.h"
#include "core/app/rect_transform_pool.h"
#include "core/app/scene_helpers.h"
#include "core/app/water_shape_waves.h"
#include "engine/animator.h"
#include "engine/app.h"
#include "engine/particle_system.h"
#include "engine/shader_values.h"

namespace {

using game::WaterShapeWaves;

// The radius is given before scaling. The component multiplies it by the largest axis of the
// scale, so radius 1 with scale (1, 2, 0.5) acts as a sphere of radius 2.
WaterShapeWaves::StayingCollider Sphere(const void* id, glm::vec3 center, float radius,
                                        glm::vec3 scale) {
  WaterShapeWaves::StayingCollider c;
  c.id = id;
  c.isSphere = true;
  c.sphereCenter = center;
  c.sphereRadius = radius;
  c.lossyScale = scale;
  return c;
}

// Extents are half sizes: a centre at height 3 with an extent of 1 spans heights 2 to 4.
WaterShapeWaves::StayingCollider Box(const void* id, glm::vec3 center, glm::vec3 extents) {
  WaterShapeWaves::StayingCollider c;
  c.id = id;
  c.boundsCenter = center;
  c.boundsExtents = extents;
  return c;
}

struct WaterFixture : ::testing::Test {
  engine::App app;
  engine::App::Scope scope{app};
  engine::Material material{"water"};
  engine::SceneObject& water = app.CreateObject("water");
  // The addresses of these elements serve as collider identities; their values are not used. A
  // test needs a separate element for each collider it wants treated as new.
  int ids[64] = {};

  WaterShapeWaves& Make(int maxShapes = 32) {
    water.GetTransform().localPosition = {0, 1, 0};  // water height 1
    // The last argument is the wait in seconds before the same collider may leave another shape.
    return water.AddComponent<WaterShapeWaves>(&material, maxShapes, 0.25f);
  }
};

// The water plane cuts a sphere of radius r at vertical distance dy in a circle of radius sqrt(r²
// - dy²). With r = 2 and dy = 1.5 that is sqrt(4 - 2.25) = sqrt(1.75), the same above and below
// the water. At dy = 2 the sphere merely touches the surface and leaves nothing.
TEST_F(WaterFixture, SphereCutsACircleOnlyWhenItReachesTheWater) {
  struct Case {
    float height;  // centre above the water
    bool shape;
    float radius;
  };
  const Case cases[] = {
      {1.5f, true, std::sqrt(1.75f)},  // r = 1 * max scale 2
      {2.0f, false, 0},                // |dy| == r: no shape
      {-1.5f, true, std::sqrt(1.75f)},
      {0.0f, true, 2.0f},
  };
  auto& waves = Make();
  int n = 0;
  for (const Case& c : cases) {
    // A new identity per case keeps the repeat interval from swallowing the later spheres, since
    // no time passes between them.
    waves.OnTriggerStay(Sphere(&ids[n++], {3, 1 + c.height, -2}, 1.0f, {1, 2, 0.5f}));
    if (!c.shape) continue;
    // Until the ring has filled up, the newest shape is the one at count minus one.
    const auto& s = waves.Shapes()[static_cast<size_t>(waves.ShapeCount() - 1)];
    EXPECT_FLOAT_EQ(s.param0, c.radius) << c.height;
    EXPECT_EQ(s.centerXZ, glm::vec2(3, -2));
    EXPECT_EQ(s.type, 0.0f);
    EXPECT_EQ(s.param1, 0.0f);
  }
  EXPECT_EQ(waves.ShapeCount(), 3);
}

// Water lies at height 1. A box whose lowest point is exactly there counts as crossing, unlike a
// sphere that just touches. The shape keeps the half sizes along x and z, here 0.5 and 2, and
// drops the vertical one.
TEST_F(WaterFixture, BoxUsesItsBoundsWhenTheyCrossTheWater) {
  auto& waves = Make();
  waves.OnTriggerStay(Box(&ids[0], {1, 3, 1}, {1, 1, 1}));  // 2..4: above the water
  EXPECT_EQ(waves.ShapeCount(), 0);
  waves.OnTriggerStay(Box(&ids[1], {1, 2, 4}, {0.5f, 1, 2}));  // 1..3: touches it
  ASSERT_EQ(waves.ShapeCount(), 1);
  const auto& s = waves.Shapes()[0];
  EXPECT_EQ(s.centerXZ, glm::vec2(1, 4));
  EXPECT_EQ(s.param0, 0.5f);
  EXPECT_EQ(s.param1, 2.0f);
  EXPECT_EQ(s.type, 1.0f);
}

// The wait is tracked per collider, so a second ball at the same spot gets its shape at once. The
// first is refused after 0.2 s and accepted after 0.3 s, which also shows that a refused call does
// not restart the wait: only 0.1 s has passed since that call.
TEST_F(WaterFixture, OneShapePerColliderEveryInterval) {
  auto& waves = Make();
  auto ball = Sphere(&ids[0], {0, 1, 0}, 1, {1, 1, 1});
  waves.OnTriggerStay(ball);
  waves.OnTriggerStay(ball);
  EXPECT_EQ(waves.ShapeCount(), 1);
  waves.OnTriggerStay(Sphere(&ids[1], {0, 1, 0}, 1, {1, 1, 1}));  // another collider
  EXPECT_EQ(waves.ShapeCount(), 2);
  app.StepFor(0.2);
  waves.OnTriggerStay(ball);
  EXPECT_EQ(waves.ShapeCount(), 2);
  app.StepFor(0.1);
  waves.OnTriggerStay(ball);
  EXPECT_EQ(waves.ShapeCount(), 3);
  EXPECT_NEAR(waves.Shapes()[2].startTime, static_cast<float>(app.GetTime().time), 1e-6f);
}

// Thirty-three different colliders go into 32 slots. The last wraps round to slot 0, the next
// write position becomes 1, and the count stays at 32.
TEST_F(WaterFixture, RingBufferOverwritesTheOldestAndFeedsTheMaterial) {
  auto& waves = Make();
  for (int i = 0; i < 33; ++i)
    waves.OnTriggerStay(Sphere(&ids[i], {static_cast<float>(i), 1, 0}, 1, {1, 1, 1}));
  EXPECT_EQ(waves.ShapeCount(), 32);
  EXPECT_EQ(waves.NextIndex(), 1);
  EXPECT_EQ(waves.Shapes()[0].centerXZ.x, 32.0f);  // the 33rd replaced the first
  EXPECT_EQ(waves.Shapes()[1].centerXZ.x, 1.0f);
  app.Step(0.016);
  EXPECT_EQ(material.GetInt("_ShapeCount"), 32);
  auto p1 = material.GetVectorArray("_ShapeParams1");
  auto p2 = material.GetVectorArray("_ShapeParams2");
  ASSERT_EQ(p1.size(), 32u);
  ASSERT_EQ(p2.size(), 32u);
  // The first component is the centre's x of 32 and the third is the radius of 1, so the upload
  // carries the overwritten slot and not its old content.
  EXPECT_EQ(p1[0], glm::vec4(32, 0, 1, 0));
  EXPECT_EQ(p2[0].y, 0.0f);
}

// The limit is held between 1 and 32, and the storage is sized from the limited value, so even a
// request for zero or a negative number leaves one usable slot.
TEST_F(WaterFixture, MaxShapesIsClamped) {
  struct Case {
    int set, used;
  };
  for (Case c : {Case{100, 32}, Case{0, 1}, Case{-3, 1}, Case{5, 5}}) {
    auto& waves = water.CreateChild("w").AddComponent<WaterShapeWaves>(&material, c.set);
    EXPECT_EQ(waves.maxShapes, c.used);
    EXPECT_EQ(waves.Shapes().size(), static_cast<size_t>(c.used));
  }
}

// This sphere is centred at the height of a water object that was never moved, so without the
// material check it would leave a shape. The frame step must also cope with the null material.
TEST_F(WaterFixture, NothingWithoutMaterial) {
  auto& waves = water.AddComponent<WaterShapeWaves>(nullptr);
  waves.OnTriggerStay(Sphere(&ids[0], {0, 0, 0}, 1, {1, 1, 1}));
  EXPECT_EQ(waves.ShapeCount(), 0);
  app.Step(0.016);
}

// The pool makes two inactive objects up front and hands them out first in, first out. After item0
// is taken and returned the queue holds item1, then item0, so item0 comes back second, with its
// scale and rotation reset.
TEST(RectTransformPoolTest, ReusesOldestResetsItAndGrowsWhenEmpty) {
  engine::App app;
  auto& parent = app.CreateObject("parent");
  int made = 0;
  // The factory receives the parent and numbers its products through a captured reference, so the
  // counter has to outlive the pool. The names then reveal creation order.
  game::RectTransformPool pool(
      [&made](engine::SceneObject* p) -> engine::SceneObject& {
        return p->CreateChild("item" + std::to_string(made++));
      },
      2, &parent);
  ASSERT_EQ(parent.Children().size(), 2u);
  EXPECT_FALSE(parent.Children()[0]->ActiveSelf());
  EXPECT_EQ(pool.QueuedCount(), 2u);

  engine::SceneObject& a = pool.Get();
  EXPECT_EQ(a.Name(), "item0");
  EXPECT_TRUE(a.ActiveSelf());
  a.GetTransform().localScale = {3, 3, 3};
  a.GetTransform().localRotation = glm::angleAxis(0.5f, glm::vec3(0, 0, 1));
  pool.Return(a);
  EXPECT_FALSE(a.ActiveSelf());

  EXPECT_EQ(pool.Get().Name(), "item1");
  engine::SceneObject& again = pool.Get();  // a comes back, reset
  EXPECT_EQ(&again, &a);
  EXPECT_EQ(a.GetTransform().localScale, glm::vec3(1));
  EXPECT_NEAR(std::abs(a.GetTransform().localRotation.w), 1.0f, 1e-6f);
  engine::SceneObject& fresh = pool.Get();  // queue empty: a new copy
  EXPECT_EQ(fresh.Name(), "item2");
  EXPECT_TRUE(fresh.ActiveSelf());
}

TEST(PlaneGlowGlobalsTest, WritesThePlaneAndGlowValues) {
  engine::App app;
  engine::App::Scope scope(app);
  auto& plane = app.CreateObject("plane");
  plane.GetTransform().localPosition = {0, 2, 0};
  auto& glow = app.CreateObject("glow").AddComponent<game::PlaneGlowGlobals>();
  glow.planeTransform = &plane.GetTransform();
  glow.glowWidth = 0.3f;
  app.Step(0.016);
  auto& globals = engine::shader::Globals(app);
  // The plane is stored as its normal and minus the dot product of that normal with a point on it.
  // Up (0, 1, 0) at height 2 gives (0, 1, 0, -2).
  EXPECT_EQ(globals.GetVector("_CutPlane"), glm::vec4(0, 1, 0, -2));
  EXPECT_FLOAT_EQ(globals.GetFloat("_GlowWidth"), 0.3f);
  EXPECT_FLOAT_EQ(globals.GetFloat("_GlowIntensity"), 1.0f);
  // A quarter turn about z lays the plane's up direction along the x axis. With the plane moved to
  // x = 3, the last component must follow as minus n.x times 3, which shows that both rotation and
  // position are read again on the next frame.
  plane.GetTransform().localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
  plane.GetTransform().localPosition = {3, 0, 0};
  app.Step(0.016);
  glm::vec3 n = plane.GetTransform().Up();
  glm::vec4 cut = globals.GetVector("_CutPlane");
  EXPECT_NEAR(cut.x, n.x, 1e-6f);
  EXPECT_NEAR(cut.y, n.y, 1e-6f);
  EXPECT_NEAR(std::abs(n.x), 1.0f, 1e-6f);
  EXPECT_NEAR(cut.w, -n.x * 3, 1e-5f);
}

TEST(SceneHelpersTest, SmallComponents) {
  engine::App app;
  auto& root = app.CreateObject("root");
  auto& animator = root.AddComponent<engine::Animator>();
  auto& particles = root.AddComponent<engine::ParticleSystem>();

  auto& disablerObject = root.CreateChild("disabler");
  auto& disabler = disablerObject.AddComponent<game::AnimatorDisabler>();
  disabler.anim = &animator;
  disabler.DisableAnim();
  EXPECT_FALSE(animator.IsEnabled());
  disabler.SetEnabled(false);  // disabling turns the animator back on
  EXPECT_TRUE(animator.IsEnabled());
  disabler.DisableAnim();
  // Switching the component back on must not leave the animator off, even though DisableAnim was
  // called just before.
  disabler.SetEnabled(true);
  EXPECT_TRUE(animator.IsEnabled());

  auto& player = root.AddComponent<game::AnimParticlePlayer>();
  player.particle = &particles;
  player.PlayParticle();
  EXPECT_EQ(particles.PlayCount(), 1);

  // This sits on the same object as the animator helper and makes that object inactive, so it
  // comes after those checks.
  auto& objectDisabler = disablerObject.AddComponent<game::ObjectDisabler>();
  objectDisabler.DisableThis();
  EXPECT_FALSE(disablerObject.ActiveSelf());

  // The frame rate target is in place as soon as the component is added, with no frame stepped.
  root.AddComponent<game::TestFPS>();
  EXPECT_EQ(app.GetScreen().targetFrameRate, 60);
}

// Depth is judged by local z: "flat" has a world z of about 5 but a local one of 0.0005, which
// counts as zero. Its children are searched all the same, and "deep" qualifies with a negative
// value.
TEST(SceneHelpersTest, NonZeroZChildFinder) {
  engine::App app;
  auto& root = app.CreateObject("root");
  root.GetTransform().localPosition.z = 5;  // the object itself is never listed
  auto& flat = root.CreateChild("flat");
  flat.GetTransform().localPosition.z = 0.0005f;
  auto& deep = flat.CreateChild("deep");
  deep.GetTransform().localPosition.z = -0.5f;
  auto& hidden = root.CreateChild("hidden");
  hidden.GetTransform().localPosition.z = 1;
  hidden.SetActive(false);
  auto& finder = root.AddComponent<game::NonZeroZChildFinder>();
  finder.FindChildrenWithNonZeroZ();
  EXPECT_EQ(finder.nonZeroZChildren, (std::vector<engine::SceneObject*>{&deep, &hidden}));
  // Inactive objects are included unless this is turned off. The second search replaces the
  // earlier list instead of adding to it.
  finder.includeInactive = false;
  finder.FindChildrenWithNonZeroZ();
  EXPECT_EQ(finder.nonZeroZChildren, (std::vector<engine::SceneObject*>{&deep}));
}

}  // namespace
