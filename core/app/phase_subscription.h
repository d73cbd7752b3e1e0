#pragma once

#include <functional>

#include "core/app/game_phase.h"
#include "engine/event.h"

namespace game {

class GameManager;

// A screen's handler on GameManager.OnGamePhaseChange: added at most once, removed again
// (from the manager it was added to, while that is still the App's) when the screen is
// disabled, so that it can follow the phase again when re-enabled.
class PhaseSubscription {
 public:
  PhaseSubscription() = default;
  PhaseSubscription(const PhaseSubscription&) = delete;
  PhaseSubscription& operator=(const PhaseSubscription&) = delete;

  // False, with a warning naming `owner`, when the App has no GameManager.
  bool Subscribe(const char* owner, std::function<void(GamePhase)> handler);
  void Unsubscribe();
  bool Subscribed() const { return manager_ != nullptr; }

 private:
  GameManager* manager_ = nullptr;
  engine::Event<GamePhase>::Handle handle_ = 0;
};

}  // namespace game
