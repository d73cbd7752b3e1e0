/*
 * Turns a level definition into scene objects below a root, with their visuals, colliders and
 * gameplay components. BuildLevel goes through the definition kind by kind and hands each entry to
 * its builder, which places children at the positions given there. Saws and platforms are
 * collected by id on the way, so that BindCalls can connect designer events to them at the end.
 * The LevelData on the root keeps what is needed later: the definition, the bounds, the spawn
 * point and the end area.
 */
#include "games/trap_platformer/level_builder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/app.h"
#include "engine/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh.h"
#include "engine/render/render_material.h"
#include "engine/render/renderers.h"
#include "engine/scene_object.h"
#include "engine/spline.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "games/trap_platformer/dead_area.h"
#include "games/trap_platformer/jump_pad.h"
#include "games/trap_platformer/level_data.h"
#include "games/trap_platformer/level_definition.h"
#include "games/trap_platformer/level_end_area.h"
#include "games/trap_platformer/moving_platform.h"
#include "games/trap_platformer/platformer_layers.h"
#include "games/trap_platformer/portal.h"
#include "games/trap_platformer/pushable_object.h"
#include "games/trap_platformer/saw.h"
#include "games/trap_platformer/trigger_area.h"
#include "net/network_transform.h"

namespace game::ZivuZazarave {

namespace {

using engine::SceneObject;

// The alpha below one reaches only the sparks; the ring is drawn with the same colour at alpha 1.
constexpr glm::vec4 kPortalA{1, 0.5f, 0, 0.9f};
constexpr glm::vec4 kPortalB{0, 0.8f, 1, 0.9f};
// Where the wall's front face lies. The wall is 1 thick, so its centre goes half a unit further
// back.
constexpr float kBackWallZ = 1.0f;
// Distance from the mouth of the end pit down to the top of its floor.
constexpr float kPitDepth = 1.8f;

glm::quat TurnZ(float degrees) {
  return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1));
}

// Materials are shared by every level of a theme on one peer.
struct MaterialCache {
  std::map<std::string, std::shared_ptr<engine::RenderMaterial>> byKey;
};

// Hands out one shared material per look, made on first request. Other objects may hold the same
// one, so to change a single object, give it another material instead of editing this one.
std::shared_ptr<engine::RenderMaterial> Material(engine::App& app, const glm::vec4& color,
                                                 bool lit = true, bool transparent = false) {
  auto& cache = app.State<MaterialCache>().byKey;
  // The key must cover every argument, or two looks would share one entry. An opaque, lit {1, 0.5,
  // 0, 1} gives "1.000000,0.500000,0.000000,1.000000lo".
  const std::string key = std::to_string(color.r) + "," + std::to_string(color.g) + "," +
                          std::to_string(color.b) + "," + std::to_string(color.a) +
                          (lit ? "l" : "u") + (transparent ? "t" : "o");
  auto& m = cache[key];
  if (!m) {
    m = lit ? engine::RenderMaterial::Lit(color, "Platformer")
            : engine::RenderMaterial::Unlit(color);
    m->transparent = transparent;
  }
  return m;
}

engine::MeshRenderer& Visual(SceneObject& o, std::shared_ptr<engine::Mesh> mesh,
                             const glm::vec4& color, bool lit = true, bool castShadows = true) {
  auto& r = o.AddComponent<engine::MeshRenderer>();
  r.sharedMesh = std::move(mesh);
  // Alpha alone decides transparency, so a colour mixed by a caller must come back to alpha 1 to
  // be drawn opaque.
  r.SetMaterial(Material(o.GetApp(), color, lit, color.a < 1));
  r.castShadows = castShadows;
  return r;
}

// Position and rotation are in the parent's space, so parts follow the object they hang on. The
// default rotation is the identity, as glm takes w first.
SceneObject& Child(SceneObject& parent, const std::string& name, const glm::vec3& local,
                   const glm::quat& rotation = glm::quat(1, 0, 0, 0)) {
  SceneObject& o = parent.CreateChild(name);
  o.GetTransform().localPosition = local;
  o.GetTransform().localRotation = rotation;
  return o;
}

