/*
 * Follows the app phase: in Game the callback moves the call button, decides the level button and
 * then shows the frame; in another phase it hides the frame and drops the back override. The phase
 * subscription is taken in Start, taken again on later enables and dropped on disable. The two
 * click handlers act outside the frame: leaving passes through the override or a confirmation to
 * the runner's shutdown, and the settings button goes out as a room RPC.
 */
#include "ui/hud/ui_game.h"

#include "call/ui_call_control_panel.h"
#include "core/app/resources_manager.h"
#include "core/room/lobby_info.h"
#include "core/session/match_maker.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "net/network_runner.h"
#include "ui/menu/confirm_dialog.h"

namespace game {

namespace {

net::NetworkRunner* SessionRunner() {
  MatchMaker* mm = MatchMaker::I();
  return mm ? mm->Runner() : nullptr;
}

}  // namespace

Ui_Game* Ui_Game::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<Ui_Game>() : nullptr;
}

void Ui_Game::Awake() {
  GetApp().SetSingleton<Ui_Game>(this);
  GetApp().SetSingleton<IGamePanel>(this);
}

void Ui_Game::Start() {
  started_ = true;
  Subscribe();
}

void Ui_Game::OnEnable() {
  // An enable that comes before Start does not subscribe; Start does so itself.
  if (started_) Subscribe();
}

void Ui_Game::OnDisable() {
  phase_.Unsubscribe();
}

void Ui_Game::Subscribe() {
  phase_.Subscribe("Ui_Game", [this](GamePhase p) { OnPhase(p); });
}

void Ui_Game::ShowUi() {
  if (holder) holder->SetActive(true);
}

void Ui_Game::HideUi() {
  if (holder) holder->SetActive(false);
}

void Ui_Game::OnPhase(GamePhase phase) {
  if (phase != GamePhase::Game) {
    HideUi();
    OnBackButtonOverride = nullptr;
    return;
  }
  UI_CallControlPanel* call = callControlPanel ? callControlPanel : UI_CallControlPanel::I();
  if (call) call->SetCallButtonYPosition(CallButtonYPosition::Top);
  if (net::NetworkRunner* runner = SessionRunner(); runner && levelSelectionButton) {
    LobbyInfo* lobby = LobbyInfo::I();
    ResourcesManager* resources = ResourcesManager::I();
    // With the lobby or the catalogue missing, data stays null and the button is hidden rather
    // than left as it was.
    const GameData* data =
        lobby && resources ? resources->GetGameData(lobby->currentSelectedGameIndex) : nullptr;
    levelSelectionButton->SetActive(data && data->hasSettings && runner->IsServer());
  }
  ShowUi();
}

void Ui_Game::OnClickReturn() {
  // An override that returns false lets the press go on to the confirmation.
  if (OnBackButtonOverride && OnBackButtonOverride()) return;
  if (!SessionRunner()) return;
  ConfirmDialog* dialog = ConfirmDialog::I();
  if (!dialog) return;
  dialog->Show(
      "You are about to leave the game!",
      [] {
        // Looked up again on confirming, as the session may have ended while the dialog stood
        // open.
        if (net::NetworkRunner* runner = SessionRunner())
          runner->Shutdown(true, net::ShutdownReason::Ok);
      },
      nullptr);
}

void Ui_Game::OnClickLevelSelectionButton() {
  LobbyInfo* lobby = LobbyInfo::I();
  if (!lobby || !lobby->IsValid() || !lobby->HasStateAuthority()) return;
  lobby->RPC_HostOpenedGameSettingsPopUp(lobby->currentSelectedGameIndex, false, false);
}

}  // namespace game
