#pragma once

#include <deque>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Image;
}

namespace game {

enum class LatencyState { Hidden = 0, Medium = 1, High = 2 };

// The connection mark: shown, yellow or red, while the local player's round-trip time to the
// host stays high, with hysteresis so that it does not flicker.
class NetworkLatencyUI : public engine::Component {
 public:
  struct LatencySample {
    float time = 0;
    int ms = 0;
  };
  struct Thresholds {
    int mediumOn = 100;
    int mediumOff = 90;
    int highOn = 150;
    int highOff = 140;
  };

  engine::SceneObject* latencyUIHolder = nullptr;
  std::vector<engine::ui::Image*> latencyImages;
  int mediumOnThreshold = 100;
  int mediumOffThreshold = 90;
  int highOnThreshold = 150;
  int highOffThreshold = 140;
  float updateInterval = 1;
  float averageWindowSeconds = 2;
  float sampleInterval = 0.2f;
  glm::vec4 highLatencyColor{1, 0, 0, 1};
  glm::vec4 midLatencyColor{1, 0.92156863f, 0.015686275f, 1};
  int latency = 0;
  int averageLatency = 0;

  // The next state for an average round-trip time (ms), from `current`.
  static LatencyState NextState(LatencyState current, int average, const Thresholds& thresholds);

  LatencyState State() const { return _state; }
  // One frame of `dt` at game time `now`; `rttMs` is the runner's round-trip time of the local
  // player, none when it has no sample (no runner, not running, no measurement yet).
  void Advance(float dt, float now, std::optional<int> rttMs);

 protected:
  void Update() override;

 private:
  void Enter(LatencyState state);
  Thresholds CurrentThresholds() const;

  std::deque<LatencySample> _samples;
  long long _sumLatencyMs = 0;
  float _sampleTimer = 0;
  float _uiTimer = 0;
  LatencyState _state = LatencyState::Hidden;
};

}  // namespace game
