/*
 * Feeds samples from a callback into the stereo mix, the same value on both sides. Enabling
 * registers the source with the AudioSystem, which then calls MixInto or Skip; disabling or
 * destroying it detaches it.
 */
#include "engine/audio_stream_source.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/audio.h"

namespace engine {

AudioStreamSource::~AudioStreamSource() {
  Detach();
}

void AudioStreamSource::Detach() {
  if (system_) system_->UnregisterStream(this);
}

void AudioStreamSource::OnEnable() {
  GetApp().Audio().RegisterStream(this);
}

void AudioStreamSource::OnDisable() {
  Detach();
}

void AudioStreamSource::OnDestroy() {
  Detach();
}

void AudioStreamSource::SetVolume(float volume) {
  volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

void AudioStreamSource::Pull(int frames) {
  // Zeroed first, so a missing reader yields silence and no samples of the previous call are
  // repeated.
  scratch_.assign(static_cast<size_t>(frames), 0.0f);
  if (reader) reader(scratch_);
}

void AudioStreamSource::MixInto(float* out, int frames, float gain) {
  // Reads before the mute test, since a muted stream must still use up its samples.
  Pull(frames);
  if (mute_) return;
  const float g = gain * volume_;
  for (int f = 0; f < frames; ++f) {
    const float v = scratch_[static_cast<size_t>(f)] * g;
    out[2 * f] += v;
    out[2 * f + 1] += v;
  }
}

void AudioStreamSource::Skip(int frames) {
  if (skipper)
    skipper(frames);
  else
    Pull(frames);
}

}  // namespace engine