engine::BoxCollider& Box(SceneObject& o, const glm::vec3& size, int layer, bool trigger,
                         const std::string& tag = {}) {
  auto& c = o.AddComponent<engine::BoxCollider>();
  c.size = size;
  c.layer = layer;
  c.isTrigger = trigger;
  c.tag = tag;
  return c;
}

// Sets up one burst whose particles keep their colour and fade to alpha 0. Speeds start at 40
// percent of the one given: 5 gives 2 to 5.
engine::ParticleSystem& Sparks(SceneObject& parent, const std::string& name, const glm::vec3& at,
                               const glm::vec4& color, int count, float speed) {
  SceneObject& o = Child(parent, name, at);
  auto& p = o.AddComponent<engine::ParticleSystem>();
  // Must be at least the burst's count, or the burst would be cut short; eight more leave some
  // slack.
  p.maxParticles = count + 8;
  p.bursts = {{0, count}};
  p.speedMin = speed * 0.4f;
  p.speedMax = speed;
  p.sizeMin = 0.12f;
  p.sizeMax = 0.3f;
  p.lifetimeMin = 0.4f;
  p.lifetimeMax = 0.8f;
  p.drag = 2;
  p.gravityModifier = 0.4f;
  p.startColor = color;
  p.endColor = {color.r, color.g, color.b, 0};
  p.shape = engine::ParticleShape::Sphere;
  p.shapeRadius = 0.2f;
  return p;
}

glm::vec4 BlockColor(const ThemePalette& palette, const std::string& style) {
  if (style == "stone") return palette.stone;
  if (style == "wood") return palette.wood;
  if (style == "metal") return palette.metal;
  if (style == "accent") return palette.accent;
  if (style == "ice") return {0.72f, 0.9f, 1, 1};
  // An unknown style name ends here as well and looks like ground.
  return palette.ground;
}

void BuildBlock(SceneObject& level, const BlockDef& b, const ThemePalette& palette) {
  SceneObject& o = Child(level, "Block_" + b.id, b.position, TurnZ(b.angle));
  // A block that is not solid is scenery: it casts no shadow and gets no collider.
  Visual(o, engine::Mesh::Box(b.size), BlockColor(palette, b.style), true, b.solid);
  if (b.style == "ground") {
    // A lighter band along the top.
    const float band = std::min(0.18f, b.size.y * 0.5f);
    // The band stands slightly proud of the block on its top and sides, so that coinciding faces
    // do not flicker. On a block 1 high it is 0.18 thick, centred at 0.415, and ends at 0.505,
    // just above the block's 0.5.
    SceneObject& top = Child(o, "Top", {0, b.size.y / 2 - band / 2 + 0.005f, 0});
    Visual(top, engine::Mesh::Box({b.size.x + 0.02f, band, b.size.z + 0.02f}), palette.groundTop,
           true, false);
  }
  if (b.solid) Box(o, b.size, kGroundLayer, false);
}

void BuildJumpPad(SceneObject& level, const JumpPadDef& d, const ThemePalette& palette) {
  SceneObject& o = Child(level, "JumpPad_" + d.id, d.position);
  SceneObject& base = Child(o, "Base", {0, 0.1f, 0});
  Visual(base, engine::Mesh::Box({1.3f, 0.2f, 1.2f}), palette.metal);
  // The base is real ground, so a player can also walk against it and stand on it.
  Box(base, {1.3f, 0.2f, 1.2f}, kGroundLayer, false);
  SceneObject& spring = Child(o, "Spring", {0, 0.25f, 0});
  Visual(spring, engine::Mesh::Box({1.1f, 0.12f, 1.0f}), {1, 0.3f, 0.35f, 1});
  // Spans 0.25 to 0.65 above the pad's origin, just clear of the base's top at 0.2.
  SceneObject& trigger = Child(o, "Trigger", {0, 0.45f, 0});
  Box(trigger, {1.1f, 0.4f, 1.4f}, kTriggerLayer, true, PlayerController::kInteractableTag);
  auto& pad = trigger.AddComponent<JumpPad>();
  pad.jumpForce = d.jumpForce;
  // Only the spring's visual moves in the bounce; the trigger and the ground below it keep their
  // place.
  pad.animationParent = &spring.GetTransform();
}

