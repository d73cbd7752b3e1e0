/*
 * Drives the end-of-game screen: the podium, its buttons and what happens to the session.
 * ShowPodiumByScore ranks the records and passes the best three to ShowEndGameUi, which fills the
 * slots and opens the holder. OnPhase closes the holder in the other phases and, on the server,
 * ends the session at End unless an override holds the room open. RefreshButtons derives the
 * buttons from the live runner and the override flag, and runs again every frame while the screen
 * is up.
 */
#include "ui/hud/ui_end_game.h"

#include <algorithm>
#include <string>

#include "core/app/audio_service.h"
#include "core/app/game_manager.h"
#include "core/room/event_manager.h"
#include "core/room/game_report.h"
#include "core/room/in_game_user_data_container.h"
#include "core/session/match_maker.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "net/network_runner.h"
#include "ui/hud/score_format.h"
#include "ui/lobby/player_picture_ui.h"

namespace game {

namespace {

// The room's runner while it runs, else null.
net::NetworkRunner* LiveRunner() {
  MatchMaker* mm = MatchMaker::I();
  net::NetworkRunner* runner = mm ? mm->Runner() : nullptr;
  return runner && runner->IsRunning() ? runner : nullptr;
}

void SetActive(engine::SceneObject* object, bool active) {
  // The buttons are refreshed every frame, so objects already in the wanted state are left alone.
  if (object && object->ActiveSelf() != active) object->SetActive(active);
}

}  // namespace

Ui_EndGame* Ui_EndGame::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<Ui_EndGame>() : nullptr;
}

void Ui_EndGame::Awake() {
  GetApp().SetSingleton<Ui_EndGame>(this);
}

void Ui_EndGame::Start() {
  started_ = true;
  Subscribe();
}

void Ui_EndGame::OnEnable() {
  // An enable before Start does not subscribe, as Start does so itself; later enables restore what
  // OnDisable dropped.
  if (started_) Subscribe();
}

void Ui_EndGame::OnDisable() {
  phase_.Unsubscribe();
}

void Ui_EndGame::Subscribe() {
  phase_.Subscribe("Ui_EndGame", [this](GamePhase p) { OnPhase(p); });
}

// Entering End opens nothing by itself: ShowEndGameUi activates the holder, as it has the players
// to show.
void Ui_EndGame::ShowUi() {}

void Ui_EndGame::HideUi() {
  if (holder) holder->SetActive(false);
}

bool Ui_EndGame::HoldsRoomOpen() const {
  // Both are needed: an action for the host to run, and clients who wait for it. The server then
  // skips the shutdown at End, so the session is still there when the button is pressed.
  return navigationButtonOverride && shouldShowContinueButtonOnlyHost;
}

void Ui_EndGame::ShowEndGameUi(const std::vector<const InGameUserDataContainer*>& players) {
  // Without players the screen stays as it was.
  if (players.empty()) return;
  const size_t shown = std::min(players.size(), playerPictures.size());
  if (footerText && players[0]) footerText->text = players[0]->nickName + " Won!";
  SetActive(thirdPlayerObj, players.size() > 2);
  SetActive(secondPlayerObj, players.size() > 1);
  RefreshButtons();
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(Audio::SoundType::UI_LevelEndShow, 1, 1, 1);
  if (holder) holder->SetActive(true);
  std::string report = "end";
  for (size_t i = 0; i < players.size(); ++i) {
    const InGameUserDataContainer* record = players[i];
    // A null record is skipped but keeps its rank: for A, null, B the report names A as 1st and B
    // as 3rd.
    if (!record) continue;
    if (i < shown && playerPictures[i]) {
      playerPictures[i]->didAttemptForConnection = false;
      playerPictures[i]->ConfigCard(record->avatarIndex, record->isAi, true,
                                    record->playerRef.PlayerId());
    }
    if (i < playerNames.size() && playerNames[i]) playerNames[i]->text = record->nickName;
    // Two players scoring 12.9 and 7 give "end 1st A 12, 2nd B 7".
    report += (i ? ", " : " ") + Ordinal(static_cast<int>(i) + 1) + " " + record->nickName + " " +
              WholeNumberText(record->score);
  }
  ReportGameEvent(GetApp(), report);
}

void Ui_EndGame::OverrideActionButton(std::function<void()> action, bool showButtonOnlyHost) {
  // The override stays until it is replaced or the Lobby phase clears it.
  navigationButtonOverride = std::move(action);
  shouldShowContinueButtonOnlyHost = showButtonOnlyHost;
  RefreshButtons();
}

void Ui_EndGame::RefreshButtons() {
  net::NetworkRunner* runner = LiveRunner();
  bool showContinue = true;
  bool waiting = false;
  // With the host-only flag and a live session, the server sees the continue button and a client
  // sees the waiting text and the leave button. In the other cases everyone gets the continue
  // button, so nobody is left waiting for a host that is gone.
  if (runner && shouldShowContinueButtonOnlyHost) {
    showContinue = runner->IsServer();
    waiting = !showContinue;
  }
  if (continueButton) SetActive(&continueButton->GetObject(), showContinue);
  SetActive(waitingForHostText, waiting);
  if (leaveButton) SetActive(&leaveButton->GetObject(), waiting);
}

void Ui_EndGame::Update() {
  // The room may go while the screen is up (the host closes it, or leaves): the buttons follow.
  if (holder && holder->ActiveSelf()) RefreshButtons();
}

void Ui_EndGame::OnClickContinue() {
  // The override needs a live session; once that has ended, the button falls back to returning to
  // the menu.
  if (navigationButtonOverride && LiveRunner()) {
    navigationButtonOverride();
    return;
  }
  if (auto* phases = GameManager::I()) phases->ChangeGameState(GamePhase::Menu);
  if (auto* events = EventManager::I()) events->InvokeOnLocalPlayerPressedTapToContinueOnEnd();
}

void Ui_EndGame::OnClickLeave() {
  if (net::NetworkRunner* runner = LiveRunner()) runner->Shutdown(true, net::ShutdownReason::Ok);
}

void Ui_EndGame::OnPhase(GamePhase phase) {
  switch (phase) {
    case GamePhase::End: {
      ShowUi();
      net::NetworkRunner* runner = LiveRunner();
      // Only the server ends the session; clients do nothing here.
      if (runner && runner->IsServer() && !HoldsRoomOpen())
        if (MatchMaker* mm = MatchMaker::I()) mm->ShutdownSessionForEndGame();
      break;
    }
    case GamePhase::Lobby:
      // Cleared so that one match's action does not carry over to the next. Menu and Game keep it,
      // so an action set during play is still there at End.
      navigationButtonOverride = nullptr;
      shouldShowContinueButtonOnlyHost = false;
      HideUi();
      break;
    case GamePhase::Menu:
    case GamePhase::Game:
      HideUi();
      break;
  }
}

void ShowPodiumByScore(const std::vector<InGameUserDataContainer*>& records) {
  // Ranks a list of pointers, so the caller's order is not changed.
  std::vector<const InGameUserDataContainer*> ranked;
  for (const InGameUserDataContainer* record : records)
    if (record) ranked.push_back(record);
  // A stable sort keeps equal scores in the order given: 5, 9, 5 becomes 9, the first 5, the
  // second 5.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](auto* a, auto* b) { return a->score > b->score; });
  if (ranked.size() > 3) ranked.resize(3);
  if (Ui_EndGame* screen = Ui_EndGame::I()) screen->ShowEndGameUi(ranked);
}

}  // namespace game
