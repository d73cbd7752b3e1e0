/*
 * Assembles one maze level as a tree of scene objects under a new root, connecting its components
 * by plain pointers. The grid comes first, because the block renderer, floor, shadow, edge motes
 * and spawn points all take their size, position or cell data from it. The effect pools are built
 * next and handed back to both the grid and the level component. The small helpers above the
 * builder create and tune particle systems, and two of them also serve the pool later as factories
 * for further effects.
 */
#include "games/bomb_maze/vadiduriz_level.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/particle_system.h"
#include "engine/render/mesh.h"
#include "engine/render/render_material.h"
#include "engine/render/renderers.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "games/bomb_maze/effects.h"
#include "games/bomb_maze/gc_vadiduriz.h"
#include "games/bomb_maze/level_data.h"
#include "games/bomb_maze/maze_models.h"
#include "games/bomb_maze/terrain_texture_manager.h"
#include "games/bomb_maze/terrain_visuals.h"

namespace game::Vadiduriz {

namespace {

constexpr float kFloorY = GC_Vadiduriz::kFloorY;
constexpr int kBaseBursts = 6;
constexpr int kBaseTrails = 16;

// Gives the system a child object of its own, so several can sit under one parent with separate
// names and transforms.
engine::ParticleSystem& Particles(engine::SceneObject& parent, const char* name) {
  engine::SceneObject& o = parent.CreateChild(name);
  return o.AddComponent<engine::ParticleSystem>();
}

// The effect component refers only to the fire system, which shares its object; the smoke hangs
// below as a child. Both caps exceed their burst (48 over 40, 16 over 12), so a single burst is
// emitted whole.
ExplosionParticle* MakeBurst(engine::SceneObject& parent) {
  engine::SceneObject& o = parent.CreateChild("ExplosionParticle");
  auto& effect = o.AddComponent<ExplosionParticle>();
  engine::ParticleSystem& fire = o.AddComponent<engine::ParticleSystem>();
  fire.maxParticles = 48;
  fire.bursts = {{0, 40}};
  fire.duration = 1;
  fire.shape = engine::ParticleShape::Hemisphere;
  fire.shapeRadius = 0.3f;
  fire.speedMin = 1.5f;
  fire.speedMax = 4.5f;
  fire.drag = 3;
  fire.gravityModifier = -0.2f;
  fire.sizeMin = 0.5f;
  fire.sizeMax = 1.0f;
  fire.endSize = 0.2f;
  fire.lifetimeMin = 0.4f;
  fire.lifetimeMax = 0.8f;
  fire.startColor = {1, 0.9f, 0.4f, 1};
  fire.endColor = {0.9f, 0.25f, 0.05f, 0};
  fire.additive = true;
  engine::ParticleSystem& smoke = Particles(o, "Smoke");
  smoke.maxParticles = 16;
  smoke.bursts = {{0.05f, 12}};
  smoke.shape = engine::ParticleShape::Hemisphere;
  smoke.shapeRadius = 0.4f;
  smoke.speedMin = 0.5f;
  smoke.speedMax = 1.5f;
  smoke.drag = 1.5f;
  smoke.gravityModifier = -0.1f;
  smoke.sizeMin = 0.6f;
  smoke.sizeMax = 1.1f;
  smoke.endSize = 1.8f;
  smoke.lifetimeMin = 0.7f;
  smoke.lifetimeMax = 1.2f;
  smoke.startColor = {0.35f, 0.33f, 0.32f, 0.7f};
  smoke.endColor = {0.5f, 0.5f, 0.5f, 0};
  effect.explosionParticleSystem = &fire;
  return &effect;
}

// Emits over time and over distance, so a moving trail stays dense along its path and a resting
// one still burns. With the longest life of 0.6 s, the 20 per second keep at most 12 particles
// alive; the other 52 of the cap cover about 8.7 units per second of travel at 10 per unit.
ExplosionTrailEffect* MakeTrail(engine::SceneObject& parent) {
  engine::SceneObject& o = parent.CreateChild("ExplosionTrail");
  auto& trail = o.AddComponent<ExplosionTrailEffect>();
  engine::ParticleSystem& fire = o.AddComponent<engine::ParticleSystem>();
  fire.maxParticles = 64;
  fire.loop = true;
  fire.rateOverDistance = 10;
  fire.rateOverTime = 20;
  fire.shape = engine::ParticleShape::Sphere;
  fire.shapeRadius = 0.15f;
  fire.speedMin = 0.2f;
  fire.speedMax = 0.8f;
  fire.sizeMin = 0.55f;
  fire.sizeMax = 0.85f;
  fire.endSize = 0.3f;
  fire.lifetimeMin = 0.35f;
  fire.lifetimeMax = 0.6f;
  fire.gravityModifier = -0.1f;
  fire.startColor = {1, 0.75f, 0.25f, 0.95f};
  fire.endColor = {0.8f, 0.2f, 0.05f, 0};
  fire.additive = true;
  trail.trailParticle = &fire;
  return &trail;
}

}  // namespace

// Each call adds another root and leaves earlier levels in place. The returned component belongs
// to that root, and so do the objects its pointers refer to, so none of them may be used after the
// root is gone.
VadidurizLevel& VadidurizLevel::Build(engine::SceneObject& parent, const LevelData& data) {
  const MazeModels& models = MazeModels::Of(parent.GetApp());
  engine::SceneObject& root = parent.CreateChild("Level " + data.name);
  auto& level = root.AddComponent<VadidurizLevel>();

  // The grid's low corner sits at (-12.5, -12.5): cell centres fall on whole units.
  engine::SceneObject& gridObject = root.CreateChild("Grid");
  auto& grid = gridObject.AddComponent<TerrainTextureManager>();
  gridObject.GetTransform().localPosition = {-grid.width * 0.5f, 0, -grid.height * 0.5f};
  grid.sourceMap = data.texture;
  grid.objectY = kFloorY + 0.5f;
  engine::SceneObject& blocks = gridObject.CreateChild("Blocks");
  grid.objectsParent = &blocks;
  // The templates are factories: each makes a new block under the parent it is given, a wall for
  // true and a crate for false. They capture nothing, so the grid can call them long after this
  // method has returned.
  grid.wallTemplate = [](engine::SceneObject& p) -> engine::SceneObject& {
    return MakeBlock(p, true);
  };
  grid.crateTemplate = [](engine::SceneObject& p) -> engine::SceneObject& {
    return MakeBlock(p, false);
  };
  level.terrainManager = &grid;

  // Blocks: one instanced draw per kind.
  engine::SceneObject& drawn = root.CreateChild("BlockRenderer");
  auto& blockRenderer = drawn.AddComponent<MazeBlockRenderer>();
  blockRenderer.terrain = &grid;
  // An instanced draw repeats a single mesh, so walls and crates need a renderer each, although
  // they share one material.
  auto& walls = drawn.CreateChild("Walls").AddComponent<engine::InstancedMeshRenderer>();
  walls.sharedMesh = models.wall;
  walls.material = models.painted;
  auto& crates = drawn.CreateChild("Crates").AddComponent<engine::InstancedMeshRenderer>();
  crates.sharedMesh = models.crate;
  crates.material = models.painted;
  blockRenderer.walls = &walls;
  blockRenderer.crates = &crates;

  // The floor spans exactly the grid, with the blocks' soft shadow painted in; grass beyond.
  engine::SceneObject& floor = root.CreateChild("Floor");
  floor.GetTransform().localPosition = {0, kFloorY, 0};
  auto& floorRenderer = floor.AddComponent<engine::MeshRenderer>();
  // The size is read once, here, so the grid's width, height and cell size must be final by now; a
  // later change would not resize this mesh.
  floorRenderer.sharedMesh = engine::Mesh::Plane({static_cast<float>(grid.width) * grid.cellSize,
                                                  static_cast<float>(grid.height) * grid.cellSize});
  floorRenderer.castShadows = false;
  // White leaves the floor picture's own colours untouched; the sand tone comes from the shadow
  // component's floorColor below.
  floorRenderer.SetMaterial(engine::RenderMaterial::Lit(glm::vec4(1), "MazeFloor"));
  engine::SceneObject& ground = root.CreateChild("Ground");
  // Slightly lower than the floor, so the two overlapping planes don't flicker against each other.
  ground.GetTransform().localPosition = {0, kFloorY - 0.02f, 0};
  auto& groundRenderer = ground.AddComponent<engine::MeshRenderer>();
  groundRenderer.sharedMesh = models.floorBorder;
  groundRenderer.castShadows = false;
  groundRenderer.SetMaterial(engine::RenderMaterial::Lit({0.42f, 0.62f, 0.36f, 1}, "Grass"));
  auto& shadow = floor.AddComponent<TerrainAOTextureGenerator_MergedBlockShadow>();
  shadow.terrain = &grid;
  shadow.targetRenderer = &floorRenderer;
  shadow.floorColor = {0.93f, 0.86f, 0.70f, 1};

  // A soft mote at the foot of every block that borders open floor.
  engine::ParticleSystem& motes = Particles(root, "EdgeParticles");
  // Enough for one mote in every cell of a 25 by 25 grid, which is 625.
  motes.maxParticles = 640;
  motes.shape = engine::ParticleShape::Point;
  motes.renderMode = engine::ParticleRenderMode::Horizontal;
  motes.speedMin = motes.speedMax = 0;
  // A life of a million seconds, over eleven days, so the motes don't expire between rebuilds.
  motes.lifetimeMin = motes.lifetimeMax = 1e6f;
  motes.sizeMin = motes.sizeMax = 1.25f;
  motes.endSize = 1;
  motes.rotationMax = 0;
  motes.startColor = motes.endColor = {0.15f, 0.1f, 0.05f, 0.16f};
  auto& edges = root.AddComponent<TerrainEdgeParticles_FullRebuild>();
  edges.terrain = &grid;
  edges.edgeParticle = &motes;
  edges.yOffset = -0.47f;

  // The explosion effects.
  engine::SceneObject& effects = root.CreateChild("Effects");
  auto& pool = effects.AddComponent<ParticlePool>();
  // The factories outlive this method, so they copy a pointer to the effects object instead of
  // referring to a local. The pool is a component of that same object, so the pointer stays valid
  // as long as the pool does.
  engine::SceneObject* spawnParent = &effects;
  pool.sampleExplosionParticle = [spawnParent] { return MakeBurst(*spawnParent); };
  pool.sampleExplosionTrail = [spawnParent] { return MakeTrail(*spawnParent); };
  // The starting stock comes from the same helpers as the factories, so stocked and later effects
  // are alike.
  for (int i = 0; i < kBaseBursts; ++i) pool.AddBase(MakeBurst(effects));
  for (int i = 0; i < kBaseTrails; ++i) pool.AddBase(MakeTrail(effects));
  // The parent system emits nothing itself; it only groups the two kinds of mark created below it.
  engine::ParticleSystem& decal = Particles(effects, "Decals");
  decal.maxParticles = 1;
  decal.emissionEnabled = false;
  // Each play leaves one flat mark. The end colour keeps the red, green and blue and drops only
  // alpha, so a mark fades without changing hue. With 160 marks living 6 s each, about 26 new ones
  // a second fit under the cap. The size varies around the argument: 1.1 gives 0.935 to 1.21.
  auto decalKind = [&](const char* name, glm::vec4 color, float size) -> engine::ParticleSystem& {
    engine::ParticleSystem& d = Particles(decal.GetObject(), name);
    d.maxParticles = 160;
    d.bursts = {{0, 1}};
    d.renderMode = engine::ParticleRenderMode::Horizontal;
    d.shape = engine::ParticleShape::Point;
    d.speedMin = d.speedMax = 0;
    d.lifetimeMin = d.lifetimeMax = 6;
    d.sizeMin = size * 0.85f;
    d.sizeMax = size * 1.1f;
    d.endSize = 1;
    d.startColor = color;
    d.endColor = {color.r, color.g, color.b, 0};
    return d;
  };
  pool.decalParticle = &decal;
  pool.decalAirParticle = &decalKind("Scorch", {0.16f, 0.11f, 0.08f, 0.55f}, 1.1f);
  pool.decalSolidParticle = &decalKind("Dust", {0.55f, 0.5f, 0.45f, 0.45f}, 1.3f);
  // Just above the floor, so the flat marks aren't lost in its surface.
  pool.decalY = kFloorY + 0.02f;
  grid.particlePool = &pool;
  level.explosionParticlePool = &pool;

  auto& breaks = effects.AddComponent<FracturedCubePool>();
  engine::ParticleSystem& pieces = Particles(effects, "CratePieces");
  // At 8 pieces a crate, the cap covers 12 crates breaking at the same time.
  pieces.maxParticles = 96;
  pieces.shape = engine::ParticleShape::Box;
  pieces.boxSize = glm::vec3(0.7f);
  pieces.speedMin = 2;
  pieces.speedMax = 4.5f;
  pieces.gravityModifier = 1.6f;
  pieces.sizeMin = 0.16f;
  pieces.sizeMax = 0.3f;
  pieces.endSize = 0.6f;
  pieces.lifetimeMin = 0.5f;
  pieces.lifetimeMax = 0.8f;
  pieces.startColor = {0.84f, 0.59f, 0.31f, 1};
  pieces.endColor = {0.6f, 0.36f, 0.17f, 0.6f};
  breaks.cubeParticle = &pieces;
  breaks.cubePieces = 8;
  engine::ParticleSystem& sparkle = Particles(effects, "ChestBreak");
  sparkle.maxParticles = 48;
  sparkle.bursts = {{0, 36}};
  sparkle.shape = engine::ParticleShape::Sphere;
  sparkle.shapeRadius = 0.3f;
  sparkle.speedMin = 2;
  sparkle.speedMax = 5;
  sparkle.drag = 2;
  sparkle.sizeMin = 0.15f;
  sparkle.sizeMax = 0.32f;
  sparkle.lifetimeMin = 0.5f;
  sparkle.lifetimeMax = 0.9f;
  sparkle.startColor = {1, 0.9f, 0.4f, 1};
  sparkle.endColor = {1, 0.6f, 0.2f, 0};
  sparkle.additive = true;
  breaks.ChestDestroyEffect = &sparkle;
  grid.fracturedCubePool = &breaks;
  level.fracturedCubePool = &breaks;

  // Spawn points stand on the floor at their cells' centres.
  engine::SceneObject& spawns = root.CreateChild("SpawnPoints");
  // The points keep the order of spawnCells, so index i in playerSpawnPoints is the i-th cell of
  // the data. An empty list leaves the level without spawn points.
  for (const glm::ivec2& c : data.spawnCells) {
    engine::SceneObject& s = spawns.CreateChild("Spawn");
    // Adding half a cell moves from the cell's low corner to its centre: with the corner at -12.5
    // and cells of 1, column 0 lands on -12 and column 12 on 0. The sum reads the grid object's
    // position, so that has to be set first, and it holds because both objects hang under the same
    // root.
    s.GetTransform().localPosition = {gridObject.GetTransform().localPosition.x +
                                          (static_cast<float>(c.x) + 0.5f) * grid.cellSize,
                                      kFloorY,
                                      gridObject.GetTransform().localPosition.z +
                                          (static_cast<float>(c.y) + 0.5f) * grid.cellSize};
    level.playerSpawnPoints.push_back(&s.GetTransform());
  }
  return level;
}

}  // namespace game::Vadiduriz
