// The physics world on Bullet: bodies, triggers, collisions, casts and overlaps with masks,
// forces, kinematic velocity, and the same result from the same inputs.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene_object.h"

namespace engine {
namespace {

// Makes an object at pos with one collider of type C and uses the name as its tag too, so that
// recorded events and failures can be read by name. Further fields, such as size, are set by the
// caller on the returned collider before the world is stepped or synced.
template <class C>
C& Add(App& app, const char* name, glm::vec3 pos, int layer = 0, bool trigger = false) {
  SceneObject& o = app.CreateObject(name);
  o.GetTransform().localPosition = pos;
  C& c = o.AddComponent<C>();
  c.layer = layer;
  c.isTrigger = trigger;
  c.tag = name;
  return c;
}

// A slab 1 thick centred at y = -0.5, so its top is at y = 0 and a resting body's height equals
// its own half size or radius.
BoxCollider& Floor(App& app) {
  auto& floor = Add<BoxCollider>(app, "Floor", {0, -0.5f, 0});
  floor.size = {40, 1, 40};
  return floor;
}

TEST(PhysicsQueryTest, CastsAndOverlapsHonourMasksAndTriggers) {
  App app;
  // Along +z: a trigger at 3, a box on layer 1 at 5, a box on layer 0 at 8.
  auto& trig = Add<BoxCollider>(app, "Trigger", {0, 0, 3}, 0, true);
  auto& one = Add<BoxCollider>(app, "LayerOne", {0, 0, 5}, 1);
  auto& zero = Add<BoxCollider>(app, "LayerZero", {0, 0, 8}, 0);
  auto& ignored = Add<SphereCollider>(app, "IgnoreRaycast", {0, 0, 11}, kIgnoreRaycastLayer);
  PhysicsWorld& w = PhysicsWorld::Of(app);
  // No step runs in this test, so the poses set above are brought into the world here before the
  // queries.
  w.SyncTransforms();

  using Q = QueryTriggerInteraction;
  struct Case {
    const char* name;
    uint32_t mask;
    Q triggers;
    // Expected colliders from nearest to farthest; the comparison below checks the order as well
    // as the set.
    std::vector<Collider*> ray, sphere;
  };
  const Case cases[] = {
      {"everything",
       kAllLayers,
       Q::Collide,
       {&trig, &one, &zero, &ignored},
       {&trig, &one, &zero, &ignored}},
      {"default layers",
       kDefaultRaycastLayers,
       Q::UseGlobal,
       {&trig, &one, &zero},
       {&trig, &one, &zero}},
      {"ignore triggers", kAllLayers, Q::Ignore, {&one, &zero, &ignored}, {&one, &zero, &ignored}},
      {"layer 0 only", LayerBit(0), Q::Ignore, {&zero}, {&zero}},
      {"layer 1 only", LayerBit(1), Q::Collide, {&one}, {&one}},
      {"no layer", 0, Q::Collide, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rays = w.RaycastAll({0, 0, 0}, {0, 0, 1}, 100, c.mask, c.triggers);
    auto spheres = w.SphereCastAll({0, 0, 0}, 0.2f, {0, 0, 1}, 100, c.mask, c.triggers);
    std::vector<Collider*> rayHits, sphereHits;
    for (auto& h : rays) rayHits.push_back(h.collider);
    for (auto& h : spheres) sphereHits.push_back(h.collider);
    EXPECT_EQ(rayHits, c.ray);
    EXPECT_EQ(sphereHits, c.sphere);
    for (size_t i = 1; i < rays.size(); ++i) EXPECT_LE(rays[i - 1].distance, rays[i].distance);
    RaycastHit first;
    EXPECT_EQ(w.Raycast({0, 0, 0}, {0, 0, 1}, first, 100, c.mask, c.triggers), !c.ray.empty());
    if (!c.ray.empty()) {
      EXPECT_EQ(first.collider, c.ray.front());
      // The nearest hit in these cases is a box of default size 1, so its near face lies 0.5
      // before its centre: the trigger at z = 3 is hit at 2.5.
      EXPECT_NEAR(first.point.z, first.collider->GetTransform().localPosition.z - 0.5f, 1e-3f);
      // The normal points back against the ray, out of the face that was hit.
      EXPECT_NEAR(first.normal.z, -1, 1e-3f);
    }
  }
  // Range, nearest hits only, and overlaps.
  RaycastHit h;
  // A range of 2 ends short of the trigger's near face at 2.5.
  EXPECT_FALSE(w.Raycast({0, 0, 0}, {0, 0, 1}, h, 2));
  RaycastHit two[2];
  // Four colliders lie along the path but the array holds two, so the nearest two must be kept
  // rather than the first two found.
  EXPECT_EQ(w.SphereCastNonAlloc({0, 0, 0}, 0.2f, {0, 0, 1}, two, 100, kAllLayers), 2);
  EXPECT_EQ(two[0].collider, &trig);
  EXPECT_EQ(two[1].collider, &one);
  // The trigger ends at z = 3.5 and the next box begins at 4.5, both 0.5 from the centre and
  // within 1.2. The box on layer 0 begins at 7.5 and is out of reach.
  EXPECT_EQ(w.OverlapSphere({0, 0, 4}, 1.2f), (std::vector<Collider*>{&trig, &one}));
  EXPECT_EQ(w.OverlapSphere({0, 0, 4}, 1.2f, kAllLayers, Q::Ignore),
            (std::vector<Collider*>{&one}));
  EXPECT_EQ(w.OverlapBox({0, 0, 8}, glm::vec3(0.6f)), (std::vector<Collider*>{&zero}));
  EXPECT_TRUE(w.OverlapSphere({5, 0, 0}, 1).empty());
  // A moved object is seen after a sync.
  zero.GetTransform().localPosition = {5, 0, 0};
  w.SyncTransforms();
  EXPECT_EQ(w.OverlapSphere({5, 0, 0}, 1), (std::vector<Collider*>{&zero}));
}

// Writes enter, exit and collision events down as text in the order they arrive. Stays are only
// counted, as they would swamp the list, and normal holds the first contact of the latest
// collision that had contacts.
struct Recorder : Component, ITriggerListener, ICollisionListener {
  std::vector<std::string> events;
  void OnTriggerEnter(Collider& o) override { events.push_back("enter " + o.tag); }
  void OnTriggerExit(Collider& o) override { events.push_back("exit " + o.tag); }
  void OnTriggerStay(Collider&) override { ++stays; }
  void OnCollisionEnter(const Collision& c) override {
    events.push_back("hit " + c.collider->tag);
    if (!c.contacts.empty()) normal = c.contacts.front().normal;
  }
  void OnCollisionExit(const Collision& c) override { events.push_back("left " + c.collider->tag); }
  int stays = 0;
  glm::vec3 normal{0};
};

TEST(PhysicsEventTest, TriggersEnterStayAndExitOnBothSides) {
  App app;
  auto& zone = Add<BoxCollider>(app, "Zone", {0, 0, 0}, 0, true);
  zone.size = glm::vec3(2);
  auto& zoneLog = zone.GetObject().AddComponent<Recorder>();
  // A kinematic mover passing through, and a static box that never triggers a static trigger.
  auto& mover = Add<SphereCollider>(app, "Player", {-5, 0, 0});
  auto& body = mover.GetObject().AddComponent<Rigidbody>();
  body.isKinematic = true;
  auto& moverLog = mover.GetObject().AddComponent<Recorder>();
  Add<BoxCollider>(app, "Wall", {0, 0.5f, 0});
  // The mover goes from x = -5 to 5 in steps of 0.1. It touches the zone while its centre is
  // within about 1.5 of the middle, roughly 30 steps, which is why more than 10 stays are
  // expected.
  for (int i = 0; i < 100; ++i) {
    mover.GetTransform().localPosition.x += 0.1f;
    app.Step(1.0 / 60);
  }
  // The whole lists are compared, so the wall standing inside the zone must add nothing, and the
  // kinematic mover must report no hit as it crosses the wall.
  EXPECT_EQ(zoneLog.events, (std::vector<std::string>{"enter Player", "exit Player"}));
  EXPECT_EQ(moverLog.events, (std::vector<std::string>{"enter Zone", "exit Zone"}));
  EXPECT_GT(zoneLog.stays, 10);
  // A disabled collider leaves no stale pair behind.
  mover.GetTransform().localPosition.x = 0;
  app.Step(1.0 / 60);
  // The collider is off for exactly one step while the mover stands inside the zone. Once it is on
  // again the zone's last event must be an enter, with no late exit after it.
  mover.SetEnabled(false);
  app.Step(1.0 / 60);
  mover.SetEnabled(true);
  app.Step(1.0 / 60);
  EXPECT_EQ(zoneLog.events.back(), "enter Player");
}

TEST(PhysicsEventTest, ABodyFallsOntoTheFloorAndReportsTheHit) {
  App app;
  Floor(app);
  auto& box = Add<BoxCollider>(app, "Box", {0, 3, 0});
  auto& rb = box.GetObject().AddComponent<Rigidbody>();
  auto& log = box.GetObject().AddComponent<Recorder>();
  // Three seconds are 180 steps of 1/60, enough for the box to fall 2.5 and come to rest with its
  // centre half its size above the floor.
  app.StepFor(3);
  EXPECT_NEAR(box.GetTransform().localPosition.y, 0.5f, 0.03f);
  EXPECT_NEAR(glm::length(rb.Velocity()), 0, 0.05f);
  ASSERT_FALSE(log.events.empty());
  EXPECT_EQ(log.events.front(), "hit Floor");
  EXPECT_GT(log.normal.y, 0.9f);  // from the floor towards the box
  EXPECT_EQ(PhysicsWorld::Of(app).StepCount(), 180);
}

TEST(PhysicsBodyTest, CompoundBodiesAreMadeOfTheirChildrensColliders) {
  App app;
  Floor(app);
  // A dumbbell: two spheres on a bar, one body.
  SceneObject& bell = app.CreateObject("Dumbbell");
  bell.GetTransform().localPosition = {0, 2, 0};
  auto& rb = bell.AddComponent<Rigidbody>();
  auto& bar = bell.AddComponent<CapsuleCollider>();
  bar.radius = 0.1f;
  // The bar reaches from -1 to 1 along x, in line with the ball centres. Its radius of 0.1 is less
  // than the balls' 0.4, so only the balls touch the floor and the body rests at 0.4.
  bar.height = 2;
  bar.direction = 0;
  SphereCollider* ends[2];
  for (int i = 0; i < 2; ++i) {
    SceneObject& end = bell.CreateChild("End");
    end.GetTransform().localPosition = {i ? 1.0f : -1.0f, 0, 0};
    ends[i] = &end.AddComponent<SphereCollider>();
    ends[i]->radius = 0.4f;
    ends[i]->tag = i ? "Right" : "Left";
  }
  app.StepFor(3);
  // It rests on both balls, level, and the children moved with it.
  EXPECT_NEAR(bell.GetTransform().Position().y, 0.4f, 0.03f);
  EXPECT_NEAR(ends[0]->GetTransform().Position().y, 0.4f, 0.03f);
  EXPECT_NEAR(ends[1]->GetTransform().Position().y, 0.4f, 0.03f);
  EXPECT_LT(glm::length(rb.Velocity()), 0.05f);
  // A ray finds the child collider and its body.
  RaycastHit hit;
  // At x = 1.2 the ray passes beyond the bar's end at 1 but within the right ball, which reaches
  // 1.4. With that ball gone, the same ray has only the floor to hit.
  ASSERT_TRUE(PhysicsWorld::Of(app).Raycast({1.2f, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider, ends[1]);
  EXPECT_EQ(hit.rigidbody, &rb);
  EXPECT_EQ(ends[1]->AttachedRigidbody(), &rb);
  // Taking a ball off rebuilds the body without it.
  ends[1]->SetEnabled(false);
  ASSERT_TRUE(PhysicsWorld::Of(app).Raycast({1.2f, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider->tag, "Floor");
}

TEST(PhysicsBodyTest, ForcesImpulsesAndVelocityChanges) {
  struct Case {
    const char* name;
    ForceMode mode;
    glm::vec3 amount;
    float mass;
    // Impulse and force are divided by the mass, the other two are not; force and acceleration
    // also act over dt. So 4 / 2 = 2, 3 stays 3, 120 / 2 / 60 = 1 and 60 / 60 = 1.
    float expectedSpeed;  // after one step
  };
  const float dt = 1.0f / 60;
  const Case cases[] = {
      {"impulse", ForceMode::Impulse, {4, 0, 0}, 2, 2},
      {"velocity change", ForceMode::VelocityChange, {3, 0, 0}, 5, 3},
      {"force", ForceMode::Force, {120, 0, 0}, 2, 120 / 2.0f * dt},
      {"acceleration", ForceMode::Acceleration, {60, 0, 0}, 7, 60 * dt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app;
    // Without gravity the added force is the only thing that changes the velocity.
    PhysicsWorld::Of(app).SetGravity(glm::vec3(0));
    auto& s = Add<SphereCollider>(app, "Ball", {0, 0, 0});
    auto& rb = s.GetObject().AddComponent<Rigidbody>();
    rb.mass = c.mass;
    rb.angularDrag = 0;
    rb.AddForce(c.amount, c.mode);
    app.Step(dt);
    EXPECT_NEAR(rb.Velocity().x, c.expectedSpeed, 1e-3f);
    // The step updates the velocity first and then moves the body with the new value, so a body
    // starting from rest already travels speed * dt: 3 / 60 = 0.05 for the velocity change.
    EXPECT_NEAR(s.GetTransform().localPosition.x, c.expectedSpeed * dt, 1e-4f);
  }
}

TEST(PhysicsBodyTest, KinematicBodiesReportTheVelocityOfTheirMotion) {
  App app;
  auto& plat = Add<BoxCollider>(app, "Platform", {0, 0, 0});
  auto& rb = plat.GetObject().AddComponent<Rigidbody>();
  rb.isKinematic = true;
  // Steps once at the starting pose, so the first move below is measured from a pose the world
  // already knows.
  app.Step(1.0 / 60);
  for (int i = 1; i <= 10; ++i) {
    rb.MovePosition({0.05f * i, 0, 0});
    rb.MoveRotation(glm::angleAxis(glm::radians(1.0f * i), glm::vec3(0, 1, 0)));
    app.Step(1.0 / 60);
  }
  // Velocity is the change of pose over the step: 0.05 * 60 = 3 along x, and 1 degree * 60 = 60
  // degrees a second about y. For the point 1 away along z the turn adds about 1.05 along x,
  // giving about 4.05.
  EXPECT_NEAR(rb.Velocity().x, 3, 1e-3f);
  EXPECT_NEAR(rb.AngularVelocity().y, glm::radians(60.0f), 1e-3f);
  EXPECT_NEAR(plat.GetTransform().localPosition.x, 0.5f, 1e-5f);
  // A point 1 off the axis also moves with the turn.
  EXPECT_NEAR(rb.PointVelocity({0.5f, 0, 1}).x, 3 + glm::radians(60.0f), 1e-3f);
  // A step without a new target must bring the velocity back to zero instead of keeping the last
  // one.
  app.Step(1.0 / 60);
  EXPECT_NEAR(glm::length(rb.Velocity()), 0, 1e-6f);
}

TEST(PhysicsBodyTest, LayersThatIgnoreEachOtherPassThrough) {
  App app;
  Floor(app).layer = 3;
  PhysicsWorld::Of(app).IgnoreLayerCollision(3, 4);
  auto& ball = Add<SphereCollider>(app, "Ball", {0, 1, 0}, 4);
  ball.GetObject().AddComponent<Rigidbody>();
  app.StepFor(1);
  // The slab's underside is at y = -1, so a centre below that shows the ball went right through.
  // The next line asks with the layers swapped, as the rule holds both ways.
  EXPECT_LT(ball.GetTransform().localPosition.y, -1);
  EXPECT_TRUE(PhysicsWorld::Of(app).GetIgnoreLayerCollision(4, 3));
}

// A small pile: the same set-up and pushes give bit-identical poses.
std::vector<float> RunPile() {
  // A fresh App for each run means no state is carried from one pile to the next.
  App app;
  Floor(app);
  std::vector<Rigidbody*> bodies;
  // The crates start 1.1 apart in height, shifted sideways and each turned differently, so they
  // tumble and make many contacts. A difference in the order of solving would then soon show in
  // the poses.
  for (int i = 0; i < 12; ++i) {
    auto& c = Add<BoxCollider>(app, "Crate", {0.3f * (i % 3), 0.6f + 1.1f * i, 0.2f * (i % 2)});
    c.GetTransform().localRotation = glm::angleAxis(0.3f * i, glm::normalize(glm::vec3(1, 2, 3)));
    bodies.push_back(&c.GetObject().AddComponent<Rigidbody>());
  }
  for (int f = 0; f < 240; ++f) {
    // One push on a single crate after a second, so that outside input in mid-run is covered as
    // well.
    if (f == 60) bodies[3]->AddForce({5, 0, 1}, ForceMode::Impulse);
    app.Step(1.0 / 60);
  }
  // Seven numbers for each of the 12 crates, 84 in all, in order of creation.
  std::vector<float> out;
  for (Rigidbody* b : bodies) {
    glm::vec3 p = b->GetTransform().localPosition;
    glm::quat q = b->GetTransform().localRotation;
    out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
  }
  return out;
}

TEST(PhysicsDeterminismTest, TheSameInputsGiveTheSameResult) {
  // Vector equality compares the floats exactly, with no tolerance. A NaN in the poses would fail
  // too, as it does not equal itself.
  EXPECT_EQ(RunPile(), RunPile());
}

}  // namespace
}  // namespace engine
