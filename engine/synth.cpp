/*
 * Renders a ToneSpec into mono samples and wraps them in an AudioClip. MakeTone first forces the
 * fields into usable ranges, then splits the clip into one or two notes and has RenderNote fill
 * each part of a single buffer. RenderNote steps a phase counted in cycles, shapes the wave from
 * it and applies volume and fade. One noise generator, seeded from the name, runs through both
 * notes, so the order of draws is part of the result.
 */
#include "engine/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace engine {

namespace {

float Clean(float v, float lo, float hi, float fallback) {
  // NaN and infinities take the fallback; clamp alone would let a NaN through.
  return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

uint64_t NameSeed(const std::string& name) {
  uint64_t h = 1469598103934665603ULL;  // FNV-1a
  for (unsigned char c : name) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  // Xorshift stays at zero forever once its state is zero, so that seed is replaced.
  return h ? h : 1;
}

struct Noise {
  uint64_t state;
  float Next() {  // xorshift64, mapped to [-1, 1]
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // The top 24 bits fit a float exactly. Dividing by 2^23 gives 0 to just under 2, so the result
    // runs from -1 to just under 1.
    return static_cast<float>(state >> 40) / static_cast<float>(1 << 23) - 1.0f;
  }
};

float Envelope(double t, double length, double attack, double decay) {
  double e = 1;
  if (attack > 0 && t < attack) e = t / attack;
  // Where fade-in and fade-out overlap in a short note, the lower one wins. With length 0.1 and
  // decay 0.05, t = 0.075 gives 0.5.
  if (decay > 0 && length - t < decay) e = std::min(e, std::max(0.0, (length - t) / decay));
  return static_cast<float>(e);
}

// Writes one note of `count` samples at `out`, sweeping f0 -> f1.
void RenderNote(float* out, int count, int rate, Waveform wave, double f0, double f1, double attack,
                double decay, float volume, Noise& noise) {
  const double length = static_cast<double>(count) / rate;
  double phase = 0;
  float held = noise.Next();
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / rate;
    // Dividing by count - 1 makes the last sample reach f1 exactly; a single sample would divide
    // by zero, so it takes f0.
    const double f = count > 1 ? f0 + (f1 - f0) * i / (count - 1) : f0;
    float v = 0;
    switch (wave) {
      case Waveform::Sine:
        v = static_cast<float>(std::sin(2 * std::numbers::pi * phase));
        break;
      case Waveform::Square:
        v = phase < 0.5 ? 1.0f : -1.0f;
        break;
      case Waveform::Triangle:
        v = static_cast<float>(phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase);
        break;
      case Waveform::Noise:
        v = held;
        break;
    }
    out[i] = v * volume * Envelope(t, length, attack, decay);
    // Phase is accumulated instead of computed from f * t, which keeps the wave continuous while
    // the frequency sweeps.
    double next = phase + f / rate;
    // Noise changes value twice per period, so the frequency still shapes it.
    if (std::floor(next * 2) != std::floor(phase * 2)) held = noise.Next();
    phase = next - std::floor(next);
  }
}

}  // namespace

std::shared_ptr<AudioClip> MakeTone(const ToneSpec& tone) {
  const int rate = tone.sampleRate >= 8000 && tone.sampleRate <= 192000 ? tone.sampleRate
                                                                        : AudioSystem::kSampleRate;
  const float nyquist = rate / 2.0f;
  const float duration = Clean(tone.duration, 0, 10, 0);
  const float volume = Clean(tone.volume, 0, 1, 0);
  const float attack = Clean(tone.attack, 0, 10, 0);
  const float decay = Clean(tone.decay, 0, 10, 0);
  const double f0 = Clean(tone.startFrequency, 1, nyquist, 440);
  // An end frequency that is not finite falls back to the start frequency, giving a steady note.
  const double f1 = Clean(tone.endFrequency, 1, nyquist, static_cast<float>(f0));
  const bool second = std::isfinite(tone.secondFrequency) && tone.secondFrequency > 0;

  const int total = static_cast<int>(std::lround(static_cast<double>(duration) * rate));
  int firstCount = total;
  if (second)
    firstCount = std::clamp(
        static_cast<int>(
            std::lround(static_cast<double>(Clean(tone.secondStart, 0, duration, 0)) * rate)),
        0, total);

  std::vector<float> samples(static_cast<size_t>(total), 0.0f);
  Noise noise{NameSeed(tone.name)};
  RenderNote(samples.data(), firstCount, rate, tone.waveform, f0, f1, attack, decay, volume, noise);
  if (second) {
    const double f2 = Clean(tone.secondFrequency, 1, nyquist, 440);
    RenderNote(samples.data() + firstCount, total - firstCount, rate, tone.waveform, f2, f2, attack,
               decay, volume, noise);
  }
  return AudioClip::Create(tone.name, rate, 1, std::move(samples));
}

}  // namespace engine
