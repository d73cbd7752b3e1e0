/*
 * Builds the quiz's 3D scene in code from simple shapes and hands the resulting objects to the
 * components that drive them. BuildQuizStage puts an environment on a new stage object, lets the
 * camera, ground and table builders each store their part in it, and then passes it to the game
 * logic. The stored pointers are plain ones, so they hold as long as the scene objects live. A
 * seat's contents are laid out along its local +Z, so turning the seat about the table's middle
 * carries them all along. Seat characters and trophies are built separately, when a seat or a
 * trophy is made.
 */
#include "games/closest_answer/quiz_stage.h"

#include <memory>
#include <string>

#include "core/app/character_looks.h"
#include "engine/app.h"
#include "engine/particle_system.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh.h"
#include "engine/render/render_material.h"
#include "engine/render/renderers.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/world/character_animator.h"
#include "engine/world/humanoid.h"
#include "engine/world/ragdoll.h"
#include "games/closest_answer/cam_controller.h"
#include "games/closest_answer/environment_manager.h"
#include "games/closest_answer/face_camera.h"
#include "games/closest_answer/game_logic.h"
#include "games/closest_answer/ground_manager.h"
#include "games/closest_answer/player_controller.h"
#include "games/closest_answer/player_world_numpad_handler.h"
#include "games/closest_answer/ragdoll_controller.h"
#include "games/closest_answer/stage_math.h"
#include "games/closest_answer/table_manager.h"
#include "games/closest_answer/table_player_part.h"
#include "games/closest_answer/trophy.h"

