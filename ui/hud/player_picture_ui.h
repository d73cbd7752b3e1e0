#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class SceneObject;
struct Sprite;
}  // namespace engine
namespace engine::ui {
class Image;
}

namespace game {

// The round avatar picture shown wherever a player appears on screen: the player's avatar, or
// the bot picture for a bot.
class PlayerPictureUI : public engine::Component {
 public:
  int avatarIndex = 0;
  engine::ui::Image* playerPictureImage = nullptr;
  engine::ui::Image* outlineImage = nullptr;
  // Entry 0 the bot picture, entry 1 + n avatar n (the App's avatar pictures when left empty).
  std::vector<std::shared_ptr<engine::Sprite>> sprites;
  bool isAi = false;
  int currentPlayerID = 0;
  // This picture shows the call overlay at all, and the caller asked for it.
  bool isVideoCallEnabledForThisElement = false;
  bool isVideoCallSupported = false;
  bool didAttemptForConnection = false;
  glm::vec4 outlineColor{1, 1, 1, 1};

  // Shows the bot picture for a bot, else the picture of `avatar`; `playerID` names the player
  // whose call state the picture follows (0: none).
  void ConfigCard(int avatar, bool bot, bool callSupported, int playerID);
};

// A picture of `size` with a white ring, centred in `parent` and moved by `offset`; the call
// overlay (`withCallOverlay`) needs the room's voice call and is not drawn here.
PlayerPictureUI& CreatePlayerPicture(engine::SceneObject& parent, const char* name, float size,
                                     glm::vec2 offset = {0, 0}, bool withCallOverlay = false);

}  // namespace game
