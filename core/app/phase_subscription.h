#pragma once

#include <functional>
#include <optional>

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
  // Subscribes again, for a screen enabled once more; when the phase changed while it was
  // away, runs `handler` once with the current phase (the change that enables a screen hidden
  // with its panel is being raised then and reaches only the handlers added before it).
  bool Resubscribe(const char* owner, const std::function<void(GamePhase)>& handler);
  void Unsubscribe();
  bool Subscribed() const { return manager_ != nullptr; }

 private:
  GameManager* manager_ = nullptr;
  engine::Event<GamePhase>::Handle handle_ = 0;
  // The phase when the handler was removed, while it is away.
  std::optional<GamePhase> phaseWhenRemoved_;
};

}  // namespace game
