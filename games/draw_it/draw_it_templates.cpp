/*
 * Describes how the game's two networked objects are assembled, one for the controller and one for
 * each player. Registration only stores the builder functions; the components are added and linked
 * when a builder runs on a new object.
 */
#include "games/draw_it/draw_it_templates.h"

#include "core/app/character_looks.h"
#include "core/room/in_game_user_data_container.h"
#include "core/room/room_templates.h"
#include "engine/animator.h"
#include "engine/app.h"
#include "engine/particle_system.h"
#include "engine/scene_object.h"
#include "games/draw_it/character_moves.h"
#include "games/draw_it/draw_it_ai_evaluator.h"
#include "games/draw_it/draw_it_bot.h"
#include "games/draw_it/draw_it_hud.h"
#include "games/draw_it/game_flow_manager.h"
#include "games/draw_it/game_logic.h"
#include "games/draw_it/gc_draw_it.h"
#include "games/draw_it/player_controller.h"
#include "games/draw_it/station_builder.h"
#include "games/draw_it/theme_catalog.h"
#include "net/network_config.h"

namespace game::DrawIt {

void RegisterDrawItGame(engine::App& app) {
  // The same id goes into the logic and into the player registration below, so what the logic
  // refers to is the template registered here.
  const net::NetworkPrefabId playerTemplate = TemplateIdOfName(kPlayerTemplate);
  RegisterGameControllerNetworkTemplate(
      app, "draw_it", kControllerTemplate, [playerTemplate](engine::SceneObject& o) {
        auto& gc = o.AddComponent<GC_DrawIt>();
        auto& logic = o.AddComponent<GameLogic>();
        auto& flow = o.AddComponent<GameFlowManager>();
        o.AddComponent<EnvironmentManager>();
        auto& judge = o.AddComponent<DrawItAIEvaluator>();
        // The components find each other through these plain pointers, which hold because they all
        // sit on the same object.
        gc.gameLogic = &logic;
        gc.gameFlowManager = &flow;
        flow.gameController = &gc;
        flow.gameLogic = &logic;
        flow.themes = DrawItThemes(o.GetApp());
        logic.gameController = &gc;
        logic.aiEvaluator = &judge;
        logic.playerControllerTemplate = playerTemplate;
        // Each builder captures n by value, since the loop variable is gone when it runs. Station
        // n is stored at index n - 1.
        for (int n = 1; n <= kMaxStations; ++n)
          logic.playerAreaEnvironments.push_back(
              [n](engine::SceneObject& parent) { return BuildEnvironment(parent, n); });
        logic.dataContainerTemplate = [](engine::SceneObject& parent) {
          return &parent.CreateChild("InGameUserData").AddComponent<InGameUserDataContainer>();
        };
        BuildDrawItHud(o, logic);
        // Read when the controller is built, so enabling the bot later has no effect on an
        // existing controller.
        if (o.GetApp().State<DrawItBotSettings>().enabled) o.AddComponent<DrawItBot>();
      });
  net::NetworkConfig::Of(app).RegisterTemplate(
      playerTemplate, kPlayerTemplate, [](engine::SceneObject& o) {
        auto& controller = o.AddComponent<PlayerController>();
        controller.characterModelConfig = &CreateCharacterRig(o);
        controller.characterAnimator = &o.AddComponent<engine::Animator>();
        controller.winParticle =
            &o.CreateChild("WinConfetti").AddComponent<engine::ParticleSystem>();
        // Comes last because it receives the controller with its rig and animator already set.
        AddCharacterMoves(controller);
      });
}

}  // namespace game::DrawIt
