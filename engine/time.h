#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace engine {

// Fixed steps per second: the network tick and the physics step share this one rate.
inline constexpr int kSimulationTickRate = 60;

// One peer's clocks. The App advances them each frame; tests step the App
// with a virtual clock, so every wait is deterministic.
struct Time {
  double time = 0;                  // scaled game time since start-up
  double unscaledTime = 0;          // unscaled time since start-up
  double realtimeSinceStartup = 0;  // same as unscaledTime: the App's real clock
  float deltaTime = 0;              // scaled frame delta
  float unscaledDeltaTime = 0;      // unscaled frame delta
  float timeScale = 1;
  float fixedDeltaTime = 1.0f / kSimulationTickRate;
  float maximumDeltaTime = 1.0f / 3.0f;
  double fixedTime = 0;
  int64_t frameCount = 0;

  // Wall clock; tests may replace it.
  std::function<std::chrono::system_clock::time_point()> wallClock;

  std::chrono::system_clock::time_point UtcNow() const {
    return wallClock ? wallClock() : std::chrono::system_clock::now();
  }
  // 100 ns ticks since 0001-01-01 UTC.
  int64_t UtcTicks() const;
  // Local calendar date of now as "yyyy-MM-dd".
  std::string LocalDateText() const;
};

}  // namespace engine