// Builds one end of a pair. Its portalConnection is still unset on return, because the caller
// holds the pairs.
Portal& BuildPortal(SceneObject& level, const PortalDef& d, bool isA) {
  SceneObject& o = Child(level, "Portal_" + d.id, d.position);
  const glm::vec4 color = isA ? kPortalA : kPortalB;
  // A quarter turn about x lays the cylinder's axis along z, so its round face is seen from the
  // front.
  SceneObject& ring =
      Child(o, "Ring", {0, 0.95f, 0.3f}, glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));
  Visual(ring, engine::Mesh::Cylinder(0.75f, 0.12f, 32), {color.r, color.g, color.b, 1}, false,
         false);
  // Inside the turned ring, local y runs along the level's z. The core therefore reaches 0.09 to
  // the front against the ring's 0.06, and shows as a dark centre.
  SceneObject& core = Child(ring, "Core", {0, -0.02f, 0});
  Visual(core, engine::Mesh::Cylinder(0.58f, 0.14f, 32), {0.08f, 0.05f, 0.16f, 1}, false, false);
  auto& sphere = o.AddComponent<engine::SphereCollider>();
  // The definition's position is the portal's foot: the trigger spans 0.3 to 1.5 above it.
  sphere.center = {0, 0.9f, 0};
  sphere.radius = 0.6f;
  sphere.isTrigger = true;
  sphere.layer = kTriggerLayer;
  sphere.tag = PlayerController::kInteractableTag;
  auto& portal = o.AddComponent<Portal>();
  portal.inEffect = &Sparks(o, "In", {0, 0.9f, 0}, color, 24, 4);
  portal.outEffect = &Sparks(o, "Out", {0, 0.9f, 0}, color, 24, 4);
  return portal;
}

void BuildKillArea(SceneObject& level, const KillAreaDef& d, const ThemePalette& palette) {
  SceneObject& o = Child(level, "KillArea_" + d.id, d.position, TurnZ(d.angle));
  // The trigger fills the given size for every style; lava and spikes differ in looks only.
  Box(o, d.size, kTriggerLayer, true);
  auto& area = o.AddComponent<DeadArea>();
  if (d.style == "lava") {
    Visual(o, engine::Mesh::Box(d.size), {1, 0.42f, 0.1f, 1}, false, false);
    SceneObject& glow = Child(o, "Glow", {0, d.size.y / 2, 0});
    Visual(glow, engine::Mesh::Box({d.size.x, 0.06f, d.size.z}), {1, 0.85f, 0.3f, 1}, false, false);
  } else {
    // A row of spikes on a base.
    SceneObject& base = Child(o, "Base", {0, -d.size.y / 2 + 0.06f, 0});
    // The mix darkens the metal to 70 percent, and the added 0.3 brings alpha back to 1, which
    // keeps the base opaque.
    Visual(base, engine::Mesh::Box({d.size.x, 0.12f, d.size.z}),
           palette.metal * 0.7f + 0.3f * glm::vec4(0, 0, 0, 1));
    // About one spike per half unit, and at least one, then spaced to fill the width: 1.8 wide
    // gives round(3.6) = 4 spikes, 0.45 apart.
    const int count = std::max(1, static_cast<int>(std::round(d.size.x / 0.5f)));
    const float step = d.size.x / static_cast<float>(count);
    const float h = std::max(0.2f, d.size.y - 0.1f);
    // All spikes of the area share this mesh. Turned by 45 degrees, its square outline stands on a
    // corner and makes a point.
    auto spike = engine::Mesh::Box({step * 0.62f, step * 0.62f, d.size.z * 0.8f});
    for (int i = 0; i < count; ++i) {
      // The middle of each equal cell: four cells of 0.45 give -0.675, -0.225, 0.225 and 0.675.
      const float x = -d.size.x / 2 + step * (static_cast<float>(i) + 0.5f);
      SceneObject& s =
          Child(o, "Spike", {x, -d.size.y / 2 + std::min(h, step) * 0.45f, 0}, TurnZ(45));
      s.GetTransform().localScale = {1, std::max(1.0f, h / step), 1};
      Visual(s, spike, {0.86f, 0.88f, 0.92f, 1});
    }
  }
  // Shines along the area, played where a player dies.
  const int shines = std::max(1, static_cast<int>(d.size.x / 2));
  for (int i = 0; i < shines; ++i) {
    const float x = -d.size.x / 2 + d.size.x * (static_cast<float>(i) + 0.5f) / shines;
    area.shineParticles.push_back(&Sparks(o, "Shine", {x, 0, -0.3f}, {1, 0.95f, 0.7f, 1}, 16, 3));
  }
}

