/*
 * Limits warning lines per source and, optionally, over all sources together, and later reports
 * how many were held back. Allow only counts and decides; it never looks at whether a window has
 * ended. Flush closes ended windows, so it has to be called regularly, or a source that used up
 * its lines stays silent.
 */
#include "net/warning_limiter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace net {

namespace {

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", std::ceil(s));
  return text;
}

}  // namespace

WarningLimiter::WarningLimiter() : WarningLimiter(Options{}) {}

WarningLimiter::WarningLimiter(Options options) : options_(options) {}

bool WarningLimiter::Allow(const std::string& source, double now) {
  ++counted_;
  auto it = sources_.find(source);
  if (it == sources_.end()) {
    // Once the table is full, new names share one entry and its allowance, which bounds memory.
    const std::string& key = sources_.size() < options_.maxSources ? source : kOtherSources;
    it = sources_.try_emplace(key, Source{now, 0, 0}).first;
  }
  Source& s = it->second;
  // Checked before the shared limit, so a source over its own limit uses up none of the lines left
  // to others.
  if (s.written >= options_.linesPerWindow) {
    ++s.held;
    ++suppressed_;
    return false;
  }
  if (options_.linesPerWindowAllSources) {
    if (!allOpen_) {
      allOpen_ = true;
      allStart_ = now;
    }
    if (allWritten_ >= options_.linesPerWindowAllSources) {
      // Counted here and not in s.held, so Flush does not add the same line twice.
      ++allHeld_;
      if (allHeldSources_.size() < options_.maxSources) allHeldSources_.insert(it->first);
      ++suppressed_;
      return false;
    }
    ++allWritten_;
  }
  ++s.written;
  return true;
}

void WarningLimiter::Flush(double now, const std::string& prefix, const Writer& write) {
  // Sources whose window ended with lines held back; written one by one while they are few.
  struct Ended {
    std::string name;
    uint64_t held;
    double seconds;
  };
  std::vector<Ended> ended;
  std::vector<std::string> quiet;
  double longest = 0;
  for (auto& [name, s] : sources_) {
    if (now - s.windowStart < options_.windowSeconds) continue;
    if (s.held > 0) {
      ended.push_back({name, s.held, now - s.windowStart});
      longest = std::max(longest, now - s.windowStart);
    }
    // A whole window without a line: the source is forgotten. Erasing waits until after the loop,
    // which would otherwise lose its iterator.
    if (s.written == 0 && s.held == 0) {
      quiet.push_back(name);
      continue;
    }
    s = Source{now, 0, 0};
  }
  for (auto& name : quiet) sources_.erase(name);

  uint64_t folded = 0;
  std::unordered_set<std::string> foldedSources;
  bool allEnded = allOpen_ && now - allStart_ >= options_.windowSeconds;
  if (allEnded && allHeld_ > 0) {
    folded += allHeld_;
    foldedSources = std::move(allHeldSources_);
    longest = std::max(longest, now - allStart_);
  }
  // Many summaries would themselves flood the log, so they merge into one line. With the shared
  // limit off, each source keeps its own.
  bool fold = options_.linesPerWindowAllSources &&
              (ended.size() > options_.summariesPerFlush || folded > 0);
  for (auto& e : ended) {
    if (fold) {
      folded += e.held;
      foldedSources.insert(e.name);
    } else {
      write(prefix + std::to_string(e.held) + " more from peer " + e.name + " in the last " +
            Seconds(e.seconds) + " s");
    }
  }
  if (folded > 0)
    write(prefix + std::to_string(folded) + " more from " + std::to_string(foldedSources.size()) +
          " peers in the last " + Seconds(longest) + " s");
  if (allEnded) {
    allOpen_ = false;
    allWritten_ = 0;
    allHeld_ = 0;
    allHeldSources_.clear();
  }
}

}  // namespace net
