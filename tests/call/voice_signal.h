#pragma once

// Test signals and their comparison: a tone and a speech-like chirp at 48 kHz, the delay of a
// heard signal against the spoken one, and the signal-to-noise ratio after alignment.

#include <cmath>
#include <numbers>
#include <vector>

namespace calltest {

inline constexpr int kRate = 48000;

// `seconds` of silence, then a 440 Hz tone, then a chirp from 300 Hz to 1.5 kHz with a
// syllable-like envelope, each `partSeconds` long, then silence.
inline std::vector<float> ToneThenChirp(double lead, double partSeconds, float amplitude = 0.4f) {
  const size_t leadN = static_cast<size_t>(lead * kRate);
  const size_t partN = static_cast<size_t>(partSeconds * kRate);
  std::vector<float> s(leadN + 2 * partN + kRate / 2, 0.0f);
  for (size_t i = 0; i < partN; ++i) {
    const double t = static_cast<double>(i) / kRate;
    s[leadN + i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * t));
    const double f0 = 300, f1 = 1500;
    const double phase = 2 * std::numbers::pi * (f0 * t + (f1 - f0) * t * t / (2 * partSeconds));
    const double envelope = 0.6 + 0.4 * std::sin(2 * std::numbers::pi * 4 * t);
    s[leadN + partN + i] = amplitude * static_cast<float>(envelope * std::sin(phase));
  }
  return s;
}

inline double Dot(const std::vector<float>& a, size_t at, const std::vector<float>& b, size_t bt,
                  size_t n, size_t step = 1) {
  double sum = 0;
  for (size_t i = 0; i < n; i += step) sum += static_cast<double>(a[at + i]) * b[bt + i];
  return sum;
}

// The lag (in samples, heard after spoken) in [0, maxLag] that best matches `heard` to the
// spoken window [from, from + n).
inline size_t BestLag(const std::vector<float>& spoken, const std::vector<float>& heard,
                      size_t from, size_t n, size_t maxLag) {
  size_t best = 0;
  double bestScore = -1e300;
  for (size_t lag = 0; lag <= maxLag; lag += 24) {
    if (from + lag + n > heard.size()) break;
    double score = Dot(spoken, from, heard, from + lag, n, 4);
    if (score > bestScore) bestScore = score, best = lag;
  }
  const size_t lo = best >= 24 ? best - 24 : 0;
  for (size_t lag = lo; lag <= best + 24 && from + lag + n <= heard.size(); ++lag) {
    double score = Dot(spoken, from, heard, from + lag, n, 2);
    if (score > bestScore) bestScore = score, best = lag;
  }
  return best;
}

// Signal-to-noise ratio in dB of `heard` (at `lag`) against the best-scaled spoken window.
inline double SnrDb(const std::vector<float>& spoken, const std::vector<float>& heard, size_t from,
                    size_t n, size_t lag) {
  const double xy = Dot(spoken, from, heard, from + lag, n);
  const double xx = Dot(spoken, from, spoken, from, n);
  if (xx <= 0) return -100;
  const double g = xy / xx;
  double signal = 0, noise = 0;
  for (size_t i = 0; i < n; ++i) {
    const double s = g * spoken[from + i];
    const double e = heard[from + lag + i] - s;
    signal += s * s;
    noise += e * e;
  }
  return 10 * std::log10(signal / std::max(noise, 1e-20));
}

inline double Rms(const std::vector<float>& s, size_t from, size_t n) {
  double sum = 0;
  for (size_t i = from; i < from + n && i < s.size(); ++i) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / static_cast<double>(std::max<size_t>(n, 1)));
}

}  // namespace calltest