Saw& BuildSaw(SceneObject& level, const SawDef& d, const ThemePalette& palette) {
  // The track the saw runs on, drawn behind it.
  std::vector<glm::vec3> track;
  engine::SplineComputer* spline = nullptr;
  std::vector<engine::Transform*> waypoints;
  if (d.movement == SawMovementType::Linear) {
    // Normalised so that the drawn length equals the distance: {2, 0, 0} with distance 3 still
    // draws 3 units. The direction must not be zero.
    const glm::vec3 dir = glm::normalize(d.direction);
    track = {d.position, d.position + dir * d.distance};
  } else if (d.movement == SawMovementType::Waypoints) {
    for (size_t i = 0; i < d.points.size(); ++i) {
      // Children of the level and not of the saw, since points that moved along with the saw could
      // not be reached.
      SceneObject& w = Child(level, "Waypoint_" + d.id + "_" + std::to_string(i), d.points[i]);
      waypoints.push_back(&w.GetTransform());
    }
    track = d.points;
    // Draws the way back to the first point. A looping saw needs at least one point, as front() of
    // an empty list is undefined.
    if (d.wrap == SawWrapMode::Loop) track.push_back(d.points.front());
  } else {
    // Sits at the level's origin, so the definition's points keep their meaning as level
    // coordinates.
    SceneObject& s = Child(level, "Spline_" + d.id, glm::vec3(0));
    spline = &s.AddComponent<engine::SplineComputer>();
    spline->spline.SetPoints(d.points, d.closed);
    // Takes 65 samples, both ends included, since the line renderer gets positions and not a
    // curve.
    for (int i = 0; i <= 64; ++i) track.push_back(spline->spline.EvaluatePosition(i / 64.0));
  }
  SceneObject& rail = Child(level, "Track_" + d.id, glm::vec3(0));
  auto& line = rail.AddComponent<engine::LineRenderer>();
  // For points at z 0 the line ends up between the saw and the back wall at z 1.
  for (glm::vec3 p : track) line.positions.push_back({p.x, p.y, p.z + 0.45f});
  line.startWidth = line.endWidth = 0.09f;
  line.startColor = line.endColor = {0.2f, 0.2f, 0.24f, 0.9f};

  SceneObject& o = Child(level, "Saw_" + d.id, d.position);
  auto& saw = o.AddComponent<Saw>();
  // The settings of every movement kind are copied over; for the kinds not chosen, the waypoint
  // list stays empty and the spline null.
  saw.movementType = d.movement;
  saw.wrapMode = d.wrap;
  saw.speedMode = d.speedMode;
  saw.moveSpeed = d.moveSpeed;
  saw.moveDuration = d.moveDuration;
  saw.waitForTrigger = d.waitForTrigger;
  saw.stopOnEndReached = d.stopOnEndReached;
  saw.moveDirection = d.direction;
  saw.moveDistance = d.distance;
  saw.waypoints = waypoints;
  saw.splineComputer = spline;
  saw.splineStartPercent = d.splineStartPercent;
  saw.rotationSpeed = d.rotationSpeed;
  // The blade hangs on a child of its own, so turning it leaves the saw's object, with its
  // trigger, unturned.
  SceneObject& visual = Child(o, "Visual", glm::vec3(0));
  SceneObject& disc =
      Child(visual, "Disc", glm::vec3(0), glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));
  Visual(disc, engine::Mesh::Cylinder(d.radius, 0.16f, 28), {0.78f, 0.8f, 0.84f, 1});
  SceneObject& hub = Child(disc, "Hub", glm::vec3(0));
  Visual(hub, engine::Mesh::Cylinder(d.radius * 0.3f, 0.2f, 16), palette.accent);
  auto tooth = engine::Mesh::Box({d.radius * 0.32f, d.radius * 0.32f, 0.12f});
  // Ten teeth, 36 degrees apart. Each is turned by its own angle plus 45 degrees, so that a corner
  // points outwards.
  for (int i = 0; i < 10; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / 10;
    SceneObject& t =
        Child(visual, "Tooth", {std::cos(a) * d.radius * 0.98f, std::sin(a) * d.radius * 0.98f, 0},
              TurnZ(glm::degrees(a) + 45));
    Visual(t, tooth, {0.62f, 0.64f, 0.7f, 1});
  }
  saw.sawVisual = &visual.GetTransform();
  // Deadly where the kill area on its moving object is.
  auto& killer = o.AddComponent<engine::SphereCollider>();
  // Slightly smaller than the disc: a blade of radius 1 kills from 0.9, so touching just the edge
  // is forgiven.
  killer.radius = d.radius * 0.9f;
  killer.isTrigger = true;
  killer.layer = kTriggerLayer;
  o.AddComponent<DeadArea>();
  return saw;
}

