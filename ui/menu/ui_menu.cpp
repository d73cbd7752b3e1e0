/*
 * Shows the menu holder in Menu and Lobby and hides it in the other phases. The panel follows the
 * phase by its own subscription, which starts in Start, ends in OnDisable and is renewed by a
 * later OnEnable.
 */
#include "ui/menu/ui_menu.h"

#include "core/app/game_manager.h"
#include "engine/log.h"
#include "engine/scene_object.h"

namespace game {

void Ui_Menu::ShowUi() {
  if (UIMenuHolder) UIMenuHolder->SetActive(true);
}

void Ui_Menu::HideUi() {
  if (UIMenuHolder) UIMenuHolder->SetActive(false);
}

void Ui_Menu::Start() {
  started_ = true;
  Subscribe();
}

// Back on after a disable: follow the phase again.
void Ui_Menu::OnEnable() {
  if (started_) Subscribe();
}

void Ui_Menu::OnDisable() {
  phase_.Unsubscribe();
}

void Ui_Menu::Subscribe() {
  phase_.Subscribe("Ui_Menu", [this](GamePhase p) { OnPhase(p); });
}

void Ui_Menu::OnPhase(GamePhase phase) {
  if (phase == GamePhase::Menu || phase == GamePhase::Lobby)
    ShowUi();
  else
    HideUi();
}

}  // namespace game
