/*
 * Describes how the quiz's networked objects are put together and registers those recipes by name.
 * RegisterClosestAnswerGame stores a builder for each template; a builder gets an empty object and
 * adds the components, child objects and pointers between them. The controller's builder also
 * creates the stage and the screens, while seats are templates of their own that the logic knows
 * by id.
 */
#include "games/closest_answer/quiz_templates.h"

#include "core/app/character_looks.h"
#include "core/room/in_game_user_data_container.h"
#include "core/room/room_templates.h"
#include "engine/app.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/world/character_animator.h"
#include "engine/world/character_controller.h"
#include "engine/world/humanoid.h"
#include "engine/world/ragdoll.h"
#include "games/closest_answer/game_flow_manager.h"
#include "games/closest_answer/game_logic.h"
#include "games/closest_answer/gc_closest_answer.h"
#include "games/closest_answer/joystick_player_controller.h"
#include "games/closest_answer/level_picker.h"
#include "games/closest_answer/player_controller.h"
#include "games/closest_answer/question_library.h"
#include "games/closest_answer/quiz_screens.h"
#include "games/closest_answer/quiz_stage.h"
#include "games/closest_answer/ragdoll_controller.h"
#include "net/network_config.h"
#include "ui/lobby/lobby_factories.h"
#include "ui/lobby/ui_level_selection.h"

namespace game::ClosestAnswer {

namespace {

// The flow, the logic and the game controller sit on one object and point at each other, so all
// three are added before any pointer is set. The stage and the screens come last because they take
// the wired logic and flow.
void BuildController(engine::SceneObject& o, net::NetworkPrefabId seatTemplate) {
  auto& gc = o.AddComponent<GC_ClosestAnswer>();
  auto& flow = o.AddComponent<GameFlowManager>();
  auto& logic = o.AddComponent<GameLogic>();
  gc.gameFlowManager = &flow;
  gc.gameLogic = &logic;
  flow.gameController = &gc;
  flow.gameLogic = &logic;
  flow.Themes = &QuizThemes(o.GetApp());
  logic.gameController = &gc;
  logic.gameFlowManager = &flow;
  // An id and not an object: the seat's template may be registered after the controller's, as long
  // as that happens before a seat is spawned.
  logic.playerController = seatTemplate;
  // Run for each container wanted, with the parent chosen by the caller.
  logic.dataContainerPrefab = [](engine::SceneObject& parent) -> InGameUserDataContainer& {
    return parent.CreateChild("InGameUserData").AddComponent<InGameUserDataContainer>();
  };
  BuildQuizStage(o, logic);
  BuildQuizScreens(o, logic, flow);
}

void BuildJoystickAvatar(engine::SceneObject& o) {
  auto& avatar = o.AddComponent<JoystickPlayerController>();
  auto& kcc = o.AddComponent<engine::CharacterController>();
  kcc.radius = 0.3f;
  avatar.kcc = &kcc;
  // Looked up after the character controller has been added. This function adds no capsule itself,
  // so the pointer is whatever the object holds by then, or null.
  avatar.mainCollider = o.GetComponent<engine::CapsuleCollider>();
  CharacterModelConfig& rig = CreateCharacterRig(o);
  rig.models = CharacterLooks(o.GetApp());
  avatar.characterModelConfig = &rig;
  auto& animator = rig.GetObject().AddComponent<engine::CharacterAnimator>();
  animator.skeleton = rig.GetObject().GetComponent<engine::HumanoidSkeleton>();
  // One integer parameter drives this animator, unlike the seat character's separate flags. The
  // clips' order is part of the setup, with Idle in both the first and the third place.
  animator.UseIntegerStates(
      "animationIndex",
      {engine::AnimationClip::Idle, engine::AnimationClip::Run, engine::AnimationClip::Idle});
  avatar.animator = &animator;
  // Without a skeleton the avatar's ragdollController is not set here, so its users have to check
  // it.
  if (animator.skeleton) {
    auto& ragdoll = engine::Ragdoll::Build(*animator.skeleton, 9);
    ragdoll.animator = &animator;
    auto& ragdollController = rig.GetObject().AddComponent<RagdollController>();
    ragdollController.ragdoll = &ragdoll;
    avatar.ragdollController = &ragdollController;
  }
}

void BuildLevelPicker(engine::SceneObject& o) {
  // Two classes that differ only in letter case are used here: Ui_LevelSelection on the root holds
  // the pointer to the panel, and UI_LevelSelection goes on the canvas object once the panel has
  // been built.
  auto& picker = o.AddComponent<Ui_LevelSelection>();
  engine::SceneObject& canvasObject = o.CreateChild("LevelPickerCanvas");
  canvasObject.AddComponent<engine::ui::RectTransform>();
  canvasObject.AddComponent<engine::ui::Canvas>();
  auto& scaler = canvasObject.AddComponent<engine::ui::CanvasScaler>();
  scaler.uiScaleMode = engine::ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler.referenceResolution = {1080, 1920};
  scaler.matchWidthOrHeight = 1;
  picker.panel = &CreatePagedLevelSelection(canvasObject, 40);
  canvasObject.AddComponent<UI_LevelSelection>();
}

}  // namespace

void RegisterClosestAnswerGame(engine::App& app) {
  // The id is derived from the name, and the registration below uses the same pair, so the id
  // given to the logic leads to the seat's template.
  const net::NetworkPrefabId seatTemplate = TemplateIdOfName(kPlayerTemplate);
  RegisterGameControllerNetworkTemplate(
      app, kGameKey, kControllerTemplate,
      [seatTemplate](engine::SceneObject& o) { BuildController(o, seatTemplate); });
  net::NetworkConfig& config = net::NetworkConfig::Of(app);
  config.RegisterTemplate(seatTemplate, kPlayerTemplate, [](engine::SceneObject& o) {
    auto& seat = o.AddComponent<PlayerController>();
    BuildSeatCharacter(o, seat);
  });
  config.RegisterTemplate(TemplateIdOfName(kJoystickAvatarTemplate), kJoystickAvatarTemplate,
                          BuildJoystickAvatar);
  config.RegisterTemplate(TemplateIdOfName(kLevelPickerTemplate), kLevelPickerTemplate,
                          BuildLevelPicker);
}

}  // namespace game::ClosestAnswer
