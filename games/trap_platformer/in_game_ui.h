#pragma once

#include <vector>

#include "games/trap_platformer/ui_pages.h"

namespace engine {
class SceneObject;
namespace ui {
class Text;
}
}  // namespace engine

namespace game {
class InGameUserDataContainer;
class PlayerPictureUI;
}  // namespace game

namespace game::ZivuZazarave {

class GC_ZivuZazarave;

// One card of the skip panel: a player's picture and the mark of a cast vote.
class PlayerAvatarReadyStateHandler : public engine::Component {
 public:
  PlayerPictureUI* playerPictureUI = nullptr;
  engine::SceneObject* readyIndicator = nullptr;

  void ConfigPlayerAvatar(int avatarIndex, bool isAi);
  void SetReadyState(bool isReady);
};

// The in-game page: the level label, the touch controls and the skip-level vote.
class InGameUI : public UIController {
 public:
  GC_ZivuZazarave* GCZivuZazarave = nullptr;
  engine::SceneObject* holder = nullptr;
  engine::SceneObject* inputButtons = nullptr;
  engine::ui::Text* levelText = nullptr;
  std::vector<PlayerAvatarReadyStateHandler*> skipLevelPlayerCards;
  engine::SceneObject* skipLevelHolder = nullptr;
  engine::SceneObject* skipLevelButton = nullptr;
  engine::SceneObject* onSkippedIndicator = nullptr;

  void ShowUI(bool isHost) override;
  void HideUI() override;
  void ConfigLevelText();
  void ConfigSkipLevelAvatars(const std::vector<InGameUserDataContainer*>& players,
                              const std::vector<bool>& skipVotes);
  void ShowSkipLevelUI();
  void OnPlayerVotedSkip(int playerIndex);
  void OnClickedSkipLevelButton();
};

}  // namespace game::ZivuZazarave
