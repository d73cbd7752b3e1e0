#pragma once

#include <string>
#include <string_view>

#include "core/app/game_phase.h"
#include "core/app/phase_subscription.h"
#include "engine/component.h"

namespace game::SDK {

// Sends a progression event for every 10 seconds played while a mini-game runs, and one more
// for every 10 seconds of a game with more than one active player.
class AnalyticsEventsManager : public engine::Component {
 public:
  static constexpr int AnalyticsMaxEventPartLength = 64;
  static constexpr const char* UnknownGameType = "UnknownGame";
  static constexpr float PlayedEventInterval = 10;

  // The last one created.
  static AnalyticsEventsManager* I();

  bool isGameRunning = false;
  float gameDuration = 0;
  float multiplayerGameDuration = 0;

  // The characters of `value` that an event part may hold, at most 64 of them; "UnknownGame"
  // when none is kept.
  static std::string ToAnalyticsEventPart(std::string_view value);
  // Letters and digits of any script, white space and ! ( ) - . ? _
  static bool IsAnalyticsEventPartChar(char32_t c);

  void LogLevel10SecPlayed(const std::string& gameType);
  void LogLevel10SecPlayedMultiplayer(const std::string& gameType);

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void OnGamePhaseChange(GamePhase phase);
  // The selected game's event part while a game is played with a lobby; empty otherwise.
  std::string PlayedGamePart() const;

  PhaseSubscription phase_;
  bool started_ = false;
};

}  // namespace game::SDK
