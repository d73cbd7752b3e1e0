#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "net/network_object.h"

namespace engine {
class App;
class SceneObject;
}  // namespace engine

namespace net {
class NetworkConfig;
}

namespace game {

// Template ids of the room's networked objects, the same on every peer.
inline constexpr net::NetworkPrefabId kRoomManagerTemplateId = 0x524D0001;
inline constexpr net::NetworkPrefabId kPlayerObjectTemplateId = 0x524D0002;

// Registers the room manager object (PlayerSpawner, PlayerRegistry, LobbyInfo, GameLoader, in
// that order) and the player record (PlayerObject) on one peer.
void RegisterRoomTemplates(net::NetworkConfig& config);

// The template id a named template (a game's controller) registers under: a stable hash of the
// name with the top bit set, so it never meets the room's own ids.
net::NetworkPrefabId TemplateIdOfName(std::string_view templateName);

// Registers a game's controller template on this peer under its name and records the name in
// the catalogue entry of `gameKey`, where the game loader finds it.
void RegisterGameControllerNetworkTemplate(engine::App& app, std::string_view gameKey,
                                           const std::string& templateName,
                                           std::function<void(engine::SceneObject&)> build);

}  // namespace game
