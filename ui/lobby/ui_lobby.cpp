/*
 * Runs the lobby panel from room events. Joins, departures and player updates schedule a rewrite
 * of the names, while a readiness change decides whether the start button can be pressed. Names
 * and ready marks are matched to players by list position. The panel hides by scaling to zero,
 * which leaves its object active and its hub subscription in place.
 */
#include "ui/lobby/ui_lobby.h"

#include <string>

#include "core/room/event_manager.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/lobby/lobby_session.h"

namespace game {

Ui_Lobby* Ui_Lobby::I() {
  engine::App* app = engine::App::CurrentOrNull();
  // Null when no App exists or none of these panels has registered.
  return app ? app->Singleton<Ui_Lobby>() : nullptr;
}

void Ui_Lobby::Awake() {
  GetApp().SetSingleton<Ui_Lobby>(this);
  if (startButton) startButton->GetObject().SetActive(false);
}

void Ui_Lobby::Start() {
  if (EventManager* hub = hub_.Begin()) {
    hub->OnPlayerJoined.Add(this, [this] { RestartNames(); });
    hub->OnPlayerLeft.Add(this, [this] { RestartNames(); });
    hub->OnPlayerUpdated.Add(this, [this] { RestartNames(); });
    hub->OnPlayerReadyStateChanged.Add(this, [this] { OnReadiness(); });
  }
}

void Ui_Lobby::OnDisable() {
  hub_.End();
}

void Ui_Lobby::ShowUi() {
  if (SessionRunner()) {
    // Readiness starts from false on each showing; the start button stays disabled until
    // OnReadiness finds everyone ready.
    isAllPlayersReady = false;
    RestartNames();
    const bool host = IsSessionHost();
    if (startButton) {
      startButton->GetObject().SetActive(host);
      startButton->SetInteractable(false);
    }
    if (readyButton) readyButton->GetObject().SetActive(!host);
    // A blank start only: ConfigNames sets the marks again at the end of the frame.
    for (engine::ui::Image* image : playerReadyImages)
      if (image) image->GetObject().SetActive(false);
  }
  GetTransform().localScale = glm::vec3(1);
}

void Ui_Lobby::HideUi() {
  GetTransform().localScale = glm::vec3(0);
}

// A pending rewrite is dropped for a new one, so three joins in one frame lead to a single pass
// over the names.
void Ui_Lobby::RestartNames() {
  if (names_ && IsRoutineRunning(names_)) StopRoutine(names_);
  names_ = StartRoutine(ConfigNames());
  UpdateReadyVisuals();
}

void Ui_Lobby::OnReadiness() {
  isAllPlayersReady = PlayerRegistry::IsAllPlayersReady();
  if (startButton) startButton->SetInteractable(isAllPlayersReady);
  UpdateReadyVisuals();
}

engine::Routine Ui_Lobby::ConfigNames() {
  {
    // Waits so that the registry is read after the frame's other changes to it.
    engine::WaitFor end = engine::WaitEndOfFrame();
    co_await end;
  }
  const std::vector<std::string> names = PlayerRegistry::GetPlayerNames();
  // Slots beyond the number of names are blanked, which clears the name of a player who left.
  for (size_t i = 0; i < playerNameTexts.size(); ++i)
    if (playerNameTexts[i]) playerNameTexts[i]->text = i < names.size() ? names[i] : std::string();
  UpdateReadyVisuals();
}

void Ui_Lobby::UpdateReadyVisuals() {
  const std::vector<PlayerObject*> players = PlayerRegistry::Players();
  for (size_t i = 0; i < playerReadyImages.size(); ++i)
    if (playerReadyImages[i])
      playerReadyImages[i]->GetObject().SetActive(i < players.size() &&
                                                  players[i]->isPlayerReadyForGame);
}

}  // namespace game
