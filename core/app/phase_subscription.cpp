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

void PhaseSubscription::Unsubscribe() {
  if (manager_ && manager_ == GameManager::I()) manager_->OnGamePhaseChange.Remove(handle_);
  manager_ = nullptr;
}

}  // namespace game
