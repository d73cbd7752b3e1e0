/*
 * Registers the network templates of the bomb maze (controller, seat, fused bomb and remote bomb)
 * and puts the controller's object together in code. The logic, the level controller and the chest
 * spawner share that object and are linked by plain pointers; ground, sun, camera rig, tile marker
 * and HUD are added around them. Networked things are handed to the logic as template ids, while
 * levels, bomb dummies, chests and user records are handed over as factories that build a child
 * under a given parent. Ids come from the same names on both sides, which is what ties a spawn to
 * its registration.
 */
#include "games/bomb_maze/bomb_maze_templates.h"

#include <glm/gtc/quaternion.hpp>

#include "core/room/in_game_user_data_container.h"
#include "core/room/room_templates.h"
#include "engine/app.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/renderers.h"
#include "engine/scene_object.h"
#include "engine/world/camera_rig.h"
#include "games/bomb_maze/bomb.h"
#include "games/bomb_maze/bomb_dummy.h"
#include "games/bomb_maze/effects.h"
#include "games/bomb_maze/game_logic.h"
#include "games/bomb_maze/gc_vadiduriz.h"
#include "games/bomb_maze/level_data.h"
#include "games/bomb_maze/maze_character.h"
#include "games/bomb_maze/maze_hud.h"
#include "games/bomb_maze/maze_models.h"
#include "games/bomb_maze/power_up_spawner.h"
#include "games/bomb_maze/static_follow_camera.h"
#include "games/bomb_maze/vadiduriz_level.h"
#include "net/network_config.h"

