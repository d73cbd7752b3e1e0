#pragma once

#include <memory>
#include <string>

#include "engine/audio.h"

namespace engine {

enum class Waveform { Sine, Square, Triangle, Noise };

// A generated placeholder sound: one note sweeping from startFrequency to
// endFrequency, optionally followed by a second steady note.
struct ToneSpec {
  std::string name = "tone";
  Waveform waveform = Waveform::Sine;
  float startFrequency = 440;  // Hz
  float endFrequency = 440;    // Hz, reached at the end of the first note
  float duration = 0.2f;       // seconds, whole clip
  float attack = 0.005f;       // seconds of linear fade-in, per note
  float decay = 0.05f;         // seconds of linear fade-out at the end of each note
  float volume = 0.5f;         // peak level, [0, 1]
  // Second note: 0 Hz means none. It starts secondStart seconds into the clip.
  float secondFrequency = 0;
  float secondStart = 0.1f;
  int sampleRate = AudioSystem::kSampleRate;
};

// Mono clip of the tone. The same ToneSpec always gives the same samples (noise
// is seeded from the name). Out-of-range values are clamped: duration to
// [0, 10] s, frequencies to [1, sampleRate / 2], volume to [0, 1]; a sample
// rate outside [8000, 192000] becomes 48000.
std::shared_ptr<AudioClip> MakeTone(const ToneSpec& tone);

}  // namespace engine
