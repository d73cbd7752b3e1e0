#pragma once

#include <functional>
#include <vector>

#include "core/app/game_phase.h"
#include "core/app/phase_subscription.h"
#include "ui/menu/ui_base.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace game {

class InGameUserDataContainer;
class PlayerPictureUI;

// The end screen: the winner line, a podium of up to three pictures with names, and Continue,
// whose action a game may replace. On entering End the host closes the room with the end
// handshake, unless a game holds the room open with a host-only Continue; clients on such a
// screen wait for the host or leave. Once the room is gone Continue always goes to the menu.
class Ui_EndGame : public UiBase {
 public:
  static Ui_EndGame* I();

  engine::SceneObject* holder = nullptr;
  engine::ui::Text* footerText = nullptr;
  // Podium places 1, 2, 3.
  std::vector<PlayerPictureUI*> playerPictures;
  std::vector<engine::ui::Text*> playerNames;
  engine::SceneObject* secondPlayerObj = nullptr;
  engine::SceneObject* thirdPlayerObj = nullptr;
  engine::ui::Button* continueButton = nullptr;
  // "Waiting for the host..." and Leave, for clients while the host decides.
  engine::SceneObject* waitingForHostText = nullptr;
  engine::ui::Button* leaveButton = nullptr;
  std::function<void()> navigationButtonOverride;
  bool shouldShowContinueButtonOnlyHost = false;

  // The ranked records, best first, at most three; nothing for an empty list.
  void ShowEndGameUi(const std::vector<const InGameUserDataContainer*>& players);
  // Replaces what Continue does until the app next enters the Lobby.
  void OverrideActionButton(std::function<void()> action, bool showButtonOnlyHost);
  void OnClickContinue();
  // A client's way off a screen the host holds open: leaves the room.
  void OnClickLeave();
  void ShowUi() override;
  void HideUi() override;

  // The host keeps the room open through End for its own Continue.
  bool HoldsRoomOpen() const;

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void Subscribe();
  void OnPhase(GamePhase phase);
  // Which of Continue, the waiting line and Leave this peer sees now.
  void RefreshButtons();

  bool started_ = false;
  PhaseSubscription phase_;
};

// The records ranked by score, highest first (equal scores keep their order), the first three
// shown on the end screen when there is one.
void ShowPodiumByScore(const std::vector<InGameUserDataContainer*>& records);

}  // namespace game
