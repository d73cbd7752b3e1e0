/*
 * Builds the platformer's scene objects in code and registers them as network templates.
 * Registration turns the loaded level library into one template per level, each with a closure
 * that holds its definition, then adds the character and the controller. The controller's closure
 * carries the theme list and the character's prefab id into the game logic, which is how the logic
 * learns what it can spawn. Objects made by one builder are linked by plain pointers and belong to
 * the scene object they were added to, so they have to be created before the links are set.
 */
#include "games/trap_platformer/platformer_templates.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "core/app/character_looks.h"
#include "core/room/in_game_user_data_container.h"
#include "core/room/lobby_info.h"
#include "core/room/room_templates.h"
#include "engine/app.h"
#include "engine/assets.h"
#include "engine/log.h"
#include "engine/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/renderers.h"
#include "engine/render/texture.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/world/character_animator.h"
#include "engine/world/character_controller.h"
#include "engine/world/humanoid.h"
#include "engine/world/ragdoll.h"
#include "games/trap_platformer/camera_controller.h"
#include "games/trap_platformer/character_shadow.h"
#include "games/trap_platformer/dead_fx_manager.h"
#include "games/trap_platformer/debug_overlay.h"
#include "games/trap_platformer/game_logic.h"
#include "games/trap_platformer/gc_zivu_zazarave.h"
#include "games/trap_platformer/input_recorder.h"
#include "games/trap_platformer/level_builder.h"
#include "games/trap_platformer/level_loader.h"
#include "games/trap_platformer/platformer_hud.h"
#include "games/trap_platformer/platformer_layers.h"
#include "games/trap_platformer/player_controller.h"
#include "games/trap_platformer/ragdoll_controller.h"
#include "net/network_config.h"
#include "net/network_transform.h"

