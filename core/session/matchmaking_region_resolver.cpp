/*
 * Measures pings to the cloud regions with a temporary runner and ranks the regions by median.
 * Resolve owns that probe and repeats ResolveOnce until a measurement yields results or the
 * attempts run out. ResolveOnce gathers samples per region, and Rank reduces them to one sorted
 * entry each. Results travel through completion callbacks, and the probe is destroyed before
 * Resolve reports.
 */
#include "core/session/matchmaking_region_resolver.h"

#include <algorithm>

#include "core/session/runner_liveness.h"
#include "core/session/session_routines.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/text.h"
#include "net/network_config.h"
#include "net/network_runner.h"

namespace game {

// Takes the samples by value because it sorts them. {30, 10, 20} gives 20; {20, 25} has the mean
// 22.5, which rounds to the even 22.
int MatchmakingRegionResolver::GetMedianPing(std::vector<int> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  size_t n = samples.size();
  if (n % 2 == 1) return samples[n / 2];
  // Both values become floats before they are added, so two large pings cannot overflow an int.
  float mean = (static_cast<float>(samples[n / 2 - 1]) + static_cast<float>(samples[n / 2])) / 2.0f;
  return static_cast<int>(engine::text::RoundHalfEvenF(mean));
}

std::vector<RegionPingResult> MatchmakingRegionResolver::Rank(const Samples& samples) {
  std::vector<RegionPingResult> results;
  for (const auto& [region, pings] : samples)
    if (!pings.empty()) results.push_back({region, GetMedianPing(pings)});
  // A stable sort keeps regions with equal medians in the order they were first seen.
  std::stable_sort(
      results.begin(), results.end(),
      [](const RegionPingResult& a, const RegionPingResult& b) { return a.Ping < b.Ping; });
  return results;
}

std::string MatchmakingRegionResolver::Describe(const std::vector<RegionPingResult>& results) {
  std::string text;
  for (const auto& r : results) {
    if (!text.empty()) text += ", ";
    text += engine::text::Format("{0}({1}ms)", r.Region, r.Ping);
  }
  return text;
}

// Completion is called once when the routine runs to its end, and not at all when it is stopped
// earlier; the guard then still removes the probe.
engine::Routine MatchmakingRegionResolver::Resolve(
    engine::App& app, const net::NetworkRunnerTemplate* runnerTemplate,
    std::function<void(std::optional<std::vector<RegionPingResult>>)> completion) {
  // Awaited routines, tasks and waits are built in their own statements: GCC 12 may destroy
  // temporaries of a co_await expression twice.
  if (!runnerTemplate) {
    engine::LogError("[Matchmaking] Cannot start the region ping: the runner template is missing.");
    if (completion) completion(std::nullopt);
    co_return;
  }
  // The probe goes with this routine, also when it is stopped.
  struct ProbeGuard {
    engine::App& app;
    net::NetworkRunner* probe;
    ~ProbeGuard() { DestroyProbeRunner(app, probe); }
  } guard{app, &runnerTemplate->Instantiate(app, "RegionProbeRunner")};
  guard.probe->ProvideInput = false;
  for (int attempt = 1;; ++attempt) {
    engine::LogInfo(engine::text::Format("[Matchmaking] Region ping attempt {0}/{1}", attempt,
                                         MaxResolveAttempts));
    std::vector<RegionPingResult> results;
    // The callback writes into the local results by reference. This holds because the routine
    // awaits the measurement before results leaves scope.
    engine::Routine once = ResolveOnce(
        *guard.probe, [&results](std::vector<RegionPingResult> r) { results = std::move(r); });
    co_await once;
    if (!results.empty()) {
      // The probe goes before completion runs, so the caller can start its own session without it.
      // The guard's second call then finds no live runner and does nothing.
      DestroyProbeRunner(app, guard.probe);
      if (completion) completion(std::move(results));
      co_return;
    }
    // Tested before the pause, so the last failure is reported without delay: three attempts have
    // two pauses between them.
    if (attempt >= MaxResolveAttempts) break;
    engine::WaitFor pause = engine::WaitRealSeconds(RetryDelay);
    co_await pause;
  }
  engine::LogError("[Matchmaking] Could not resolve Nimbra regions after all attempts.");
  DestroyProbeRunner(app, guard.probe);
  if (completion) completion(std::nullopt);
}

// Asks for the region list repeatedly and collects the pings. A failed request is logged and tried
// again until the time is up, so completion may receive an empty list. The probe must outlive this
// routine's start, as its App is taken from it.
engine::Routine MatchmakingRegionResolver::ResolveOnce(
    net::NetworkRunner& probe, std::function<void(std::vector<RegionPingResult>)> completion) {
  engine::App& app = probe.GetApp();
  net::NetworkConfig& network = net::NetworkConfig::Of(app);
  network.FixedRegion = "";
  // The measurement ends early once every region of the cloud has answered.
  std::vector<std::string> cloudRegions;
  if (net::Transport* transport = network.GetTransport()) cloudRegions = transport->Regions();
  // An unknown region list never counts as answered, so sampling then uses the full duration.
  // Otherwise one sample from each listed region is enough.
  auto everyRegionAnswered = [&cloudRegions](const Samples& s) {
    if (cloudRegions.empty()) return false;
    return std::all_of(cloudRegions.begin(), cloudRegions.end(), [&s](const std::string& region) {
      return std::any_of(s.begin(), s.end(), [&region](const auto& e) {
        return e.first == region && !e.second.empty();
      });
    });
  };
  Samples samples;
  double end = app.GetTime().realtimeSinceStartup + SampleDuration;
  // The time is checked between requests; one already sent is awaited to its end.
  while (app.GetTime().realtimeSinceStartup < end) {
    engine::Task<std::vector<net::RegionInfo>> request;
    // The probe can vanish during a wait, so it is checked before each request. Otherwise request
    // stays invalid and is handled below.
    if (IsLiveRunner(app, &probe)) request = probe.GetAvailableRegions();
    if (!request.IsValid()) {
      engine::LogWarning("[Matchmaking] Region request failed to start: the probe runner is gone");
    } else {
      if (!request.IsCompleted()) {
        engine::WaitFor done = WaitForTask(request);
        co_await done;
      }
      if (request.IsFaulted()) {
        engine::LogWarning("[Matchmaking] Region request failed: " + request.Fault());
      } else {
        for (const net::RegionInfo& info : request.Result()) {
          // A linear search over a vector instead of a map keeps first-seen order, which Rank uses
          // to settle ties.
          auto it = std::find_if(samples.begin(), samples.end(),
                                 [&](const auto& s) { return s.first == info.RegionCode; });
          if (it == samples.end()) {
            samples.emplace_back(info.RegionCode, std::vector<int>{});
            it = samples.end() - 1;
          }
          it->second.push_back(info.RegionPing);
        }
      }
    }
    if (everyRegionAnswered(samples)) break;
    // No pause once the time is up, as there would be no further request after it.
    if (app.GetTime().realtimeSinceStartup < end) {
      engine::WaitFor pause = engine::WaitRealSeconds(SampleInterval);
      co_await pause;
    }
  }
  std::vector<RegionPingResult> results = Rank(samples);
  if (!results.empty())
    engine::LogInfo("[Matchmaking] Regions by median ping: " + Describe(results));
  if (completion) completion(std::move(results));
}

// Can be called repeatedly, or for a probe that is already gone: without a live runner it returns
// at once. The runner is shut down before its object is destroyed.
void MatchmakingRegionResolver::DestroyProbeRunner(engine::App& app, net::NetworkRunner* probe) {
  if (!IsLiveRunner(app, probe)) return;
  probe->Shutdown(false);
  app.Destroy(probe->GetObject());
}

}  // namespace game
