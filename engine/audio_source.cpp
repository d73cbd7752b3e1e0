/*
 * Keeps a fractional read position in a clip and mixes from it, resampling by linear
 * interpolation, into the AudioSystem's stereo buffer. Setters and Play or Stop only change state;
 * the position moves when the system calls MixInto, or AdvanceBy when no samples are needed. Both
 * wrap a looping clip and rewind one that has ended. The source registers in Awake and detaches in
 * OnDestroy or, at the latest, in its destructor.
 */
#include "engine/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/log.h"

namespace engine {

AudioSource::~AudioSource() {
  Detach();
}

void AudioSource::Detach() {
  if (system_) system_->Unregister(this);
}

void AudioSource::Awake() {
  GetApp().Audio().Register(this);
}

void AudioSource::OnEnable() {
  if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() {
  Stop();
}

void AudioSource::OnDestroy() {
  Stop();
  Detach();
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
  // Stops first, because the position and a pending seek count frames of the old clip.
  Stop();
  clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
  // Clamping would let NaN through, so values that are not finite are replaced first: silence
  // here, normal speed in SetPitch.
  volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

void AudioSource::SetPitch(float pitch) {
  pitch_ = std::isfinite(pitch) ? std::clamp(pitch, 0.0f, 3.0f) : 1.0f;
}

void AudioSource::Play() {
  if (!system_ || !IsActiveAndEnabled()) {
    LogWarning("Can not play a disabled audio source");
    return;
  }
  if (!clip_) return;
  // A position set while stopped is used once; the flag is then cleared so that calling Play again
  // restarts from frame 0.
  if (!seekPending_) position_ = 0;
  seekPending_ = false;
  playing_ = true;
}

void AudioSource::Stop() {
  playing_ = false;
  seekPending_ = false;
  position_ = 0;
}

void AudioSource::Finish() {
  Stop();
}

bool AudioSource::SetTimeSamples(int frame) {
  if (!clip_ || frame < 0 || frame >= clip_->Samples()) return false;
  position_ = frame;
  // While playing, the new position takes effect directly. Only a stopped source has to remember
  // it for Play.
  seekPending_ = !playing_;
  return true;
}

int AudioSource::TimeSamples() const {
  return static_cast<int>(std::floor(position_));
}

void AudioSource::SetTime(float seconds) {
  if (!clip_ || clip_->Samples() == 0) return;
  double frame = std::isfinite(seconds) ? static_cast<double>(seconds) * clip_->SampleRate() : 0;
  // The last frame is the upper limit, so a time past the end does not count as finished at once.
  position_ = std::clamp(frame, 0.0, static_cast<double>(clip_->Samples() - 1));
  seekPending_ = !playing_;
}

float AudioSource::Time() const {
  return clip_ ? static_cast<float>(position_ / clip_->SampleRate()) : 0.0f;
}

double AudioSource::Step() const {
  // Clip frames per output frame: a clip at half the mixer's rate with pitch 1 gives 0.5, with
  // pitch 2 it gives 1. Needs a clip, so callers test for one first.
  return static_cast<double>(pitch_) * clip_->SampleRate() / AudioSystem::kSampleRate;
}

void AudioSource::AdvanceBy(int frames) {
  const int n = clip_ ? clip_->Samples() : 0;
  if (n == 0) {
    Finish();
    return;
  }
  position_ += Step() * frames;
  if (position_ < n) return;
  // The remainder keeps the overshoot, so the loop stays in time: position 102.5 in a clip of 100
  // frames continues at 2.5.
  if (loop_)
    position_ = std::fmod(position_, static_cast<double>(n));
  else
    Finish();
}

void AudioSource::SetSpatialGains(float left, float right) {
  spatialLeft_ = std::clamp(left, 0.0f, 1.0f);
  spatialRight_ = std::clamp(right, 0.0f, 1.0f);
}

// Adds to what is already in out. The stored volume is not applied here, so it has to be part of
// gain.
void AudioSource::MixInto(float* out, int frames, float gain) {
  const int n = clip_ ? clip_->Samples() : 0;
  if (n == 0) {
    Finish();
    return;
  }
  const int ch = clip_->Channels();
  const float* data = clip_->Data().data();
  const double step = Step();
  for (int f = 0; f < frames; ++f) {
    if (position_ >= n) {
      if (!loop_) break;
      position_ = std::fmod(position_, static_cast<double>(n));
    }
    const int i = static_cast<int>(position_);
    const float t = static_cast<float>(position_ - i);
    // The frame to blend towards: at the last frame a loop uses frame 0 for a seamless join, and a
    // single play repeats the last frame instead of reading past the data.
    const int j = i + 1 < n ? i + 1 : (loop_ ? 0 : i);
    const float* a = data + static_cast<size_t>(i) * ch;
    const float* b = data + static_cast<size_t>(j) * ch;
    const float left = a[0] + (b[0] - a[0]) * t;
    const float right = ch > 1 ? a[1] + (b[1] - a[1]) * t : left;
    out[2 * f] += left * gain * spatialLeft_;
    out[2 * f + 1] += right * gain * spatialRight_;
    position_ += step;
  }
  // The last step may have passed the end after the check at the loop's top, so IsPlaying is
  // settled here and not one buffer later.
  if (position_ >= n) {
    if (loop_)
      position_ = std::fmod(position_, static_cast<double>(n));
    else
      Finish();
  }
}

}  // namespace engine
