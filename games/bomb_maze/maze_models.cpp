/*
 * Builds the maze's meshes out of boxes, balls and cylinders and assembles the scene objects that
 * use them. BuildModels merges coloured parts into one mesh per model through Append, and
 * MazeModels::Of keeps the result for the App, so all objects share the same meshes and materials.
 * The Make functions then create blocks, bombs and chests with their colliders, layers and tags,
 * and fill in the pointers their components work with. The player controller recognises contacts
 * by those tags, so both sides must change together.
 */
#include "games/bomb_maze/maze_models.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/app.h"
#include "engine/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh.h"
#include "engine/render/render_material.h"
#include "engine/render/renderers.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "games/bomb_maze/bomb_dummy.h"
#include "games/bomb_maze/power_up_spawner.h"

namespace game::Vadiduriz {

namespace {

// Turns 0 to 255 channels into 0 to 1: (255, 110, 30) becomes about (1, 0.43, 0.12) with alpha 1.
// Values aren't clamped.
glm::vec4 Rgb(int r, int g, int b, int a = 255) {
  return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

// Appends `part`, moved by `m` and painted `color`, to `into`.
void Append(engine::Mesh& into, const engine::Mesh& part, const glm::mat4& m, glm::vec4 color) {
  // Taken before any vertex is added, because the part's indices count from its own first vertex.
  // With 24 vertices already in the mesh, the part's index 3 becomes 27.
  const auto base = static_cast<uint32_t>(into.positions.size());
  // Normals need the inverse transpose: under an uneven scale such as (0.96, 0.02, 0.12) the plain
  // matrix would tilt them off the surface. A scale of zero on an axis has no inverse, so parts
  // must keep some thickness.
  const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
  for (size_t i = 0; i < part.positions.size(); ++i) {
    into.positions.push_back(glm::vec3(m * glm::vec4(part.positions[i], 1)));
    // A part without normals or uvs gets defaults, which keeps the vertex arrays equally long; the
    // index offset above relies on one entry per vertex.
    into.normals.push_back(i < part.normals.size() ? glm::normalize(nm * part.normals[i])
                                                   : glm::vec3(0, 1, 0));
    into.uvs.push_back(i < part.uvs.size() ? part.uvs[i] : glm::vec2(0));
    into.colors.push_back(color);
  }
  for (uint32_t index : part.indices) into.indices.push_back(base + index);
}

// Scales first, then turns, then moves, so the scale is along the part's own axes before the turn.
// The default quaternion, with w first, is no turn.
glm::mat4 At(glm::vec3 p, glm::vec3 scale = glm::vec3(1), glm::quat r = glm::quat(1, 0, 0, 0)) {
  return glm::translate(glm::mat4(1), p) * glm::mat4_cast(r) * glm::scale(glm::mat4(1), scale);
}

// Takes degrees; glm wants radians.
glm::quat Euler(float x, float y, float z) {
  return glm::quat(glm::radians(glm::vec3(x, y, z)));
}

// Runs `fill` before returning and doesn't keep it, so the callbacks may capture BuildModels'
// locals by reference.
std::shared_ptr<engine::Mesh> Build(const char* name,
                                    const std::function<void(engine::Mesh&)>& fill) {
  auto mesh = std::make_shared<engine::Mesh>();
  mesh->name = name;
  fill(*mesh);
  return mesh;
}

// One per App, held in its state. The pointer stays null until the models are first asked for.
struct ModelsCache {
  std::unique_ptr<MazeModels> models;
};

MazeModels BuildModels() {
  MazeModels m;
  // Both materials are white so that they leave the vertex colours as painted.
  m.painted = engine::RenderMaterial::Lit(glm::vec4(1), "MazePainted");
  m.glow = engine::RenderMaterial::Unlit(glm::vec4(1), "MazeGlow");
  auto box = engine::Mesh::Box();
  // Diameter 1, like the cylinder's diameter and height, so the scale given to At is the part's
  // size: 0.72 makes a ball 0.72 across.
  auto ball = engine::Mesh::Sphere(0.5f, 14, 10);
  auto can = engine::Mesh::Cylinder(0.5f, 1, 12);

  // Walls: grey stone with a lighter cap, inset so that a wall of many blocks shows its
  // joints.
  m.wall = Build("Wall", [&](engine::Mesh& w) {
    // The body spans -0.5 to 0.42 in height and the cap 0.34 to 0.5, so together they fill the
    // unit cell, and the overlap leaves no slit between them. A width of 0.98 leaves a joint of
    // 0.02 between neighbours.
    Append(w, *box, At({0, -0.04f, 0}, {0.98f, 0.92f, 0.98f}), Rgb(96, 104, 124));
    Append(w, *box, At({0, 0.42f, 0}, {0.86f, 0.16f, 0.86f}), Rgb(142, 150, 170));
  });
  // Crates: planks in a darker frame.
  m.crate = Build("Crate", [&](engine::Mesh& c) {
    const glm::vec4 wood = Rgb(214, 150, 78), frame = Rgb(150, 92, 44);
    Append(c, *box, At({0, -0.04f, 0}, glm::vec3(0.84f)), wood);
    // Each of the four sign pairs adds one upright and two level beams, one along z and one along
    // x, which makes the cube's 12 edges. At 0.43 with thickness 0.1 the beams reach 0.48 and
    // stand out from the planks, which end at 0.42.
    const float e = 0.43f, t = 0.1f;
    for (float a : {-e, e})
      for (float b : {-e, e}) {
        Append(c, *box, At({a, -0.04f, b}, {t, 0.88f, t}), frame);
        Append(c, *box, At({a, b - 0.04f, 0}, {t, t, 0.88f}), frame);
        Append(c, *box, At({0, a - 0.04f, b}, {0.88f, t, t}), frame);
      }
    // The diagonal plank is only on the -z side, the one turned to the camera. It reaches z
    // -0.435, just proud of the planks at -0.42.
    Append(c, *box, At({0, -0.04f, -0.425f}, {0.1f, 0.8f, 0.02f}, Euler(0, 0, 45)), frame);
  });
  m.floorBorder = engine::Mesh::Plane({80, 80});
  // Bombs: a dark ball with a cap; the remote one red with an antenna.
  auto bombBody = [&](engine::Mesh& b, glm::vec4 body, glm::vec4 cap) {
    Append(b, *ball, At({0, 0, 0}, glm::vec3(0.72f)), body);
    Append(b, *can, At({0, 0.36f, 0}, {0.2f, 0.1f, 0.2f}), cap);
    // The highlight sits up and to the left on the -z side, where the camera sees it.
    Append(b, *ball, At({-0.15f, 0.15f, -0.27f}, glm::vec3(0.13f)), Rgb(255, 255, 255, 255));
  };
  m.bomb =
      Build("Bomb", [&](engine::Mesh& b) { bombBody(b, Rgb(40, 44, 70), Rgb(170, 170, 180)); });
  m.remoteBomb = Build("RemoteBomb", [&](engine::Mesh& b) {
    bombBody(b, Rgb(200, 40, 52), Rgb(60, 60, 70));
    Append(b, *can, At({0.08f, 0.55f, 0}, {0.04f, 0.3f, 0.04f}), Rgb(60, 60, 70));
    Append(b, *ball, At({0.08f, 0.72f, 0}, glm::vec3(0.09f)), Rgb(255, 230, 60));
  });
  // Stands on y 0 and reaches 1, not centred like the other parts, so scaling its height shortens
  // it from the tip and the foot stays put.
  m.fuse = Build("Fuse", [&](engine::Mesh& f) {
    Append(f, *can, At({0, 0.5f, 0}, {0.05f, 1.0f, 0.05f}), Rgb(235, 220, 180));
  });
  // Chests: a box with a lid and a gold band.
  m.chest = Build("Chest", [&](engine::Mesh& c) {
    // Built upwards from y 0, so the chest's origin is at floor level. The lid starts at 0.57,
    // inside the box that ends at 0.6, and the gold band is 0.02 wider than the lid so that it
    // shows all round.
    const glm::vec4 wood = Rgb(140, 74, 40), lid = Rgb(170, 92, 48), gold = Rgb(250, 200, 60);
    Append(c, *box, At({0, 0.3f, 0}, {1.2f, 0.6f, 0.9f}), wood);
    Append(c, *box, At({0, 0.7f, 0}, {1.26f, 0.26f, 0.96f}), lid);
    Append(c, *box, At({0, 0.45f, 0}, {1.28f, 0.12f, 0.98f}), gold);
    Append(c, *box, At({0, 0.5f, -0.5f}, {0.2f, 0.3f, 0.06f}), gold);
  });
  m.shield = engine::Mesh::Sphere(0.5f, 18, 12);
  // Four flat strips form a square ring. The side strips are 0.72 long, ending at z 0.36 where the
  // front and back strips begin; since the colour is translucent, overlapping corners would show
  // as brighter patches.
  m.tileMarker = Build("TileMarker", [&](engine::Mesh& t) {
    const glm::vec4 c = Rgb(255, 255, 255, 150);
    Append(t, *box, At({0, 0, 0.42f}, {0.96f, 0.02f, 0.12f}), c);
    Append(t, *box, At({0, 0, -0.42f}, {0.96f, 0.02f, 0.12f}), c);
    Append(t, *box, At({0.42f, 0, 0}, {0.12f, 0.02f, 0.72f}), c);
    Append(t, *box, At({-0.42f, 0, 0}, {0.12f, 0.02f, 0.72f}), c);
  });
  m.backBomb =
      Build("BackBomb", [&](engine::Mesh& b) { bombBody(b, Rgb(40, 44, 70), Rgb(170, 170, 180)); });
  m.detonator = Build("Detonator", [&](engine::Mesh& d) {
    Append(d, *box, At({0, 0, 0}, {0.3f, 0.4f, 0.14f}), Rgb(220, 40, 50));
    Append(d, *can, At({0.08f, 0.3f, 0}, {0.04f, 0.25f, 0.04f}), Rgb(60, 60, 70));
  });
  m.boot = Build("Boot", [&](engine::Mesh& b) {
    Append(b, *box, At({0, 0, 0.05f}, {0.3f, 0.22f, 0.42f}), Rgb(70, 200, 120));
  });

  // Power-up models: a bomb with a plus, a flame, a shield, a boot, a detonator.
  using T = VadidurizPowerUpType;
  // Slots are indexed by the enum's value, and MakeChest walks them by number. A new power-up type
  // needs a model here, or its slot stays null.
  m.powerUps[static_cast<int>(T::ExtraBomb)] = Build("ExtraBomb", [&](engine::Mesh& p) {
    bombBody(p, Rgb(40, 44, 70), Rgb(170, 170, 180));
    Append(p, *box, At({0.45f, 0.45f, 0}, {0.34f, 0.1f, 0.1f}), Rgb(90, 230, 90));
    Append(p, *box, At({0.45f, 0.45f, 0}, {0.1f, 0.34f, 0.1f}), Rgb(90, 230, 90));
  });
  m.powerUps[static_cast<int>(T::BombPower)] = Build("BombPower", [&](engine::Mesh& p) {
    // Each smaller, brighter ball reaches higher, with tops at 0.3, 0.6 and 0.76, so every layer
    // shows above the last.
    Append(p, *ball, At({0, 0, 0}, {0.7f, 0.6f, 0.7f}), Rgb(255, 110, 30));
    Append(p, *ball, At({0, 0.3f, 0}, {0.46f, 0.6f, 0.46f}), Rgb(255, 180, 40));
    Append(p, *ball, At({0, 0.56f, 0}, {0.22f, 0.4f, 0.22f}), Rgb(255, 240, 120));
  });
  m.powerUps[static_cast<int>(T::Shield)] = Build("Shield", [&](engine::Mesh& p) {
    // The cylinders are flattened first and then turned by 90 degrees, so the discs face along z.
    // The smaller one is shifted by -0.04 to stand out in front of the larger.
    Append(p, *can, At({0, 0.1f, 0}, {0.8f, 0.1f, 0.8f}, Euler(90, 0, 0)), Rgb(60, 150, 255));
    Append(p, *can, At({0, 0.1f, -0.04f}, {0.5f, 0.1f, 0.5f}, Euler(90, 0, 0)), Rgb(200, 230, 255));
  });
  m.powerUps[static_cast<int>(T::PushBomb)] = Build("PushBomb", [&](engine::Mesh& p) {
    Append(p, *box, At({0, 0, 0.1f}, {0.5f, 0.34f, 0.8f}), Rgb(70, 200, 120));
    Append(p, *box, At({0, 0.34f, -0.15f}, {0.46f, 0.5f, 0.36f}), Rgb(70, 200, 120));
    Append(p, *box, At({0, -0.2f, 0.1f}, {0.54f, 0.08f, 0.86f}), Rgb(40, 40, 50));
  });
  m.powerUps[static_cast<int>(T::RemoteExplode)] = Build("RemoteExplode", [&](engine::Mesh& p) {
    Append(p, *box, At({0, 0, 0}, {0.5f, 0.7f, 0.24f}), Rgb(220, 40, 50));
    Append(p, *can, At({0.12f, 0.55f, 0}, {0.06f, 0.4f, 0.06f}), Rgb(60, 60, 70));
    Append(p, *ball, At({0, 0.05f, -0.13f}, glm::vec3(0.22f)), Rgb(255, 230, 60));
  });
  return m;
}

}  // namespace

// Builds on the first call for this App and returns the same models afterwards, so the reference
// can be held as long as the App's state lives.
const MazeModels& MazeModels::Of(engine::App& app) {
  ModelsCache& cache = app.State<ModelsCache>();
  if (!cache.models) cache.models = std::make_unique<MazeModels>(BuildModels());
  return *cache.models;
}

// The mesh and material are shared, so change the returned object's transform for one instance and
// never the mesh itself, which would alter every user of it.
engine::SceneObject& PaintedPart(engine::SceneObject& parent, const char* name,
                                 std::shared_ptr<engine::Mesh> mesh, glm::vec3 position,
                                 bool castShadows) {
  engine::SceneObject& o = parent.CreateChild(name);
  o.GetTransform().localPosition = position;
  auto& r = o.AddComponent<engine::MeshRenderer>();
  r.sharedMesh = std::move(mesh);
  r.SetMaterial(MazeModels::Of(parent.GetApp()).painted);
  r.castShadows = castShadows;
  return o;
}

// Creates only the collider, without a renderer. A wall fills its unit cell, while a crate leaves
// 0.04 free on each side.
engine::SceneObject& MakeBlock(engine::SceneObject& parent, bool wall) {
  engine::SceneObject& o = parent.CreateChild(wall ? "Wall" : "Crate");
  auto& box = o.AddComponent<engine::BoxCollider>();
  box.size = wall ? glm::vec3(1) : glm::vec3(0.92f, 1, 0.92f);
  box.layer = Layers::kBlocks;
  return o;
}

BombDummyBase& MakeBombDummy(engine::SceneObject& parent, bool remote) {
  const MazeModels& models = MazeModels::Of(parent.GetApp());
  engine::SceneObject& o = parent.CreateChild(remote ? "RemoteBombDummy" : "BombDummy");
  BombDummyBase* dummy = nullptr;
  if (remote)
    dummy = &o.AddComponent<RemoteBombDummy>();
  else
    dummy = &o.AddComponent<BombDummy>();
  auto& sphere = o.AddComponent<engine::SphereCollider>();
  sphere.radius = 0.42f;
  // A trigger doesn't block characters; touching it raises the controller's trigger callbacks,
  // which is how a kick begins.
  sphere.isTrigger = true;
  sphere.layer = Layers::kBombs;
  // Must equal the tag the player controller compares with, or bombs can't be kicked.
  sphere.tag = "TypeB";
  dummy->_bombCollider = &sphere;
  engine::SceneObject& model = o.CreateChild("Model");
  dummy->modelParent = &model.GetTransform();
  // Lowered by 0.14, the ball with its radius of 0.36 rests at -0.5, the bottom of the cell.
  PaintedPart(model, "Body", remote ? models.remoteBomb : models.bomb, {0, -0.14f, 0});
  if (!remote) {
    engine::SceneObject& fuseHolder = model.CreateChild("FuseHolder");
    // The cap's top is at 0.36 + 0.05 - 0.14 = 0.27, so the fuse starts just inside it. Scaling
    // the holder shortens the fuse towards this point.
    fuseHolder.GetTransform().localPosition = {0, 0.26f, 0};
    PaintedPart(fuseHolder, "Fuse", models.fuse, {0, 0, 0}, false).GetTransform().localScale = {
        1, 0.28f, 1};
    auto& fuse = o.AddComponent<BombFuseAnim>();
    fuse.fuseHolder = &fuseHolder.GetTransform();
    // The cast holds because this branch runs only when a BombDummy was added above.
    static_cast<BombDummy*>(dummy)->fuseAnim = &fuse;
  }
  // A glow on the floor under the bomb.
  engine::SceneObject& light = o.CreateChild("Light");
  auto& glow = light.AddComponent<engine::ParticleSystem>();
  glow.renderMode = engine::ParticleRenderMode::Horizontal;
  glow.shape = engine::ParticleShape::Point;
  glow.maxParticles = 4;
  glow.loop = true;
  glow.duration = 0.5f;
  // Four a second, each living 0.6 s, gives two or three overlapping particles, so the glow looks
  // steady and stays under the limit of 4.
  glow.rateOverTime = 4;
  glow.speedMin = glow.speedMax = 0;
  glow.lifetimeMin = glow.lifetimeMax = 0.6f;
  glow.sizeMin = glow.sizeMax = 1.0f;
  glow.endSize = 1.2f;
  glow.startColor = remote ? Rgb(255, 80, 80, 110) : Rgb(255, 200, 90, 110);
  glow.endColor = remote ? Rgb(255, 80, 80, 0) : Rgb(255, 200, 90, 0);
  glow.additive = true;
  glow.playOnAwake = true;
  dummy->bombLightParticleParent = &light.GetTransform();
  dummy->yPos = -0.47f;
  // The power label, turned to the camera (which looks along +z from above).
  engine::SceneObject& label = o.CreateChild("PowerLabel");
  label.GetTransform().localPosition = {0.32f, 0.42f, -0.2f};
  label.GetTransform().localRotation = Euler(55, 0, 0);
  // Brings the canvas down to world size: 60 units become 0.36.
  label.GetTransform().localScale = glm::vec3(0.006f);
  auto& canvas = label.AddComponent<engine::ui::Canvas>();
  canvas.renderMode = engine::ui::RenderMode::WorldSpace;
  label.AddComponent<engine::ui::RectTransform>().sizeDelta = {60, 60};
  engine::SceneObject& textObject = label.CreateChild("Text");
  textObject.AddComponent<engine::ui::RectTransform>().sizeDelta = {60, 60};
  auto& text = textObject.AddComponent<engine::ui::Text>();
  text.fontSize = 48;
  text.bold = true;
  text.alignment = engine::ui::TextAnchor::MiddleCenter;
  text.color = {1, 0.95f, 0.6f, 1};
  text.raycastTarget = false;
  dummy->bombPowerText = &text;
  return *dummy;
}

PowerUp& MakeChest(engine::SceneObject& parent) {
  const MazeModels& models = MazeModels::Of(parent.GetApp());
  engine::SceneObject& o = parent.CreateChild("PowerUp");
  auto& chest = o.AddComponent<PowerUp>();
  auto& box = o.AddComponent<engine::BoxCollider>();
  box.size = {0.9f, 1, 0.9f};
  // The collider spans 0 to 1 above the object's origin, which matches the chest model standing on
  // y 0.
  box.center = {0, 0.5f, 0};
  box.layer = Layers::kChests;
  box.tag = PowerUp::kTag;
  chest.powerUpCollider = &box;
  // Only the chest hangs under this node; the power-up visuals are its siblings, so turning it
  // doesn't turn them.
  engine::SceneObject& turn = o.CreateChild("Turn");
  chest.powerUpChestVisualRotationParent = &turn.GetTransform();
  engine::SceneObject& lidded = turn.CreateChild("Chest");
  PaintedPart(lidded, "Model", models.chest, {0, 0, 0});
  chest.chest = &lidded;
  for (int t = 0; t < kPowerUpTypeCount; ++t) {
    // The outer object is the one switched on and off, and its child carries the lift and the
    // scale. All start hidden, and the index is the power-up type's value.
    engine::SceneObject& v = o.CreateChild("PowerUpVisual" + std::to_string(t));
    engine::SceneObject& model = PaintedPart(v, "Model", models.powerUps[t], {0, 0.55f, 0});
    model.GetTransform().localScale = glm::vec3(0.8f);
    v.SetActive(false);
    chest.powerUpVisuals[static_cast<size_t>(t)] = &v;
  }
  return chest;
}

}  // namespace game::Vadiduriz