namespace game::Vadiduriz {

namespace {

// The camera looks down the rig's forward from above and behind the followed character.
constexpr glm::vec3 kCameraOffset{0, 13.5f, -7.2f};
// Pitch and offset belong together: from 13.5 up, a 62 degree pitch meets the rig's level 13.5 /
// tan(62) = 7.2 ahead, which cancels the -7.2 offset and centres the view on the rig's origin.
// Changing one alone moves the followed character off centre.
constexpr float kCameraPitch = 62;
constexpr float kCameraFov = 52;

// The three components are created before any wiring, because they point at each other and the
// factories below capture them.
void BuildController(engine::SceneObject& o, const LevelCatalogue& levels) {
  auto& gc = o.AddComponent<GC_Vadiduriz>();
  auto& logic = o.AddComponent<GameLogic>();
  auto& spawner = o.AddComponent<PowerUpSpawner>();
  gc.gameLogic = &logic;
  logic.GameController = &gc;
  logic.powerUpSpawner = &spawner;
  // These ids must be derived from the same names as in RegisterBombMazeGame, or a spawn would ask
  // for a template that is not registered.
  logic.playerTemplate = TemplateIdOfName(kPlayerTemplate);
  logic.bombTemplate = TemplateIdOfName(kBombTemplate);
  logic.remoteBombTemplate = TemplateIdOfName(kRemoteBombTemplate);
  logic.levels = {levels.small, levels.large};
  // Captures the spawner and the logic by reference, which holds because both sit on the object
  // whose logic stores this callback. The locals of this function must not be captured that way,
  // as the call comes later.
  logic.levelTemplate = [&spawner, &logic](engine::SceneObject& parent,
                                           const LevelData& data) -> VadidurizLevel& {
    VadidurizLevel& level = VadidurizLevel::Build(parent, data);
    // The terrain manager exists only once a level is built, so the spawner gets it here and is
    // pointed at the new one with each build.
    spawner.terrainManager = level.terrainManager;
    spawner.gameLogic = &logic;
    return level;
  };
  // Both bomb factories share one builder, and the flag selects the remote look. The dummies are
  // plain scene objects, separate from the networked bombs registered below.
  logic.bombDummyTemplate = [](engine::SceneObject& parent) -> BombDummyBase& {
    return MakeBombDummy(parent, false);
  };
  logic.remoteBombDummyTemplate = [](engine::SceneObject& parent) -> BombDummyBase& {
    return MakeBombDummy(parent, true);
  };
  logic.recordTemplate = [](engine::SceneObject& parent) -> InGameUserDataContainer& {
    return parent.CreateChild("InGameUserData").AddComponent<InGameUserDataContainer>();
  };
  spawner.chestTemplate = [](engine::SceneObject& parent) -> PowerUp& { return MakeChest(parent); };
  spawner.gameLogic = &logic;

  // The world's layers: characters pass through each other; ragdolls and loose bombs fall
  // through characters.
  auto& physics = engine::PhysicsWorld::Of(o.GetApp());
  // Pairs not named here are left as they are. Characters against bombs is one of them, and a
  // dummy's collider relies on it to block the way once its placer has stepped off.
  physics.IgnoreLayerCollision(Layers::kCharacters, Layers::kCharacters);
  physics.IgnoreLayerCollision(Layers::kRagdolls, Layers::kCharacters);
  physics.IgnoreLayerCollision(Layers::kDebris, Layers::kCharacters);
  physics.IgnoreLayerCollision(Layers::kRagdolls, Layers::kBombs);

  // The ground the characters walk on.
  engine::SceneObject& ground = o.CreateChild("GroundCollider");
  // The box is 1 high and centred half a unit below the floor height, so its top face lies exactly
  // at kFloorY. Change the size and this offset together.
  ground.GetTransform().localPosition = {0, GC_Vadiduriz::kFloorY - 0.5f, 0};
  ground.AddComponent<engine::BoxCollider>().size = {80, 1, 80};

  engine::SceneObject& sun = o.CreateChild("Sun");
  // The right-hand turn applies first: the light tips down 58 degrees, then swings 35 degrees
  // about the vertical.
  sun.GetTransform().localRotation = glm::angleAxis(glm::radians(35.0f), glm::vec3(0, 1, 0)) *
                                     glm::angleAxis(glm::radians(58.0f), glm::vec3(1, 0, 0));
  auto& light = sun.AddComponent<engine::Light>();
  light.intensity = 1.05f;
  light.shadowStrength = 0.75f;
  light.shadows = engine::LightShadows::Hard;

  engine::SceneObject& rig = o.CreateChild("CameraRig");
  auto& follow = rig.AddComponent<StaticFollowCamera>();
  engine::SceneObject& cameraObject = rig.CreateChild("Camera");
  // Offset and pitch are local to the rig, so the view keeps its angle and distance wherever the
  // rig goes.
  cameraObject.GetTransform().localPosition = kCameraOffset;
  cameraObject.GetTransform().localRotation =
      glm::angleAxis(glm::radians(kCameraPitch), glm::vec3(1, 0, 0));
  auto& camera = cameraObject.AddComponent<engine::Camera>();
  camera.isMainCamera = true;
  camera.fieldOfView = kCameraFov;
  camera.nearClipPlane = 0.5f;
  camera.farClipPlane = 60;
  // Clearing to the fog colour lets the empty background blend with fogged geometry.
  camera.backgroundColor = gc.fogColor;
  follow.Cam = &camera;
  logic.FollowCamera = &follow;
  // The shake sits on the camera's own object, while the follow component sits on the rig above
  // it.
  auto& shake = cameraObject.AddComponent<engine::CameraShake>();
  auto& shaker = cameraObject.AddComponent<CameraShaker>();
  shaker.cameraShake = &shake;
  shaker.gameLogic = &logic;

  // The marker under the local player's cell.
  engine::SceneObject& marker = PaintedPart(
      o, "CurrentTileIndicator", MazeModels::Of(o.GetApp()).tileMarker, {0, -100, 0}, false);
  // The marker is made at y -100, out of sight until it is moved under a cell, and trades its
  // painted material for the glowing one.
  if (auto* r = marker.GetComponent<engine::MeshRenderer>())
    r->SetMaterial(MazeModels::Of(o.GetApp()).glow);
  logic.currentTileIndicator = &marker;

  // Comes last, since the HUD is given the logic and the follow camera made above.
  BuildMazeHud(o, logic, follow);
}

}  // namespace

void RegisterBombMazeGame(engine::App& app) {
  const LevelCatalogue& levels = Levels(app);
  RegisterGameControllerNetworkTemplate(
      app, "bomb_maze", kControllerTemplate,
      [&levels](engine::SceneObject& o) { BuildController(o, levels); });
  auto& config = net::NetworkConfig::Of(app);
  config.RegisterTemplate(TemplateIdOfName(kPlayerTemplate), kPlayerTemplate,
                          [](engine::SceneObject& o) { BuildSeat(o); });
  // A networked bomb carries just its behaviour and no model; what players see is the dummy.
  config.RegisterTemplate(TemplateIdOfName(kBombTemplate), kBombTemplate,
                          [](engine::SceneObject& o) { o.AddComponent<Bomb>(); });
  config.RegisterTemplate(TemplateIdOfName(kRemoteBombTemplate), kRemoteBombTemplate,
                          [](engine::SceneObject& o) { o.AddComponent<RemoteBomb>(); });
}

}  // namespace game::Vadiduriz
