/*
 * Loads the paint arena once and registers three network templates that draw on it: the controller
 * with its level, the hider and the hunter. The controller's builder creates the round logic,
 * cameras, input collectors, HUD, shot effects and whistles under one object and joins them with
 * plain pointers, so a part must exist before its address is handed on. The round logic holds the
 * same ids under which the hider and hunter are registered, and the arena supplies the timings,
 * poses and spawn placement.
 */
#include "games/paint_hide/paint_templates.h"

#include <memory>

#include "core/room/in_game_user_data_container.h"
#include "core/room/room_templates.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "games/paint_hide/game_logic.h"
#include "games/paint_hide/gc_paint_and_seek.h"
#include "games/paint_hide/hider_camera_controller.h"
#include "games/paint_hide/hider_input_collector.h"
#include "games/paint_hide/hunter_camera_controller.h"
#include "games/paint_hide/hunter_input_collector.h"
#include "games/paint_hide/hunter_player_controller.h"
#include "games/paint_hide/hunter_shot_effect.h"
#include "games/paint_hide/paint_arena.h"
#include "games/paint_hide/paint_characters.h"
#include "games/paint_hide/paint_event_manager.h"
#include "games/paint_hide/paint_hud_factory.h"
#include "games/paint_hide/ui_manager.h"
#include "games/paint_hide/whistle_manager.h"
#include "net/network_config.h"

namespace game::PaintAndSeek {

void RegisterPaintGame(engine::App& app) {
  // The arena is read once per App; every level and hider of the App shares it.
  auto arena = std::make_shared<ArenaData>(LoadArena());
  // Derived from the names once, so the ids stored in GameLogic and those passed to
  // RegisterTemplate below cannot differ.
  const net::NetworkPrefabId hiderId = TemplateIdOfName(kHiderTemplate);
  const net::NetworkPrefabId hunterId = TemplateIdOfName(kHunterTemplate);
  // The builders copy the shared_ptr, which keeps the arena alive for as long as a registered
  // builder exists, past the end of this function.
  RegisterGameControllerNetworkTemplate(
      app, "paint_hide", kControllerTemplate, [arena, hiderId, hunterId](engine::SceneObject& o) {
        auto& gc = o.AddComponent<GC_PaintAndSeek>();
        auto& flow = o.AddComponent<GameFlowManager>();
        auto& logic = o.AddComponent<GameLogic>();
        gc.gameFlowManager = &flow;
        flow.gameLogic = &logic;
        logic.gameController = &gc;
        logic.hiderTemplate = hiderId;
        logic.hunterTemplate = hunterId;
        logic.hidingDuration = arena->round.hidingDuration;
        logic.hidersDisappearTime = arena->round.hidersDisappearTime;
        logic.huntingDuration = arena->round.huntingDuration;
        logic.spawnPosition = arena->spawnPosition;
        // spawnYaw is in degrees; a yaw of 90 becomes a quarter turn about the vertical axis.
        logic.spawnRotation = glm::angleAxis(glm::radians(arena->spawnYaw), glm::vec3(0, 1, 0));
        logic.recordTemplate = [](engine::SceneObject& parent) -> InGameUserDataContainer& {
          return parent.CreateChild("InGameUserData").AddComponent<InGameUserDataContainer>();
        };
        logic.eventManager = &o.CreateChild("PaintEvents").AddComponent<EventManager>();
        BuildArena(o, *arena);
        logic.hiderCameraController = &BuildHiderCamera(o);
        // The hunter camera has to exist before the input collector below copies its pointer from
        // logic.
        logic.HunterCameraController_ = &BuildHunterCamera(o);
        engine::SceneObject& input = o.CreateChild("Input");
        auto& hiderInput = input.AddComponent<HiderInputCollector>();
        auto& hunterInput = input.AddComponent<HunterInputCollector>();
        hunterInput.playerCamera = logic.HunterCameraController_;
        hunterInput.shootingCooldown = arena->round.shootingCooldown;
        auto& pool = o.CreateChild("ShotEffects").AddComponent<HunterShotEffectPool>();
        pool.effectTemplate = [](engine::SceneObject& parent) -> HunterShotEffect& {
          return BuildShotEffect(parent);
        };
        PaintHudOptions hud;
        hud.hiderInput = &hiderInput;
        hud.hunterInput = &hunterInput;
        hud.poseNames = arena->poseNames;
        // The HUD takes the collectors' addresses, and the whistle manager then needs
        // whistleParent from the HUD, so this call stays between the two.
        UI::UIManager& ui = CreatePaintHud(o, hud);
        auto& whistles = o.CreateChild("Whistles").AddComponent<WhistleManager>();
        whistles.gl = &logic;
        whistles.whistleInterval = arena->round.whistleInterval;
        whistles.whistlePlayerInterval = arena->round.whistlePlayerInterval;
        whistles.whistleIndicatorUIParent = ui.whistleParent;
        whistles.markerTemplate = [](engine::SceneObject& parent) -> WhistleIndicator& {
          return CreateWhistleMarker(parent);
        };
      });
  auto& config = net::NetworkConfig::Of(app);
  config.RegisterTemplate(hiderId, kHiderTemplate,
                          [arena](engine::SceneObject& o) { BuildHiderObject(o, arena->poses); });
  config.RegisterTemplate(hunterId, kHunterTemplate, [arena](engine::SceneObject& o) {
    BuildHunterObject(o);
    // HunterInputCollector in the controller template gets the same cooldown; both copies come
    // from arena->round, so they agree.
    if (auto* hunter = o.GetComponent<HunterPlayerController>())
      hunter->shootingCooldown = arena->round.shootingCooldown;
  });
}

}  // namespace game::PaintAndSeek
