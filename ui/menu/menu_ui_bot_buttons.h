#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "core/app/game_phase.h"
#include "core/app/phase_subscription.h"
#include "engine/component.h"
#include "engine/tween_ease.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Button;
class CanvasGroup;
class Image;
class RectTransform;
class Text;
}  // namespace engine::ui

namespace game {

class EventManager;
class GameCard;
class GameManager;
class MatchMaker;

// The main menu's bottom bar: the switch between the matchmaking and play-with-friends
// buttons, the expanding play-with-friends panel, the action holders of the focused card's
// type, and the offer to rejoin the last hosted or code-joined room.
class MenuUIBotButtons : public engine::Component {
 public:
  static constexpr const char* TweenId = "MenuUIBotButtons";

  engine::ui::RectTransform* playWithFriendsRect = nullptr;
  engine::ui::Button* playWithFriendsButton = nullptr;
  engine::ui::Button* friendsCloseButton = nullptr;
  engine::ui::Image* friendsCloseImage = nullptr;
  engine::SceneObject* joinOrHostARoomHolder = nullptr;
  engine::SceneObject* jointLastSessionHolder = nullptr;
  engine::ui::Text* playWithFriendsText = nullptr;
  engine::ui::Text* joinOrHostARoomText = nullptr;
  // Indexed by ScrollCardType.
  std::vector<engine::SceneObject*> cardActionButtonsHolders;
  engine::ui::Image* SwitchBg = nullptr;
  engine::ui::Image* worldIcon = nullptr;
  engine::ui::Image* friendsIcon = nullptr;
  engine::SceneObject* matchmakingButton = nullptr;
  engine::SceneObject* playWithFriendButton = nullptr;
  engine::ui::CanvasGroup* switchCanvasGroup = nullptr;
  // The open panel's buttons; fades in with the panel's title. Optional.
  engine::ui::CanvasGroup* friendsContentGroup = nullptr;
  glm::vec4 friendsClosedColor{0.16f, 0.72f, 0.42f, 1};
  glm::vec4 friendsOpenColor{0.97f, 0.96f, 1.0f, 1};
  glm::vec4 ourGreen{0.16f, 0.72f, 0.42f, 1};
  glm::vec4 ourBlue{0.22f, 0.47f, 0.98f, 1};
  engine::Ease ease = engine::Ease::OutBack;

  float animDuration = 0.5f;
  bool isMatchmakingUi = true;
  bool isOpen = false;
  bool isConnectedPrivateRoom = false;
  bool hasLastSession = false;
  std::string lastSessionRoomCode;

  // Panel layouts (size, anchored position) closed and open.
  static constexpr glm::vec2 ClosedPanelSize{554, 136};
  static constexpr glm::vec2 OpenPanelSize{700, 300};
  static constexpr glm::vec2 ClosedPanelPosition{70, 52};
  static constexpr glm::vec2 OpenPanelPosition{0, -68};

  void OnClickSwitchButton();
  void OpenPlayWithFriends();
  void ClosePlayWithFriend();
  void OnClickedRejoinButton();
  void OnClickedCloseRejoinButton();
  void KillMyTweens();

  void OnGamePhaseChange(GamePhase phase);
  void OnOnGameSelected(GameCard* card);
  void OnonLobbyConnected(bool isHost);

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Subscribe();
  void Unsubscribe();
  void Punch(engine::SceneObject* object);

  bool started_ = false;
  // A re-enable in another phase than at the disable catches up.
  PhaseSubscription phase_;
  EventManager* events_ = nullptr;
  MatchMaker* session_ = nullptr;
};

}  // namespace game
