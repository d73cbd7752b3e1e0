/*
 * Gives a peer's network configuration the builders for the room's own objects and for each game's
 * controller. Room objects use fixed ids, while a controller's id is computed from its name, so
 * peers that register the same name agree on the id without exchanging it.
 */
#include "core/room/room_templates.h"

#include "core/app/game_catalogue.h"
#include "core/room/game_loader.h"
#include "core/room/lobby_info.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "core/room/player_spawner.h"
#include "engine/scene_object.h"
#include "net/network_config.h"

namespace game {

void RegisterRoomTemplates(net::NetworkConfig& config) {
  config.RegisterTemplate(kRoomManagerTemplateId, "RoomManager", [](engine::SceneObject& o) {
    // The spawner comes first: on a leave it sends the notice and despawns the record before
    // the registry drops the entry.
    o.AddComponent<PlayerSpawner>();
    o.AddComponent<PlayerRegistry>();
    o.AddComponent<LobbyInfo>();
    o.AddComponent<GameLoader>();
  });
  config.RegisterTemplate(kPlayerObjectTemplateId, "PlayerObject",
                          [](engine::SceneObject& o) { o.AddComponent<PlayerObject>(); });
}

net::NetworkPrefabId TemplateIdOfName(std::string_view templateName) {
  uint32_t h = 2166136261u;  // FNV-1a
  // Reading bytes as unsigned keeps those above 0x7F from being sign-extended before the XOR,
  // which would make the id depend on the platform's char type.
  for (unsigned char c : templateName) {
    h ^= c;
    h *= 16777619u;
  }
  // The room's ids start with 0x52, so their top bit is clear; 31 hash bits remain to tell names
  // apart.
  return h | 0x80000000u;
}

void RegisterGameControllerNetworkTemplate(engine::App& app, std::string_view gameKey,
                                           const std::string& templateName,
                                           std::function<void(engine::SceneObject&)> build) {
  net::NetworkConfig::Of(app).RegisterTemplate(TemplateIdOfName(templateName), templateName,
                                               std::move(build));
  RegisterGameControllerTemplate(app, gameKey, templateName);
}

}  // namespace game
