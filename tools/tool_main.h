#pragma once

// What the reference servers' programs share: reading whole numbers from their flags, the usage
// error, and running until SIGINT or SIGTERM.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

namespace tools {

inline bool ParseWholeNumber(const std::string& text, long long& out) {
  try {
    size_t used = 0;
    out = std::stoll(text, &used);
    return used == text.size();
  } catch (...) {
    return false;
  }
}

// Prints "TOOL: WHY" on standard error; the exit status of a bad command line.
inline int Usage(const char* tool, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", tool, why.c_str());
  return 2;
}

inline volatile std::sig_atomic_t& StopFlag() {
  static volatile std::sig_atomic_t stop = 0;
  return stop;
}

// Returns once SIGINT or SIGTERM arrives.
inline void WaitForStopSignal() {
  std::signal(SIGINT, [](int) { StopFlag() = 1; });
  std::signal(SIGTERM, [](int) { StopFlag() = 1; });
  while (!StopFlag()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace tools
