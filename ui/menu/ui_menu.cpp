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
  if (subscribedTo_ && subscribedTo_ == GameManager::I())
    subscribedTo_->OnGamePhaseChange.Remove(handle_);
  subscribedTo_ = nullptr;
}

void Ui_Menu::Subscribe() {
  if (subscribedTo_) return;
  GameManager* manager = GameManager::I();
  if (!manager) {
    engine::LogWarning("Ui_Menu: no GameManager to follow");
    return;
  }
  subscribedTo_ = manager;
  handle_ = manager->OnGamePhaseChange.Add([this](GamePhase p) { OnPhase(p); });
}

void Ui_Menu::OnPhase(GamePhase phase) {
  if (phase == GamePhase::Menu || phase == GamePhase::Lobby)
    ShowUi();
  else
    HideUi();
}

}  // namespace game
