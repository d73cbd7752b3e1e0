#pragma once

#include <string>

#include "core/app/game_phase.h"
#include "engine/component.h"
#include "engine/routine.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Button;
class InputField;
}  // namespace engine::ui

namespace game {

class GameManager;
class MenuUIBotButtons;

// The main menu's host, find-match, join and single-player buttons and the join-by-code popup
// with its room-code filter.
class MenuUIController : public engine::Component {
 public:
  // Characters a room code may hold (no I, no O, no 0).
  static constexpr const char* RoomCodeCharacters = "ABCDEFGHJKLMNPQRSTUVWXYZ123456789";
  static constexpr int RoomCodeLength = 5;

  engine::SceneObject* Host_JoinButtonHolder = nullptr;
  engine::SceneObject* joinGamePopUpUI = nullptr;
  engine::ui::InputField* JoinGameCodeInputField = nullptr;
  engine::ui::Button* joinButton = nullptr;
  MenuUIBotButtons* menuUIBotButtons = nullptr;

  // The filter on its own: upper-cased room-code characters of `text`, at most five.
  static std::string FilterRoomCode(const std::string& text);

  void OnClickedHostButton();
  void OnClickedFindRoomButton();
  void OnClickedPlaySinglePlayerButton();
  void OnClickedOpenJoinGamePopUpButton();
  void OnClickedCloseJoinGamePopUpButton();
  void OnClickedJoinGameButton();
  void OnPlayerNameInputValueChanged(const std::string& text);

  void ShowUI();
  void HideUI();

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnGamePhaseChange(GamePhase phase);
  void OnMatchMakingEnd();
  engine::Routine FocusCodeFieldNextFrame();

  bool started_ = false;
  GameManager* subscribedTo_ = nullptr;
  // The phase when the phase handler was last removed; a re-enable in another phase catches up.
  GamePhase phaseAtDisable_ = GamePhase::Menu;
  bool missedPhases_ = false;
  engine::RoutineHandle focusRoutine_ = 0;
};

}  // namespace game
