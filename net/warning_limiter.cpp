#include "net/warning_limiter.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace net {

WarningLimiter::WarningLimiter() : WarningLimiter(Options{}) {}

WarningLimiter::WarningLimiter(Options options) : options_(options) {}

bool WarningLimiter::Allow(const std::string& source, double now) {
  ++counted_;
  auto it = sources_.find(source);
  if (it == sources_.end()) {
    const std::string& key = sources_.size() < options_.maxSources ? source : kOtherSources;
    it = sources_.try_emplace(key, Source{now, 0, 0}).first;
  }
  Source& s = it->second;
  if (s.written < options_.linesPerWindow) {
    ++s.written;
    return true;
  }
  ++s.held;
  ++suppressed_;
  return false;
}

void WarningLimiter::Flush(double now, const std::string& prefix, const Writer& write) {
  std::vector<std::string> quiet;
  for (auto& [name, s] : sources_) {
    if (now - s.windowStart < options_.windowSeconds) continue;
    if (s.held > 0) {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.0f", std::ceil(now - s.windowStart));
      write(prefix + std::to_string(s.held) + " more from peer " + name + " in the last " +
            seconds + " s");
    }
    if (s.written == 0 && s.held == 0) {
      quiet.push_back(name);
      continue;
    }
    s = Source{now, 0, 0};
  }
  for (auto& name : quiet) sources_.erase(name);
}

}  // namespace net
