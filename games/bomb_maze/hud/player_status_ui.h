#pragma once

#include <string>
#include <vector>

#include "engine/component.h"

namespace engine {
class SceneObject;
namespace ui {
class Text;
}
}  // namespace engine

namespace game {
class NetworkPlayerController;
class PlayerPictureUI;
}  // namespace game

namespace game::Vadiduriz {
class GameLogic;
class VadidurizPlayerController;
}  // namespace game::Vadiduriz

namespace game::Vadiduriz::UI {

// One seat's card: the picture, the name and a mark once the seat is out.
class PlayerStatusUIHandler : public engine::Component {
 public:
  engine::ui::Text* nicknameText = nullptr;
  engine::SceneObject* deadIndicator = nullptr;
  PlayerPictureUI* playerPictureUI = nullptr;
  VadidurizPlayerController* playerController = nullptr;

  void SetNickname(const std::string& text);
  // -1 shows the bot picture.
  void SetPlayerPicture(int avatarIndex);
  void SetDeadIndicator(bool dead);
};

// The row of seat cards; a card is marked when its seat dies or leaves.
class VadidurizPlayerStatusUI : public engine::Component {
 public:
  std::vector<PlayerStatusUIHandler*> playerStatusUIs;
  GameLogic* gameLogic = nullptr;

  void InitPlayerStatusUIs();

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  void MarkOut(const NetworkPlayerController* controller);
  bool subscribed_ = false;
};

}  // namespace game::Vadiduriz::UI
