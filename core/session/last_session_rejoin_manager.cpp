/*
 * Registers itself as the App's singleton and listens to phase changes from start to destruction,
 * taking no action in any phase.
 */
#include "core/session/last_session_rejoin_manager.h"

#include "core/app/game_manager.h"
#include "engine/app.h"

namespace game {

LastSessionReJoinManager* LastSessionReJoinManager::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<LastSessionReJoinManager>() : nullptr;
}

void LastSessionReJoinManager::Awake() {
  GetApp().SetSingleton<LastSessionReJoinManager>(this);
}

void LastSessionReJoinManager::Start() {
  if (GameManager* gm = GetApp().Singleton<GameManager>())
    subscription_ = gm->OnGamePhaseChange.Add([this](GamePhase p) { OnGamePhaseChange(p); });
}

void LastSessionReJoinManager::OnDestroy() {
  // The GameManager may be gone by now, and a handle of 0 means nothing was subscribed. The
  // removal matters because the callback captures this object.
  if (GameManager* gm = GetApp().Singleton<GameManager>(); gm && subscription_)
    gm->OnGamePhaseChange.Remove(subscription_);
  subscription_ = 0;
}

void LastSessionReJoinManager::OnGamePhaseChange(GamePhase phase) {
  switch (phase) {
    case GamePhase::Menu:
    case GamePhase::Lobby:
    case GamePhase::Game:
    case GamePhase::End:
      break;
  }
}

}  // namespace game
