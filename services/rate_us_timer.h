#pragma once

#include <cstdint>
#include <optional>

#include "core/app/game_phase.h"
#include "core/app/phase_subscription.h"
#include "engine/component.h"

namespace engine {
class Preferences;
}

namespace game::Others {

// The schedule of review prompts at the end of games: at most five per UTC calendar year and
// never within seven days of the previous one, kept in the preference store.
class RateUsTimer : public engine::Component {
 public:
  static constexpr const char* KeyYear = "rateus_year";
  static constexpr const char* KeyCountThisYear = "rateus_count_this_year";
  static constexpr const char* KeyLastPromptUtcTicks = "rateus_last_prompt_utc_ticks";
  static constexpr int MaxPromptsPerYear = 5;
  // Seven days in 100-nanosecond ticks.
  static constexpr int64_t CooldownTicks = 7LL * 24 * 60 * 60 * 10'000'000;

  // Set when the first one is created.
  static RateUsTimer* I();

  // With now = the current App's UTC clock.
  static bool CanPromptNow();
  static void MarkPromptedNow();
  // Prompts when the schedule allows it; called by mini-games when a level is completed.
  void RateUsManually();

  // The UTC year of a time in ticks since 0001-01-01.
  static int UtcYear(int64_t ticks);
  // The last-prompt time as two stored ints ("_hi", "_lo"); none unless both exist.
  static void WriteLastPromptTicks(engine::Preferences& prefs, int64_t ticks);
  static std::optional<int64_t> ReadLastPromptTicks(const engine::Preferences& prefs);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void OnGamePhaseChange(GamePhase phase);
  void PromptIfAllowed();

  PhaseSubscription phase_;
};

}  // namespace game::Others
