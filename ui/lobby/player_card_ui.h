#pragma once

#include <string>

#include "engine/component.h"
#include "net/player_ref.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace game {

class PlayerPictureUI;

// What one party card shows.
struct PlayerCardConfig {
  std::string NickName;
  int AvatarPictureIndex = 0;
  bool IsHostCard = false;
  bool IsReadyToPlay = false;
  // -1 marks the local player's own card; otherwise the player's slot index.
  int PlayerIndex = -1;
  // None outside a room.
  net::PlayerRef PlayerRef = net::PlayerRef::None();
};

// One card of the party panel: picture, nickname (shown as typed: no rich text), a crown for the
// host, a ready mark and a mark for a player in the running game. A tap opens an inspector.
class PlayerCardUI : public engine::Component {
 public:
  std::string playerNickName;
  int avatarPictureIndex = 0;
  bool isHost = false;
  bool isReadyToPlay = false;
  int playerIndex = -1;
  net::PlayerRef playerRef = net::PlayerRef::None();
  engine::ui::Text* nickName = nullptr;
  PlayerPictureUI* playerPicture = nullptr;
  engine::SceneObject* ReadyImage = nullptr;
  engine::ui::Image* hostCrownImage = nullptr;
  engine::SceneObject* inGameIndicator = nullptr;
  engine::ui::Image* avatarImage = nullptr;
  bool isLocalPlayerCard = false;

  void ConfigPlayerCard(const PlayerCardConfig& config, bool isOnline);
  // The ready mark shows when ready and not the host.
  void SetReadyState(bool ready);
  void OnClickedPlayerCard();
};

}  // namespace game