MovingPlatform& BuildPlatform(SceneObject& level, const MovingPlatformDef& d,
                              const ThemePalette& palette) {
  SceneObject& o = Child(level, "Platform_" + d.id, d.position);
  Visual(o, engine::Mesh::Box(d.size), palette.wood);
  // Runs along the upper front edge and stands 0.01 out of the front face, so that it is not
  // hidden in the wood.
  SceneObject& stripe = Child(o, "Stripe", {0, d.size.y / 2 - 0.04f, -d.size.z / 2 + 0.01f});
  Visual(stripe, engine::Mesh::Box({d.size.x, 0.08f, 0.04f}), palette.accent, true, false);
  Box(o, d.size, kPlatformLayer, false);
  auto& body = o.AddComponent<engine::Rigidbody>();
  // Kinematic, so neither gravity nor a player's weight moves it; its position comes from code.
  body.isKinematic = true;
  body.useGravity = false;
  o.AddComponent<net::NetworkTransform>();
  auto& platform = o.AddComponent<MovingPlatform>();
  platform.MoveDistance = d.moveDistance;
  platform.MoveSpeed = d.moveSpeed;
  platform.targetRotation = d.targetRotation;
  platform.rotationSpeed = d.rotationSpeed;
  return platform;
}

void BuildBox(SceneObject& level, const BoxDef& d, const ThemePalette& palette) {
  SceneObject& o = Child(level, "Box_" + d.id, d.position);
  // The added alpha of 0.15 makes up for the factor 0.85, so the box stays opaque.
  Visual(o, engine::Mesh::Box(d.size), palette.wood * 0.85f + glm::vec4(0.15f, 0.1f, 0.05f, 0.15f));
  SceneObject& band = Child(o, "Band", {0, 0, -d.size.z / 2 - 0.005f});
  Visual(band, engine::Mesh::Box({d.size.x * 0.86f, d.size.y * 0.86f, 0.02f}), palette.wood, true,
         false);
  // The solid collider and the push trigger below sit on the same object but on different layers.
  Box(o, d.size, kBoxLayer, false).friction = 0.4f;
  auto& body = o.AddComponent<engine::Rigidbody>();
  body.mass = d.mass;
  body.drag = 0.5f;
  // Keeps the box in the plane of play: it can slide and fall in x and y, and tip about z only.
  body.freezePosition = {false, false, true};
  body.freezeRotation = {true, true, false};
  // The push trigger: just beyond the box's sides, below its top (a player standing on the box
  // does not push it).
  auto& push = o.AddComponent<engine::BoxCollider>();
  // For a box 1 by 1, the trigger reaches 0.1 past either side and spans -0.45 to 0.25, well under
  // the top at 0.5.
  push.center = {0, -0.1f * d.size.y, 0};
  push.size = {d.size.x + 0.2f, d.size.y * 0.7f, d.size.z};
  push.isTrigger = true;
  push.layer = kTriggerLayer;
  o.AddComponent<net::NetworkRigidbody>();
  auto& pushable = o.AddComponent<PushableObject>();
  pushable.rb = &body;
  pushable.interactRadius = d.interactRadius;
}

