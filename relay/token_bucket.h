#pragma once

#include <algorithm>

namespace relay {

// `rate` tokens a second, up to `burst`. A take may run into debt (down to -burst), so a sender
// that keeps pushing past its allowance stays refused until it waits.
struct TokenBucket {
  double tokens = 0;
  double last = 0;

  static TokenBucket Full(double burst, double now) { return {burst, now}; }

  void Refill(double now, double rate, double burst) {
    if (now > last) tokens = std::min(burst, tokens + (now - last) * rate);
    last = std::max(last, now);
    tokens = std::min(tokens, burst);
  }
  bool Has(double amount) const { return tokens >= amount; }
  void Take(double amount, double burst) { tokens = std::max(tokens - amount, -burst); }
};

}  // namespace relay
