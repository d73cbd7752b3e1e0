#pragma once

#include "core/app/game_phase.h"
#include "core/app/phase_subscription.h"
#include "engine/component.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Text;
}

namespace game {

class GameManager;

// The back arrow of the lobby and game screens with its are-you-sure popup: in a game it
// returns to the lobby (the host takes everybody back), in the lobby it leaves the room. It is
// also shown in the Menu phase while a room lives there with no session operation running (a
// single-player room, a game that could not start), and then leaves the room.
class BackButton : public engine::Component {
 public:
  engine::SceneObject* backButtonHolder = nullptr;
  engine::SceneObject* areYouSurePopup = nullptr;
  engine::ui::Text* areYouSureText = nullptr;

  void OnClickedBackButton();
  void OnClickedYes();
  void OnClickedNo();

  void OnGamePhaseChange(GamePhase phase);

 protected:
  void Start() override;
  // The device's back key (Escape on the desktop) works the arrow, or answers no to the popup.
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Subscribe();

  bool started_ = false;
  bool roomWithoutLobby_ = false;
  PhaseSubscription phase_;
};

}  // namespace game
