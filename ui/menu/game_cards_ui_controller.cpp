/*
 * Keeps the carousel's visibility and focused card in step with the game phase. Start sets up the
 * cards, selects the first one and subscribes to phases; later disables and enables drop and renew
 * that subscription. Each phase either hides the holder or shows it and runs SelectGame, which
 * passes the index on to the scroll component.
 */
#include "ui/menu/game_cards_ui_controller.h"

#include <string>

#include "core/app/game_manager.h"
#include "core/room/lobby_info.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "ui/menu/game_cards_scroll.h"

namespace game {

GameCardsUIController* GameCardsUIController::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<GameCardsUIController>() : nullptr;
}

void GameCardsUIController::Awake() {
  // Singletons are looked up by type, so the object registers both as itself, for I(), and as the
  // interface.
  GetApp().SetSingleton<GameCardsUIController>(this);
  GetApp().SetSingleton<IGameCardsCarousel>(this);
  if (!gameCardsScroll) gameCardsScroll = GetObject().GetComponent<GameCardsScroll>();
}

void GameCardsUIController::Start() {
  started_ = true;
  if (gameCardsScroll) gameCardsScroll->SetupGameCards();
  SelectGame(0, false);
  Subscribe();
}

// Shown again with the menu panel, in the middle of the phase change that shows it: catch up.
void GameCardsUIController::OnEnable() {
  // An enable that comes before Start is skipped, because Start makes the first subscription once
  // the cards are set up.
  if (started_) phase_.Resubscribe("GameCardsUIController", [this](GamePhase p) { OnPhase(p); });
}

void GameCardsUIController::OnDisable() {
  phase_.Unsubscribe();
}

void GameCardsUIController::Subscribe() {
  phase_.Subscribe("GameCardsUIController", [this](GamePhase p) { OnPhase(p); });
}

void GameCardsUIController::SelectGame(int index, bool moveToSelected) {
  // With no cards even index 0 is refused, and the current selection stays.
  if (index < 0 || index >= static_cast<int>(GameCards.size())) {
    engine::LogError("Invalid game index selected: " + std::to_string(index));
    return;
  }
  if (!gameCardsScroll) return;
  gameCardsScroll->SetGameSelected(index);
  if (moveToSelected) gameCardsScroll->MoveCardsWithAnimation(index);
}

void GameCardsUIController::ShowUI() {
  if (gameCardsUIHolder) gameCardsUIHolder->SetActive(true);
}

void GameCardsUIController::HideUI() {
  if (gameCardsUIHolder) gameCardsUIHolder->SetActive(false);
}

void GameCardsUIController::OnPhase(GamePhase phase) {
  if (phase == GamePhase::Game || phase == GamePhase::End) {
    HideUI();
    return;
  }
  ShowUI();
  if (phase == GamePhase::Lobby) {
    LobbyInfo* lobby = LobbyInfo::I();
    // Without a valid lobby the carousel is shown with its selection unchanged.
    if (lobby && lobby->IsValid()) SelectGame(lobby->currentSelectedGameIndex, false);
  } else {
    SelectGame(currentSelectedGame, false);
  }
}

}  // namespace game