TriggerArea& BuildTrigger(SceneObject& level, const TriggerAreaDef& d,
                          const ThemePalette& palette) {
  SceneObject& o = Child(level, "Trigger_" + d.id, d.position);
  Box(o, d.size, kTriggerLayer, true);
  auto& area = o.AddComponent<TriggerArea>();
  area.ResetAfterTrigger = d.resetAfterTrigger;
  area.ResetTime = d.resetTime;
  if (d.visible) {
    // A pressure plate at the bottom of the area that lights up while triggered.
    SceneObject& plate = Child(o, "Plate", {0, -d.size.y / 2 + 0.06f, 0});
    // The plate is at most 1.4 wide, even where the area that triggers is wider.
    auto& r = Visual(plate, engine::Mesh::Box({std::min(d.size.x, 1.4f), 0.12f, 1.0f}),
                     palette.accent * 0.6f + glm::vec4(0, 0, 0, 0.4f));
    auto lit = Material(o.GetApp(), {1, 0.95f, 0.4f, 1}, false);
    // Remembered before any change, so a reset can put back the very material the plate began
    // with.
    auto idle = r.sharedMaterials.front();
    engine::MeshRenderer* renderer = &r;
    // Whole materials are swapped because both may be in use elsewhere through the cache. The
    // handlers hold them by shared pointer; the renderer belongs to a child of the area that owns
    // the events.
    area.OnTriggered.Add([renderer, lit] { renderer->SetMaterial(lit); });
    area.OnReset.Add([renderer, idle] { renderer->SetMaterial(idle); });
  }
  return area;
}

void BuildEndArea(SceneObject& level, LevelData& data, const LevelDefinition& def) {
  const EndAreaDef& e = def.end;
  SceneObject& o = Child(level, "EndArea", e.position);
  auto& end = o.AddComponent<LevelEndArea>();
  // The pit below the mouth, with a floor the ragdolls come to rest on.
  const float depth = kPitDepth;
  SceneObject& pit = Child(o, "Pit", {0, -depth / 2, 0});
  // Drawn only: with no collider here, bodies can fall through the mouth to the floor.
  Visual(pit, engine::Mesh::Box({e.size.x, depth, 2.02f}), {0.04f, 0.03f, 0.08f, 1}, false, false);
  // Half its thickness lower than the pit is deep, so its top lies exactly at the pit's bottom; it
  // is also 0.2 wider on either side.
  SceneObject& pitFloor = Child(o, "PitFloor", {0, -depth - 0.1f, 0});
  Box(pitFloor, {e.size.x + 0.4f, 0.2f, 2}, kGroundLayer, false);
  SceneObject& rim = Child(o, "Rim", {0, 0.04f, -0.02f});
  Visual(rim, engine::Mesh::Box({e.size.x + 0.3f, 0.08f, 2.1f}), {0.95f, 0.8f, 0.2f, 1});
  // The top of the trigger stays 0.3 above the mouth whatever its height: 2 high, it spans 0.3
  // down to -1.7.
  SceneObject& finish = Child(o, "Finish", {0, 0.3f - e.size.y / 2, 0});
  Box(finish, e.size, kTriggerLayer, true, PlayerController::kFinishTag);
  SceneObject& pull = Child(o, "PullPoint", {0, -0.4f, 0.6f});
  end.pullPoint = &pull.GetTransform();
  end.endParticle = &Sparks(o, "EndParticle", {0, 0.4f, 0}, {1, 0.9f, 0.3f, 1}, 40, 5);
  end.endParticleCircle = &Sparks(o, "EndCircle", {0, 0.2f, 0}, {0.5f, 1, 0.6f, 1}, 30, 3);
  // Replaces the sphere that Sparks sets for every effect.
  end.endParticleCircle->shape = engine::ParticleShape::Hemisphere;
  // The count in the world, above the pit.
  SceneObject& label = Child(o, "Count", {0, 1.6f, -0.2f});
  label.AddComponent<engine::ui::RectTransform>().sizeDelta = {240, 100};
  auto& canvas = label.AddComponent<engine::ui::Canvas>();
  canvas.renderMode = engine::ui::RenderMode::WorldSpace;
  // Lets the label be laid out in ordinary interface units: 240 by 100 become 2.4 by 1 in the
  // level.
  label.GetTransform().localScale = glm::vec3(0.01f);
  engine::ui::RectTransform& plateNode = engine::ui::AddNode(label, "Plate");
  plateNode.sizeDelta = {200, 96};
  auto& plate = plateNode.GetObject().AddComponent<engine::ui::Image>();
  plate.color = {0.05f, 0.05f, 0.12f, 0.7f};
  plate.cornerRadius = 40;
  // The label is for reading only and must not catch touches; the text below is set the same way.
  plate.raycastTarget = false;
  engine::ui::RectTransform& textNode = engine::ui::AddNode(label, "Text");
  textNode.FillParent();
  auto& text = textNode.GetObject().AddComponent<engine::ui::Text>();
  // Stands there until a count is written through targetPlayerCountText.
  text.text = "0/0";
  text.fontSize = 80;
  text.bold = true;
  text.alignment = engine::ui::TextAnchor::MiddleCenter;
  text.color = {1, 1, 1, 1};
  text.raycastTarget = false;
  end.targetPlayerCountText = &text;
  data.endArea = &end;
}

