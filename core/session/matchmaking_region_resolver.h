#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/routine.h"

namespace engine {
class App;
}

namespace net {
class NetworkRunner;
struct NetworkRunnerTemplate;
}  // namespace net

namespace game {

struct RegionPingResult {
  std::string Region;
  int Ping = 0;  // ms, the median of the samples
  bool operator==(const RegionPingResult&) const = default;
};

// Measures the cloud regions' pings (for up to a few seconds) and ranks them by median.
class MatchmakingRegionResolver {
 public:
  static constexpr double SampleDuration = 3.0;
  static constexpr double SampleInterval = 0.45;
  static constexpr int MaxResolveAttempts = 3;
  static constexpr double RetryDelay = 0.75;

  using Samples = std::vector<std::pair<std::string, std::vector<int>>>;  // first-seen order

  // Odd count: the middle sample; even: the mean of the two middle ones in float32, half to
  // even. 0 for no samples.
  static int GetMedianPing(std::vector<int> samples);
  // One result per region with samples, by median ascending; ties keep first-seen order.
  static std::vector<RegionPingResult> Rank(const Samples& samples);
  // "eu(20ms), us(80ms)".
  static std::string Describe(const std::vector<RegionPingResult>& results);

  // Up to three measurements on a probe runner; completes with none when all came back empty
  // or the template is missing.
  engine::Routine Resolve(
      engine::App& app, const net::NetworkRunnerTemplate* runnerTemplate,
      std::function<void(std::optional<std::vector<RegionPingResult>>)> completion);
  // One measurement of at most SampleDuration, ended early once every region of the cloud has
  // answered; the list may be empty.
  engine::Routine ResolveOnce(net::NetworkRunner& probe,
                              std::function<void(std::vector<RegionPingResult>)> completion);
  // Destroys the probe's object when the probe is still live.
  static void DestroyProbeRunner(engine::App& app, net::NetworkRunner* probe);
};

}  // namespace game
