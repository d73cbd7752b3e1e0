#pragma once

#include <vector>

#include "engine/routine.h"
#include "ui/lobby/hub_subscription.h"
#include "ui/menu/ui_base.h"

namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui

namespace game {

// The lobby phase's panel of the phase switcher: shown by scale, with the host's start button,
// the clients' ready button, and optional per-slot name texts and ready marks.
class Ui_Lobby : public UiBase {
 public:
  static Ui_Lobby* I();

  engine::ui::Button* startButton = nullptr;
  engine::ui::Button* readyButton = nullptr;
  engine::ui::Text* lobbyNameText = nullptr;
  std::vector<engine::ui::Text*> playerNameTexts;
  std::vector<engine::ui::Image*> playerReadyImages;
  bool isAllPlayersReady = false;

  void ShowUi() override;
  void HideUi() override;
  void UpdateReadyVisuals();

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;

 private:
  void RestartNames();
  void OnReadiness();
  engine::Routine ConfigNames();

  engine::RoutineHandle names_ = 0;
  HubSubscription hub_{this};
};

}  // namespace game
