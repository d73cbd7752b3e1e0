#pragma once

// Rate-limited warnings about what peers send. Each source (a peer, a player, an address) may
// write a few lines per window; the rest are counted, and when the window ends one summary line
// says how many more there were. A source is never silenced for good: the next window writes
// again. The number of sources followed is capped; the ones past the cap share one entry. The
// lines of all sources together have a cap per window as well: when many sources speak at once
// (many addresses refused together), the lines past it and the summaries of many sources fold
// into one line for all of them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace net {

class WarningLimiter {
 public:
  struct Options {
    double windowSeconds = 10;
    uint32_t linesPerWindow = 5;
    size_t maxSources = 256;
    // Lines of every source together per window (0: no cap), and how many sources' summaries
    // are written one by one before they fold into one line.
    uint32_t linesPerWindowAllSources = 40;
    uint32_t summariesPerFlush = 5;
  };
  using Writer = std::function<void(const std::string& line)>;

  WarningLimiter();
  explicit WarningLimiter(Options options);

  // Counts one warning of `source` at `now` (seconds). True when the line may be written.
  bool Allow(const std::string& source, double now);
  // Writes "N more from peer SOURCE in the last S s" (after `prefix`) for every window that has
  // ended with suppressed lines, or "N more from K peers in the last S s" for many sources at
  // once, and forgets sources that went quiet.
  void Flush(double now, const std::string& prefix, const Writer& write);

  // Every warning counted, and those held back.
  uint64_t Counted() const { return counted_; }
  uint64_t Suppressed() const { return suppressed_; }

  static constexpr const char* kOtherSources = "(other peers)";

 private:
  struct Source {
    double windowStart = 0;
    uint32_t written = 0;
    uint64_t held = 0;
  };

  Options options_;
  std::unordered_map<std::string, Source> sources_;
  uint64_t counted_ = 0;
  uint64_t suppressed_ = 0;
  // The window of all sources together.
  bool allOpen_ = false;
  double allStart_ = 0;
  uint32_t allWritten_ = 0;
  uint64_t allHeld_ = 0;
  std::unordered_set<std::string> allHeldSources_;
};

}  // namespace net