namespace game::ZivuZazarave {

namespace {

// The jump of our character: with the world's gravity times four, a speed of 12 lifts it about
// its own height (1.8 m) and carries it 3 m at a run.
constexpr float kCharacterJumpSpeed = 12;

// The levels as loaded and the themes derived from them, in the same order: themes[t].levels[i]
// holds the prefab id and the definition for library.themes[t].levels[i]. Code that reorders or
// filters one list has to do the same to the other.
struct Content {
  LevelLibrary library;
  std::vector<ThemeData> themes;
};

// A soft dark disc, the shadow of a character.
std::shared_ptr<engine::Sprite> ShadowSprite(engine::App& app) {
  // Being local to the function, this type gives the sprite its own slot in the app's state. The
  // texture is drawn on the first call and then shared by the ground and wall shadows of the
  // characters.
  struct Cache {
    std::shared_ptr<engine::Sprite> sprite;
  };
  auto& cache = app.State<Cache>();
  if (cache.sprite) return cache.sprite;
  const int n = 64;
  auto tex = std::make_shared<engine::Texture>(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Samples pixel centres on a range of -1 to 1: x = 0 gives -0.984 and x = 63 gives 0.984.
      // Without the half pixel the disc would sit off centre.
      const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
      const float d = std::sqrt(dx * dx + dy * dy);
      // Opaque out to a distance of 0.6, then fading to nothing at 1: at 0.8 the alpha is 0.5. The
      // corners lie beyond 1 and would go negative, so the clamp has to come before the cast to a
      // byte.
      const float a = std::clamp((1 - d) * 2.5f, 0.0f, 1.0f);
      uint8_t* p = &tex->Data()[static_cast<size_t>(y * n + x) * 4];
      p[0] = p[1] = p[2] = 10;
      p[3] = static_cast<uint8_t>(a * 255);
    }
  tex->MarkDirty();
  cache.sprite = engine::Sprite::FromTexture(tex);
  // 64 pixels per unit make the disc one unit wide, so the scale of an object that shows it is its
  // size in world units.
  cache.sprite->pixelsPerUnit = static_cast<float>(n);
  return cache.sprite;
}

// The root carries the collision and the networked state, and the looks hang below it. The player
// controller is added first but only gets its pointers as the parts come into being.
void BuildCharacter(engine::SceneObject& o) {
  engine::App& app = o.GetApp();
  auto& pc = o.AddComponent<PlayerController>();
  auto& transform = o.AddComponent<net::NetworkTransform>();
  o.AddComponent<InputRecorder>();
  auto& kcc = o.AddComponent<engine::CharacterController>();
  kcc.radius = 0.35f;
  kcc.height = 1.8f;
  kcc.layer = kPlayerLayer;
  kcc.tag = PlayerController::kPlayerTag;
  kcc.collisionMask = kGroundMask;
  // The capsule was made with the default layer when the controller woke: until its first move
  // another character would take it for ground and be pushed off a shared spawn point.
  if (auto* capsule = o.GetComponent<engine::CapsuleCollider>()) {
    capsule->layer = kPlayerLayer;
    capsule->tag = PlayerController::kPlayerTag;
  }
  // SimulateTick adds the ground's horizontal velocity to the move. With this on as well, a moving
  // platform would be counted twice.
  kcc.inheritGroundVelocity = false;
  // Boxes are pushed by their own trigger.
  kcc.pushPower = 0;
  pc.character = &kcc;
  pc.networkTransform = &transform;
  // Used by the controller's downward rays for ground velocity and model tilt. It equals the
  // collision mask, so the rays and the movement agree on what ground is.
  pc.groundLayerMask = kGroundMask;
  // Replaces the controller's default of 5. Under a world gravity of 9.81, for example, the
  // fourfold value is 39.24 and the rise 12 * 12 / (2 * 39.24), about 1.83 m; a speed of 5 would
  // reach 0.32 m.
  pc.jumpForce = kCharacterJumpSpeed;

  // Three transforms keep three writers apart: the simulation moves the root, the network
  // transform interpolates Visual, and the player controller tilts and hides Model.
  engine::SceneObject& visual = o.CreateChild("Visual");
  transform.interpolationTarget = &visual.GetTransform();
  engine::SceneObject& model = visual.CreateChild("Model");
  pc.modelTransform = &model.GetTransform();
  CharacterModelConfig& rig = CreateCharacterRig(model);
  pc.characterModelConfig = &rig;
  auto* skeleton = rig.GetObject().GetComponent<engine::HumanoidSkeleton>();
  auto& animator = rig.GetObject().AddComponent<engine::CharacterAnimator>();
  animator.skeleton = skeleton;
  // The list follows the numbers of PlayerState, because FrameView writes the state itself into
  // animationIndex. Dead (3) maps to Idle, which is not seen since the model is hidden on death. A
  // new state needs an entry here at its own index.
  animator.UseIntegerStates("animationIndex",
                            {engine::AnimationClip::Idle, engine::AnimationClip::Run,
                             engine::AnimationClip::Fall, engine::AnimationClip::Idle});
  pc.playerAnimator = &animator;
  engine::Ragdoll* ragdoll = nullptr;
  // A rig without a skeleton gets no ragdoll. The RagdollController is added all the same, with a
  // null ragdoll.
  if (skeleton) {
    ragdoll = &engine::Ragdoll::Build(*skeleton, kRagdollLayer, 7);
    ragdoll->animator = &animator;
  }
  auto& ragdollController = rig.GetObject().AddComponent<RagdollController>();
  ragdollController.ragdoll = ragdoll;
  ragdollController.animator = &animator;
  pc.ragdollController = &ragdollController;
  auto& steps = rig.GetObject().AddComponent<CharStepSoundByAnim>();
  steps.pc = &pc;
  // The handler holds a reference to the step sound component. Both sit on the rig's object, so
  // that component must not be removed while the animator stays.
  animator.onClipEvent.Add([&steps](const std::string& e) {
    if (e == "Step") steps.PlayStepSound();
    if (e == "Jump") steps.PlayJumpSound();
  });

  // Shadows, placed in the world every frame.
  engine::SceneObject& shadows = o.CreateChild("Shadows");
  auto& shadow = shadows.AddComponent<CharacterShadow>();
  shadow.character = &o.GetTransform();
  shadow.groundMask = kGroundMask;
  // A quarter turn about x lays the upright sprite flat on the ground.
  shadow.groundShadowRotationEuler = {90, 0, 0};
  engine::SceneObject& ground = shadows.CreateChild("GroundShadow");
  auto& groundSprite = ground.AddComponent<engine::SpriteRenderer>();
  groundSprite.sprite = ShadowSprite(app);
  groundSprite.color = {1, 1, 1, 0.9f};
  shadow.groundShadow = &ground;
  shadow.groundShadowSprite = &groundSprite;
  engine::SceneObject& wall = shadows.CreateChild("WallShadow");
  auto& wallSprite = wall.AddComponent<engine::SpriteRenderer>();
  wallSprite.sprite = ShadowSprite(app);
  wallSprite.color = {1, 1, 1, 0.35f};
  wall.GetTransform().localScale = {0.9f, 1.9f, 1};
  shadow.wallShadow = &wall;
  // Hidden until OnPlayerCharSpawned shows them; death and finish hide them again.
  shadow.SetShadowActive(false);
  pc.characterShadow = &shadow;
}

// Makes a child that emits all its particles at time zero. Speeds spread from half to full, so 6
// gives 3 to 6, and the end colour differs from the start only in its alpha, so particles fade
// without changing hue. The child owns the returned system.
engine::ParticleSystem& Burst(engine::SceneObject& parent, const char* name, glm::vec4 color,
                              int count, float speed) {
  auto& p = parent.CreateChild(name).AddComponent<engine::ParticleSystem>();
  p.maxParticles = count + 8;
  p.bursts = {{0, count}};
  p.speedMin = speed * 0.5f;
  p.speedMax = speed;
  p.sizeMin = 0.18f;
  p.sizeMax = 0.42f;
  p.lifetimeMin = 0.5f;
  p.lifetimeMax = 0.9f;
  p.drag = 1.5f;
  p.gravityModifier = 0.6f;
  p.startColor = color;
  p.endColor = {color.r, color.g, color.b, 0};
  return p;
}

void BuildController(engine::SceneObject& o, std::shared_ptr<Content> content,
                     net::NetworkPrefabId playerTemplate) {
  engine::App& app = o.GetApp();
  SetUpPlatformerLayers(app);
  auto& gc = o.AddComponent<GC_ZivuZazarave>();
  auto& logic = o.AddComponent<GameLogic>();
  gc.gameLogic = &logic;
  gc.themes = content->themes;
  gc.gameRenderSettingsData.shadowDistance = 60;
  gc.gameRenderSettingsData.fogSettings.enableFog = false;
  logic.gameController = &gc;
  logic.playerControllerTemplate = playerTemplate;
  // Each call makes a new child under the given parent, which owns the returned container.
  logic.recordTemplate = [](engine::SceneObject& parent) -> InGameUserDataContainer& {
    return parent.CreateChild("InGameUserData").AddComponent<InGameUserDataContainer>();
  };

  // Light and camera. The camera looks along +z at the level; the rig's root shakes.
  engine::SceneObject& sun = o.CreateChild("Sun");
  // Turns +z to about (0.30, -0.62, 0.73): downwards, a little to the right and away from the
  // camera.
  sun.GetTransform().localRotation = glm::quat(glm::radians(glm::vec3(38, 22, 0)));
  auto& light = sun.AddComponent<engine::Light>();
  light.intensity = 1.05f;
  light.shadowStrength = 0.55f;
  engine::SceneObject& rig = o.CreateChild("CameraRig");
  engine::SceneObject& cameraObject = rig.CreateChild("Camera");
  // Characters are held on z = 0, so the play plane starts 30 units ahead of the camera, between
  // the clip planes at 0.5 and 200.
  cameraObject.GetTransform().localPosition = {0, 0, -30};
  auto& camera = cameraObject.AddComponent<engine::Camera>();
  camera.isMainCamera = true;
  camera.fieldOfView = 32;
  camera.nearClipPlane = 0.5f;
  camera.farClipPlane = 200;
  // Theme 0 is shown until the first level spawns and the handler below picks the right palette.
  camera.backgroundColor = PaletteOf(0).background;
  auto& cameraController = rig.AddComponent<CameraController>();
  cameraController.gameLogic = &logic;
  cameraController.mainCamera = &camera;
  // Below the row of player pictures, above the touch controls.
  cameraController.targetViewportRect = {0.06f, 0.21f, 0.88f, 0.55f};
  // The theme comes from the lobby, not from the level passed in; without a lobby the old colour
  // stays. The camera is captured by reference and lives under the same object as the logic.
  logic.OnLevelSpawned.Add([&camera](LevelData*) {
    // The sky of the level's theme.
    if (LobbyInfo* lobby = LobbyInfo::I())
      camera.backgroundColor = PaletteOf(lobby->currentSelectedThemeIndex).background;
  });

  engine::SceneObject& fx = o.CreateChild("DeadFX");
  auto& dead = fx.AddComponent<DeadFXManager>();
  dead.deadParticle = &Burst(fx, "DeadParticle", {1, 0.35f, 0.3f, 1}, 36, 6);
  dead.splashParticle = &Burst(fx, "Splash", {1, 1, 1, 0.8f}, 18, 3);
  dead.camController = &cameraController;
  logic.deadFXManager = &dead;

  PlatformerHud hud = CreatePlatformerHud(o, gc, camera);
  gc.uiController = hud.pages;
  gc.inGameUI = hud.inGame;
  o.CreateChild("DebugOverlay").AddComponent<DebugOverlay>().gameLogic = &logic;
}

Content& ContentOf(engine::App& app) {
  return app.State<Content>();
}

}  // namespace

// Theme 1, level 11 gives ZivuZazarave_Level_1_11; the separator keeps it apart from theme 11,
// level 1. The prefab id is derived from this string, so peers have to build it the same way.
std::string LevelTemplateName(int themeIndex, int levelIndex) {
  return "ZivuZazarave_Level_" + std::to_string(themeIndex) + "_" + std::to_string(levelIndex);
}

const LevelLibrary& RegisteredLevels(engine::App& app) {
  return ContentOf(app).library;
}

void RegisterTrapPlatformer(engine::App& app) {
  RegisterTrapPlatformer(app, LoadLevelLibrary(engine::AssetPath(kGameKey)));
}

// Errors are only logged. The levels the library does hold are registered, and even an empty
// library still gets the character and controller templates.
void RegisterTrapPlatformer(engine::App& app, LevelLibrary levels) {
  auto content = std::make_shared<Content>();
  content->library = std::move(levels);
  for (const std::string& error : content->library.errors)
    engine::LogError("[ZivuZazarave] " + error);
  net::NetworkConfig& config = net::NetworkConfig::Of(app);
  for (size_t t = 0; t < content->library.themes.size(); ++t) {
    ThemeData theme;
    for (size_t i = 0; i < content->library.themes[t].levels.size(); ++i) {
      // A shared copy of its own, so the builder closure does not depend on the library staying
      // alive or unchanged.
      auto level = std::make_shared<const LevelDefinition>(content->library.themes[t].levels[i]);
      const std::string name = LevelTemplateName(static_cast<int>(t), static_cast<int>(i));
      const net::NetworkPrefabId id = TemplateIdOfName(name);
      const int themeIndex = static_cast<int>(t);
      config.RegisterTemplate(id, name, [level, themeIndex](engine::SceneObject& o) {
        BuildLevel(o, level, themeIndex);
      });
      theme.levels.push_back({id, level});
    }
    content->themes.push_back(std::move(theme));
  }
  // Has to follow the loop, since a copy taken earlier would lack the themes. Registering again
  // replaces what RegisteredLevels refers to, while closures made before keep their own content.
  ContentOf(app) = *content;
  const net::NetworkPrefabId playerTemplate = TemplateIdOfName(kPlayerTemplate);
  config.RegisterTemplate(playerTemplate, kPlayerTemplate, BuildCharacter);
  RegisterGameControllerNetworkTemplate(app, kGameKey, kControllerTemplate,
                                        [content, playerTemplate](engine::SceneObject& o) {
                                          BuildController(o, content, playerTemplate);
                                        });
}

}  // namespace game::ZivuZazarave
