/*
 * Teaches a peer how to build the band game's two networked objects. The controller template puts
 * controller and logic on one object, links them both ways and gives the logic the seat template's
 * id for spawning seats.
 */
#include "games/band/band_templates.h"

#include "core/room/in_game_user_data_container.h"
#include "core/room/room_templates.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "games/band/band_stage.h"
#include "games/band/game_logic.h"
#include "games/band/gc_our_band.h"
#include "games/band/player_controller.h"
#include "net/network_config.h"

namespace game::OurBand {

void RegisterBandGame(engine::App& app) {
  const net::NetworkPrefabId seatTemplate = TemplateIdOfName(kPlayerTemplate);
  RegisterGameControllerNetworkTemplate(
      app, "band", kControllerTemplate, [seatTemplate](engine::SceneObject& o) {
        auto& gc = o.AddComponent<GC_OurBand>();
        auto& logic = o.AddComponent<GameLogic>();
        gc.gameLogic = &logic;
        logic.gc = &gc;
        logic.playerPrefab = seatTemplate;
        logic.dataContainerPrefab = [](engine::SceneObject& parent) -> InGameUserDataContainer& {
          return parent.CreateChild("InGameUserData").AddComponent<InGameUserDataContainer>();
        };
        // Comes after the links above: while it is built, the stage reads its fog colour through
        // `logic.gc` and falls back to a default when that is null.
        BandStage::Create(o, logic);
      });
  net::NetworkConfig::Of(app).RegisterTemplate(
      seatTemplate, kPlayerTemplate,
      [](engine::SceneObject& o) { o.AddComponent<PlayerController>(); });
}

}  // namespace game::OurBand