namespace game::ClosestAnswer {

namespace {

using L = StageLayout;
// Applied to the character rig and not to the seat, so a height given on the seat, such as the
// trophy hold's, has to be multiplied by it.
constexpr float kCharacterScale = 1.35f;
// Makes a trophy about 1.04 units tall: the cup ends at 0.58 in the model's own units, times 1.8.
constexpr float kTrophyScale = 1.8f;

// The position is the middle of the piece, not its foot: a box 1.05 tall that stands on the floor
// goes at a height of 0.525. The name serves both the child object and its material.
engine::MeshRenderer& Solid(engine::SceneObject& parent, const std::string& name,
                            std::shared_ptr<engine::Mesh> mesh, glm::vec4 color, glm::vec3 position,
                            bool shadows = true) {
  engine::SceneObject& o = parent.CreateChild(name);
  o.GetTransform().localPosition = position;
  auto& renderer = o.AddComponent<engine::MeshRenderer>();
  renderer.sharedMesh = std::move(mesh);
  renderer.castShadows = shadows;
  renderer.SetMaterial(engine::RenderMaterial::Lit(color, name));
  return renderer;
}

// Particles start at 40 to 100 percent of `speed`, so a speed of 4 gives 1.6 to 4. The returned
// system is kept by the caller, which stores it in the component that uses it.
engine::ParticleSystem& Burst(engine::SceneObject& parent, const std::string& name,
                              glm::vec3 position, glm::vec4 color, int count, float speed) {
  engine::SceneObject& o = parent.CreateChild(name);
  o.GetTransform().localPosition = position;
  auto& p = o.AddComponent<engine::ParticleSystem>();
  // Eight more than the burst needs, so the limit doesn't cut it short: 40 pieces of confetti get
  // a limit of 48.
  p.maxParticles = count + 8;
  p.bursts = {{0, count}};
  p.speedMin = speed * 0.4f;
  p.speedMax = speed;
  p.sizeMin = 0.12f;
  p.sizeMax = 0.28f;
  p.lifetimeMin = 0.5f;
  p.lifetimeMax = 1.1f;
  p.gravityModifier = 0.6f;
  p.drag = 1.5f;
  p.shape = engine::ParticleShape::Hemisphere;
  p.startColor = color;
  // The same colour with zero alpha, so the particles fade out without changing hue.
  p.endColor = glm::vec4(glm::vec3(color), 0);
  // A little longer than the longest particle lifetime of 1.1.
  p.duration = 1.2f;
  return p;
}

// A world-space text over a lectern, turned by `yaw` degrees.
engine::ui::Text& LecternText(engine::SceneObject& parent, const std::string& name,
                              glm::vec3 position, float yaw, float pitch) {
  // The canvas and its placement sit on this object and the text on a child that fills it, so
  // callers reach the canvas object as the parent of the returned text.
  engine::SceneObject& o = parent.CreateChild(name);
  auto& canvas = o.AddComponent<engine::ui::Canvas>();
  canvas.renderMode = engine::ui::RenderMode::WorldSpace;
  auto& rect = o.AddComponent<engine::ui::RectTransform>();
  rect.sizeDelta = {360, 130};
  o.GetTransform().localPosition = position;
  // The tilt is applied first and the turn about the upright axis after it, so a tilted label
  // keeps its tilt at any yaw. Swapped, the turn would be about a leaning axis.
  o.GetTransform().localRotation = Yaw(yaw) * glm::quat(glm::radians(glm::vec3(pitch, 0, 0)));
  // Brings canvas units down to world units: 360 by 130 becomes about 3.96 by 1.43.
  o.GetTransform().localScale = glm::vec3(0.011f);
  engine::SceneObject& textObject = o.CreateChild("Text");
  textObject.AddComponent<engine::ui::RectTransform>().FillParent();
  auto& text = textObject.AddComponent<engine::ui::Text>();
  text.fontSize = 76;
  text.bold = true;
  text.alignment = engine::ui::TextAnchor::MiddleCenter;
  text.wrap = false;
  // With wrapping off, a long number is made to fit by a smaller font, between 76 and 30.
  text.autoSize = true;
  text.maxSize = 76;
  text.minSize = 30;
  text.raycastTarget = false;
  return text;
}

void BuildLectern(engine::SceneObject& part, TablePlayerPart& seat) {
  engine::SceneObject& lectern = part.CreateChild("Lectern");
  // Just outside the table: the stand's near face is at 5.04 from the middle, and the rim ends at
  // 4.97.
  lectern.GetTransform().localPosition = {0, 0, L::kLecternRadius};
  Solid(lectern, "Stand", engine::Mesh::Box({0.75f, 1.05f, 0.32f}), {0.20f, 0.22f, 0.36f, 1},
        {0, 0.525f, 0});
  Solid(lectern, "Desk", engine::Mesh::Box({0.95f, 0.08f, 0.5f}), {0.30f, 0.33f, 0.52f, 1},
        {0, 1.08f, 0});
  auto& handler = lectern.AddComponent<PlayerWorldNumpadHandler>();
  handler.idleMaterial = engine::RenderMaterial::Unlit({0.55f, 0.57f, 0.66f, 1}, "BulbIdle");
  handler.submittedMaterial = engine::RenderMaterial::Unlit({1, 0.78f, 0.15f, 1}, "BulbSubmitted");
  handler.loseMaterial = engine::RenderMaterial::Unlit({0.95f, 0.2f, 0.2f, 1}, "BulbLose");
  handler.winMaterial = engine::RenderMaterial::Unlit({0.2f, 0.95f, 0.5f, 1}, "BulbWin");
  // A radius of 0.17 at height 1.3 puts the bulb's lowest point at 1.13, just clear of the desk's
  // top at 1.12.
  handler.bulbRenderer =
      &Solid(lectern, "Bulb", engine::Mesh::Sphere(0.17f, 16, 10), glm::vec4(1), {0, 1.3f, 0});
  // Replaces the lit white material that Solid has just set, so the bulb starts out with the idle
  // look.
  handler.bulbRenderer->SetMaterial(handler.idleMaterial);
  handler.bulbParticle = &Burst(lectern, "BulbFlash", {0, 1.3f, 0}, glm::vec4(1), 14, 2.5f);
  // One label over the lectern turns to the camera; one on its front faces the table.
  handler.answerTextMain = &LecternText(lectern, "AnswerMain", {0, 1.85f, 0}, 0, 0);
  // The component goes on the text's parent, the canvas object, so the canvas and its text turn
  // together.
  handler.answerTextMain->GetObject().Parent()->AddComponent<FaceCamera>();
  // The stand's face is at -0.16, so the label floats 0.01 in front of it; in the same plane the
  // two would flicker.
  handler.answerTextFront = &LecternText(lectern, "AnswerFront", {0, 0.62f, -0.17f}, 180, 0);
  // Overrides the scale from LecternText: 360 units at 0.0019 are about 0.68 wide, which fits on
  // the stand's 0.75.
  handler.answerTextFront->GetObject().Parent()->GetTransform().localScale = glm::vec3(0.0019f);
  seat.playerWorldNumpadHandler = &handler;
}

// All the seats are made up front and without a turn of their own, so they lie on top of one
// another until TableManager::ArrangeTable spreads the ones in use.
void BuildTable(engine::SceneObject& stage, EnvironmentManager& environment, GameLogic& logic) {
  engine::SceneObject& table = stage.CreateChild("Table");
  auto& manager = table.AddComponent<TableManager>();
  manager.gameLogic = &logic;
  // The heights stack up from kTableTop: the leg spans 0 to 0.8, the rim 0.72 to 0.82 and the top
  // 0.8 to 1, which leaves the playing surface exactly at 1.
  Solid(table, "Top", engine::Mesh::Cylinder(L::kTableRadius, 0.2f, 48), {0.62f, 0.40f, 0.24f, 1},
        {0, L::kTableTop - 0.1f, 0});
  Solid(table, "Rim", engine::Mesh::Cylinder(L::kTableRadius + 0.12f, 0.1f, 48),
        {0.42f, 0.25f, 0.14f, 1}, {0, L::kTableTop - 0.23f, 0});
  Solid(table, "Leg", engine::Mesh::Cylinder(1.1f, L::kTableTop - 0.2f, 24),
        {0.30f, 0.19f, 0.12f, 1}, {0, (L::kTableTop - 0.2f) / 2, 0});
  // The middle, where each question's trophy comes up.
  Solid(table, "Plate", engine::Mesh::Cylinder(1.0f, 0.04f, 32), {0.95f, 0.82f, 0.45f, 1},
        {0, L::kTableTop + 0.02f, 0}, false);
  engine::SceneObject& rise = table.CreateChild("TrophySpawnPoint");
  rise.GetTransform().localPosition = {0, L::kTableTop, 0};
  engine::SceneObject& land = table.CreateChild("TrophyLandPoint");
  // The plate is 0.04 thick and lies on the table, so this is its upper face; a trophy's origin is
  // at its foot and it stands on the plate without sinking in.
  land.GetTransform().localPosition = {0, L::kTableTop + 0.04f, 0};
  manager.TrophySpawnPoint = &rise.GetTransform();
  manager.TrophyLandPoint = &land.GetTransform();
  manager.trophyTemplate = [](engine::SceneObject& parent) -> Trophy& {
    return MakeTrophy(parent);
  };

  for (int i = 0; i < GameLogic::kMaxSeats; ++i) {
    engine::SceneObject& part = table.CreateChild("Seat" + std::to_string(i));
    auto& seat = part.AddComponent<TablePlayerPart>();
    // Makes a named child to mark a place and returns its transform. It holds `part` by reference,
    // so it must not outlive this pass of the loop.
    auto point = [&part](const char* name, glm::vec3 at) {
      engine::SceneObject& o = part.CreateChild(name);
      o.GetTransform().localPosition = at;
      return &o.GetTransform();
    };
    // Going outward along the seat's axis come the trophies at 4, the lectern at 5.2, the answer
    // place at 5.75 and the seat at 6.7.
    seat.playerPos = point("PlayerPos", {0, 0, L::kSeatRadius});
    seat.playerAnswerPos = point("AnswerPos", {0, 0, L::kAnswerRadius});
    seat.TrophyLandPoint = point("TrophyLand", {0, L::kTableTop, L::kTrophyRadius});
    // The seat's stool.
    Solid(part, "Stool", engine::Mesh::Cylinder(0.45f, 0.3f, 20), {0.25f, 0.27f, 0.4f, 1},
          {0, 0.15f, L::kSeatRadius + 0.05f});
    BuildLectern(part, seat);
    // The order matters: a part's index here is the player's index in SpawnTable and sets the
    // seat's angle.
    manager.playerParts.push_back(&seat);
  }
  environment.tableManager = &manager;
}

void BuildGround(engine::SceneObject& stage, EnvironmentManager& environment, GameLogic& logic) {
  Solid(stage, "Floor", engine::Mesh::Plane({90, 90}), {0.13f, 0.15f, 0.26f, 1}, {0, -0.02f, 0},
        false);
  engine::SceneObject& ground = stage.CreateChild("Ground");
  // The floor plane is at -0.02, so the ground lies 0.025 above it; at equal heights the two
  // surfaces would flicker.
  ground.GetTransform().localPosition = {0, 0.005f, 0};
  auto& renderer = ground.AddComponent<engine::MeshRenderer>();
  renderer.castShadows = false;
  renderer.SetMaterial(engine::RenderMaterial::Lit(glm::vec4(1), "Ground"));
  auto& slices = ground.AddComponent<GroundSlices>();
  // The slices and the ground manager share this one renderer. No mesh is assigned to it here.
  slices.groundRenderer = &renderer;
  slices.radius = L::kGroundRadius;
  auto& manager = stage.AddComponent<GroundManager>();
  manager.groundRenderer = &renderer;
  manager.gameLogic = &logic;
  // One colour per avatar look, close to the looks' tops.
  for (int i = 0; i < kCharacterAvatarCount; ++i) {
    const glm::vec4 top = CharacterLookColorsOf(i).top;
    // The index in this list is the avatar's index, so the looks must be added in order. The mix
    // lightens the colour by 15 percent towards white: a channel of 0.2 becomes 0.32.
    manager.playerAvatarColors.push_back(glm::mix(top, glm::vec4(1), 0.15f));
  }
  manager.aiColor = {0.46f, 0.48f, 0.56f, 1};
  environment.groundManager = &manager;
}

void BuildCamera(engine::SceneObject& stage, EnvironmentManager& environment) {
  // The rig stays at the stage's middle and the camera is its child, held off to one side, so
  // turning the rig swings the camera around the table.
  engine::SceneObject& rig = stage.CreateChild("CameraRig");
  environment.cameraRig = &rig.AddComponent<CamController>();
  engine::SceneObject& cameraObject = rig.CreateChild("Camera");
  cameraObject.GetTransform().localPosition = {0, 18, -16.5f};
  // The angle belongs to the position above: from 18 up, a view 46 degrees down reaches the table
  // top's height of 1 after 17 / tan 46, about 16.4, which is almost exactly the middle. Change
  // one and the other has to follow.
  cameraObject.GetTransform().localRotation = glm::quat(glm::radians(glm::vec3(46, 0, 0)));
  auto& camera = cameraObject.AddComponent<engine::Camera>();
  camera.isMainCamera = true;
  camera.fieldOfView = 64;
  camera.nearClipPlane = 0.5f;
  camera.farClipPlane = 150;
  camera.backgroundColor = {0.10f, 0.12f, 0.24f, 1};

  engine::SceneObject& sun = stage.CreateChild("Light");
  sun.GetTransform().localRotation = Yaw(35) * glm::quat(glm::radians(glm::vec3(55, 0, 0)));
  auto& light = sun.AddComponent<engine::Light>();
  light.intensity = 1.05f;
  light.shadows = engine::LightShadows::Hard;
  light.shadowStrength = 0.7f;
}

}  // namespace

EnvironmentManager& BuildQuizStage(engine::SceneObject& owner, GameLogic& logic) {
  engine::SceneObject& stage = owner.CreateChild("Stage");
  auto& environment = stage.AddComponent<EnvironmentManager>();
  environment.gameLogic = &logic;
  BuildCamera(stage, environment);
  BuildGround(stage, environment, logic);
  BuildTable(stage, environment, logic);
  // Left without a position, so it marks the stage's origin, which is also the table's middle.
  engine::SceneObject& centre = stage.CreateChild("SpawnPoint");
  logic.spawnPoint = &centre.GetTransform();
  // Set after the three builders have run, so the logic receives an environment that already has
  // its camera rig, ground and table.
  logic.environmentManager = &environment;
  return environment;
}

// The root carries the Trophy and stays unscaled, while the model below it takes the scale, so
// moving or turning the trophy doesn't disturb its size. The base starts at height 0, which makes
// the root's position the point it stands on.
Trophy& MakeTrophy(engine::SceneObject& parent) {
  engine::SceneObject& root = parent.CreateChild("Trophy");
  auto& trophy = root.AddComponent<Trophy>();
  engine::SceneObject& o = root.CreateChild("Model");
  o.GetTransform().localScale = glm::vec3(kTrophyScale);
  const glm::vec4 gold{1, 0.78f, 0.18f, 1};
  Solid(o, "Base", engine::Mesh::Box({0.34f, 0.1f, 0.34f}), {0.35f, 0.22f, 0.1f, 1}, {0, 0.05f, 0});
  Solid(o, "Stem", engine::Mesh::Cylinder(0.05f, 0.22f, 12), gold, {0, 0.21f, 0});
  Solid(o, "Cup", engine::Mesh::Cylinder(0.17f, 0.26f, 16), gold, {0, 0.45f, 0});
  Solid(o, "HandleL", engine::Mesh::Box({0.06f, 0.16f, 0.04f}), gold, {-0.21f, 0.47f, 0});
  Solid(o, "HandleR", engine::Mesh::Box({0.06f, 0.16f, 0.04f}), gold, {0.21f, 0.47f, 0});
  trophy.trophyLandSmokeEffect =
      &Burst(o, "Smoke", {0, 0.05f, 0}, {0.9f, 0.9f, 0.95f, 0.8f}, 12, 1.2f);
  return trophy;
}

// The controller has to exist already, since its fields are filled in here and its anvilDropHeight
// is read once, to place the anvil. A later change of that height does not move the anvil by
// itself.
void BuildSeatCharacter(engine::SceneObject& seat, PlayerController& controller) {
  CharacterModelConfig& rig = CreateCharacterRig(seat);
  rig.models = CharacterLooks(seat.GetApp());
  // Characters a little larger than life, so they read beside the big table.
  rig.GetTransform().localScale = glm::vec3(kCharacterScale);
  controller.characterModelConfig = &rig;
  controller.characterModel = &rig.GetObject();
  // Can be null. The animator then has no skeleton to work on, and the ragdoll and its controller
  // are left out, so code that looks for them has to allow for that.
  auto* skeleton = rig.GetObject().GetComponent<engine::HumanoidSkeleton>();
  auto& animator = rig.GetObject().AddComponent<engine::CharacterAnimator>();
  animator.skeleton = skeleton;
  // The conditions read flags by the names that PlayerController declares, so the code that sets a
  // flag and this table cannot drift apart in spelling.
  animator.states = {
      {[](const engine::Animator& a) { return a.GetBool(PlayerController::kPlayerWon); },
       engine::AnimationClip::Win},
      {[](const engine::Animator& a) { return a.GetBool(PlayerController::kIsWalking); },
       engine::AnimationClip::Run},
  };
  animator.triggerClips[PlayerController::kPress] = engine::AnimationClip::Throw;
  animator.fullSpeed = 3;
  controller.animator = &animator;
  if (skeleton) {
    auto& ragdoll = engine::Ragdoll::Build(*skeleton, 9);
    // Both act on the same skeleton, so the ragdoll is told which animator it shares it with.
    ragdoll.animator = &animator;
    auto& ragdollController = rig.GetObject().AddComponent<RagdollController>();
    ragdollController.ragdoll = &ragdoll;
  }

  // The anvil waits above the seat, hidden.
  engine::SceneObject& anvil = seat.CreateChild("Anvil");
  // The anvil's pieces are stacked from height 0 to 0.85, so its origin is the underside and this
  // is the height of its lower face.
  anvil.GetTransform().localPosition = {0, controller.anvilDropHeight, 0};
  const glm::vec4 iron{0.22f, 0.23f, 0.27f, 1};
  Solid(anvil, "Foot", engine::Mesh::Box({0.9f, 0.25f, 0.6f}), iron, {0, 0.125f, 0});
  Solid(anvil, "Waist", engine::Mesh::Box({0.45f, 0.3f, 0.4f}), iron, {0, 0.4f, 0});
  Solid(anvil, "Face", engine::Mesh::Box({1.2f, 0.3f, 0.55f}), iron, {0, 0.7f, 0});
  anvil.SetActive(false);
  controller.anvilTransform = &anvil.GetTransform();
  // Keeps the seat's own origin, so an anvil brought here rests its foot at the seat's floor
  // level.
  engine::SceneObject& land = seat.CreateChild("AnvilLand");
  controller.anvilLandPosition = &land.GetTransform();
  engine::SceneObject& hold = seat.CreateChild("TrophyHold");
  // The hold is a child of the seat and doesn't inherit the rig's scale, so the scale is
  // multiplied in: 2.1 * 1.35 puts it at about 2.84.
  hold.GetTransform().localPosition = {0, 2.1f * kCharacterScale, 0.1f};
  controller.TrophyHoldParent = &hold.GetTransform();

  // The three effects hang on the seat and not on the rig, so neither the rig's scale nor a
  // falling body moves them.
  controller.winParticle = &Burst(seat, "WinConfetti", {0, 1.8f, 0}, {1, 0.85f, 0.3f, 1}, 40, 4);
  controller.playerResetParticle =
      &Burst(seat, "ResetPuff", {0, 0.3f, 0}, {0.95f, 0.95f, 1, 0.9f}, 20, 1.5f);
  controller.splatDieParticle =
      &Burst(seat, "Splat", {0, 0.1f, 0}, {0.55f, 0.55f, 0.62f, 1}, 30, 3);
}

}  // namespace game::ClosestAnswer
