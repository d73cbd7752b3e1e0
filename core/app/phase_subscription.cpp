/*
 * Keeps one handler on the GameManager's phase event while its owner is disabled and enabled
 * again. A non-null manager_ marks it as subscribed, and Unsubscribe leaves the phase behind for
 * Resubscribe to compare.
 */
#include "core/app/phase_subscription.h"

#include <string>
#include <utility>

#include "core/app/game_manager.h"
#include "engine/log.h"

namespace game {

bool PhaseSubscription::Subscribe(const char* owner, std::function<void(GamePhase)> handler) {
  if (manager_) return true;
  GameManager* manager = GameManager::I();
  if (!manager) {
    engine::LogWarning(std::string(owner) + ": no GameManager to follow");
    return false;
  }
  manager_ = manager;
  handle_ = manager->OnGamePhaseChange.Add(std::move(handler));
  return true;
}

bool PhaseSubscription::Resubscribe(const char* owner,
                                    const std::function<void(GamePhase)>& handler) {
  if (manager_) return true;
  std::optional<GamePhase> before = std::exchange(phaseWhenRemoved_, std::nullopt);
  if (!Subscribe(owner, handler)) return false;
  // Removed in Menu and added back in Game, the handler runs with Game; if the phase went to Game
  // and returned to Menu meanwhile, it does not run.
  if (before && *before != manager_->currentGamePhase) handler(manager_->currentGamePhase);
  return true;
}

void PhaseSubscription::Unsubscribe() {
  if (manager_ && manager_ == GameManager::I()) {
    manager_->OnGamePhaseChange.Remove(handle_);
    phaseWhenRemoved_ = manager_->currentGamePhase;
  }
  manager_ = nullptr;
}

}  // namespace game
