#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "core/app/phase_subscription.h"
#include "core/session/session_screens.h"
#include "engine/component.h"
#include "engine/routine.h"
#include "ui/lobby/hub_subscription.h"
#include "ui/menu/ui_base.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Button;
class RectTransform;
class Text;
}  // namespace engine::ui

namespace game {

class GameCard;
class GameData;
class UI_ToggleButton;

// The lobby screen: the room name, the clients' ready switch, the host's start button with its
// refusal texts, and the action buttons of the focused carousel card. The session layer presses
// start through it as the App's ILobbyStartButton.
class LobbyUIController : public engine::Component, public IUIController, public ILobbyStartButton {
 public:
  static LobbyUIController* I();

  engine::SceneObject* lobbyUI = nullptr;
  UI_ToggleButton* playerReadyButtonHolder = nullptr;
  engine::SceneObject* startGameButtonHolder = nullptr;
  engine::ui::Button* startGameButton = nullptr;
  bool isAllPlayersReady = false;
  engine::SceneObject* roomNameObject = nullptr;
  engine::ui::Text* roomNameText = nullptr;
  glm::vec4 normalRoomColor{1, 1, 1, 1};
  engine::SceneObject* startButtonLevelSelectionIcon = nullptr;
  engine::SceneObject* gamePlayerRequirementErrorTextHolder = nullptr;
  engine::ui::Text* gamePlayerRequirementErrorText = nullptr;
  // Indexed by ScrollCardType.
  std::vector<engine::SceneObject*> cardActionButtonsHolders;
  engine::ui::RectTransform* topSectionHolder = nullptr;

  void OnClickedStartGameButton() override;
  void OnClickedPlayerReadyButton();
  void ShowUI() override;
  void HideUI() override;
  static bool DoesTheNumberOfPlayersMeetTheRequirements(const GameData& game);
  void UpdateRoomNameText();

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Subscribe();
  void OnGamePhaseChange(GamePhase phase);
  void OnReadinessChanged();
  void OnGameCardFocused(GameCard* card);
  void ShowRefusal(const std::string& text);
  void HideRefusal();
  void TurnSwitchOff();
  engine::Routine ShowLobbyDelayed();

  bool started_ = false;
  engine::RoutineHandle showRoutine_ = 0;
  PhaseSubscription phase_;
  HubSubscription hub_{this};
};

}  // namespace game
