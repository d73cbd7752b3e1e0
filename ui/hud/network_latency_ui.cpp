/*
 * Smooths the local player's round-trip time and shows, tints or hides a mark from the result.
 * While a session runs outside the menu, Update hands each frame's reading to Advance, which keeps
 * two separate timers: one moves samples through a sliding time window, the other feeds the
 * window's average to NextState. Enter alone writes the state, so the holder and image colours
 * change only on a transition.
 */
#include "ui/hud/network_latency_ui.h"

#include "core/app/game_manager.h"
#include "core/session/match_maker.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "net/network_runner.h"

namespace game {

// Between an off and an on threshold the answer depends on where it came from. With the defaults,
// 145 keeps Medium at Medium (below 150) and High at High (above 140); 95 keeps Hidden hidden but
// leaves Medium shown.
LatencyState NetworkLatencyUI::NextState(LatencyState current, int a, const Thresholds& t) {
  switch (current) {
    case LatencyState::Hidden:
      if (a < t.mediumOn) return LatencyState::Hidden;
      return a >= t.highOn ? LatencyState::High : LatencyState::Medium;
    case LatencyState::Medium:
      if (a >= t.highOn) return LatencyState::High;
      return a <= t.mediumOff ? LatencyState::Hidden : LatencyState::Medium;
    case LatencyState::High:
      if (a > t.highOff) return LatencyState::High;
      return a <= t.mediumOff ? LatencyState::Hidden : LatencyState::Medium;
  }
  return current;
}

NetworkLatencyUI::Thresholds NetworkLatencyUI::CurrentThresholds() const {
  return {mediumOnThreshold, mediumOffThreshold, highOnThreshold, highOffThreshold};
}

void NetworkLatencyUI::Update() {
  GameManager* phases = GameManager::I();
  if (phases && phases->currentGamePhase == GamePhase::Menu) {
    Enter(LatencyState::Hidden);
    return;
  }
  MatchMaker* mm = MatchMaker::I();
  net::NetworkRunner* runner = mm ? mm->Runner() : nullptr;
  // Without a running session the timers, the samples and the mark all stay as they are.
  if (!runner || !runner->IsRunning()) return;
  // The host has no round trip to itself; a client without a measurement yet reports 0.
  double rtt = runner->GetPlayerRtt(runner->LocalPlayer());
  std::optional<int> ms;
  // Seconds become whole milliseconds, cut down: 0.0127 gives 12.
  if (rtt > 0) ms = static_cast<int>(rtt * 1000.0);
  auto& time = GetApp().GetTime();
  Advance(time.deltaTime, static_cast<float>(time.time), ms);
}

void NetworkLatencyUI::Advance(float dt, float now, std::optional<int> rttMs) {
  _sampleTimer += dt;
  if (_sampleTimer >= sampleInterval) {
    _sampleTimer = 0;
    if (rttMs) {
      latency = *rttMs;
      _samples.push_back({now, latency});
      _sumLatencyMs += latency;
    }
    // Runs even when there is no new reading, so old samples still age out; once the window is
    // empty the average is 0 and the mark can hide. The sum must lose exactly what the queue
    // loses.
    while (!_samples.empty() && now - _samples.front().time > averageWindowSeconds) {
      _sumLatencyMs -= _samples.front().ms;
      _samples.pop_front();
    }
    averageLatency =
        _samples.empty()
            ? 0
            : static_cast<int>(_sumLatencyMs / static_cast<long long>(_samples.size()));
  }
  _uiTimer += dt;
  if (_uiTimer < updateInterval) return;
  _uiTimer = 0;
  Enter(NextState(_state, averageLatency, CurrentThresholds()));
}

void NetworkLatencyUI::Enter(LatencyState state) {
  if (state == _state) return;
  _state = state;
  if (latencyUIHolder) latencyUIHolder->SetActive(state != LatencyState::Hidden);
  if (state == LatencyState::Hidden) return;
  const glm::vec4 color = state == LatencyState::High ? highLatencyColor : midLatencyColor;
  for (engine::ui::Image* image : latencyImages)
    if (image) image->color = color;
}

}  // namespace game