// Adds a handler to the event for every call whose target and operation are known; the others are
// passed over without a message.
void BindCalls(const DesignerCalls& calls, engine::Event<>& event,
               const std::map<std::string, Saw*>& saws,
               const std::map<std::string, MovingPlatform*>& platforms) {
  for (const DesignerCall& c : calls) {
    // Saws are looked up first, so an id used by both a saw and a platform means the saw.
    if (auto s = saws.find(c.target); s != saws.end()) {
      // The handler captures this plain pointer, because the maps are gone once BuildLevel
      // returns.
      Saw* saw = s->second;
      if (c.operation == "StartMovement")
        event.Add([saw] { saw->StartMovement(); });
      else if (c.operation == "StopMovement")
        event.Add([saw] { saw->StopMovement(); });
      else if (c.operation == "ResetMovement")
        event.Add([saw] { saw->ResetMovement(); });
    } else if (auto p = platforms.find(c.target); p != platforms.end()) {
      // A SetTargetRotationZ call without a value turns to 0. The value is copied into the
      // handler, as the call itself belongs to the definition.
      MovingPlatform* platform = p->second;
      if (c.operation == "RotatePlatform")
        event.Add([platform] { platform->RotatePlatform(); });
      else if (c.operation == "SetTargetRotationZ")
        event.Add([platform, v = c.value.value_or(0)] { platform->SetTargetRotationZ(v); });
    }
  }
}

}  // namespace

// Every index other than 1 gets the first palette. The palettes are static, so the returned
// reference stays valid.
const ThemePalette& PaletteOf(int themeIndex) {
  // The colours are given by position, so they depend on the order of ThemePalette's fields.
  static const ThemePalette kMeadow{{0.36f, 0.62f, 0.9f, 1},  {0.7f, 0.84f, 0.9f, 1},
                                    {0.55f, 0.38f, 0.24f, 1}, {0.42f, 0.75f, 0.3f, 1},
                                    {0.6f, 0.62f, 0.66f, 1},  {0.72f, 0.52f, 0.3f, 1},
                                    {0.5f, 0.54f, 0.6f, 1},   {0.98f, 0.78f, 0.2f, 1}};
  static const ThemePalette kFactory{{0.16f, 0.2f, 0.26f, 1},  {0.27f, 0.32f, 0.38f, 1},
                                     {0.38f, 0.41f, 0.46f, 1}, {0.95f, 0.62f, 0.15f, 1},
                                     {0.5f, 0.45f, 0.42f, 1},  {0.62f, 0.44f, 0.28f, 1},
                                     {0.58f, 0.63f, 0.7f, 1},  {0.96f, 0.36f, 0.2f, 1}};
  return themeIndex == 1 ? kFactory : kMeadow;
}

void BuildLevel(SceneObject& root, std::shared_ptr<const LevelDefinition> level, int themeIndex) {
  const LevelDefinition& def = *level;
  const ThemePalette& palette = PaletteOf(themeIndex);
  auto& data = root.AddComponent<LevelData>();
  // Shares ownership, so the definition lives as long as the level that was built from it.
  data.definition = level;

  SceneObject& bounds = Child(root, "Bounds", def.boundsCenter);
  // Read by the camera only: it takes no part in the physics.
  auto& box = bounds.AddComponent<engine::BoxCollider>();
  box.size = def.boundsSize;
  box.SetEnabled(false);
  data.levelBounds = &box;
  data.spawnPoint = &Child(root, "SpawnPoint", def.spawn).GetTransform();

  // The back wall behind the whole level, and a frame round it.
  const glm::vec3 wallSize(def.boundsSize.x + 1, def.boundsSize.y + 1, 1);
  // The wall is 1 larger than the bounds in width and height, so it reaches 0.5 past them on every
  // side.
  SceneObject& wall =
      Child(root, "BackWall", {def.boundsCenter.x, def.boundsCenter.y, kBackWallZ + 0.5f});
  Visual(wall, engine::Mesh::Box(wallSize), palette.backWall, true, false);

  for (const BlockDef& b : def.blocks) BuildBlock(root, b, palette);
  for (const JumpPadDef& p : def.jumpPads) BuildJumpPad(root, p, palette);
  std::map<std::string, PortalConnection*> pairs;
  for (const PortalDef& p : def.portals) {
    // A reference into the map, so storing the new connection here lets the second portal find it.
    // The first portal listed for a pair becomes A and sets both tick values; the second becomes
    // B, and its own values are not read.
    PortalConnection*& pair = pairs[p.pair];
    const bool isA = pair == nullptr;
    if (!pair) {
      pair = &Child(root, "PortalPair_" + p.pair, glm::vec3(0)).AddComponent<PortalConnection>();
      pair->cooldownTicks = p.cooldownTicks;
      pair->visibilityDelayTicks = p.visibilityDelayTicks;
    }
    Portal& portal = BuildPortal(root, p, isA);
    portal.portalConnection = pair;
    (isA ? pair->portalA : pair->portalB) = &portal;
  }
  for (const KillAreaDef& k : def.killAreas) BuildKillArea(root, k, palette);
  std::map<std::string, Saw*> saws;
  // If an id appears twice, both saws are built but the map keeps the later one, which alone
  // receives designer calls. Platforms work the same way.
  for (const SawDef& s : def.saws) saws[s.id] = &BuildSaw(root, s, palette);
  std::map<std::string, MovingPlatform*> platforms;
  for (const MovingPlatformDef& p : def.platforms)
    platforms[p.id] = &BuildPlatform(root, p, palette);
  for (const BoxDef& b : def.boxes) BuildBox(root, b, palette);
  // A plain list is enough, since triggers only send calls and are not looked up by id. The
  // pointers into the definition stay valid because it is not changed here.
  std::vector<std::pair<const TriggerAreaDef*, TriggerArea*>> triggers;
  for (const TriggerAreaDef& t : def.triggers)
    triggers.push_back({&t, &BuildTrigger(root, t, palette)});
  BuildEndArea(root, data, def);

  // Designer events, bound once every target exists.
  for (const SawDef& s : def.saws) {
    Saw* saw = saws[s.id];
    // Saws are also targets, so a saw that reaches its end can start another one, even one listed
    // before it.
    BindCalls(s.onMovementStarted, saw->OnMovementStarted, saws, platforms);
    BindCalls(s.onMovementEndReached, saw->OnMovementEndReached, saws, platforms);
    BindCalls(s.onMovementStopped, saw->OnMovementStopped, saws, platforms);
  }
  for (auto& [t, area] : triggers) {
    BindCalls(t->onTriggered, area->OnTriggered, saws, platforms);
    BindCalls(t->onReset, area->OnReset, saws, platforms);
  }
}

}  // namespace game::ZivuZazarave
