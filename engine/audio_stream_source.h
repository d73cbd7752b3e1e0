#pragma once

#include <functional>
#include <span>

#include "engine/component.h"

namespace engine {

class AudioSystem;

// Plays a mono stream at AudioSystem::kSampleRate that code fills as it is played (a remote
// voice): the mixer asks `reader` for the next samples whenever it advances, also while the
// source is muted, so the stream keeps its pace; where nobody hears them (no device, no
// capture) it asks `skipper` to pass them by instead, when there is one. Registered with its
// App's AudioSystem while it exists and is enabled.
class AudioStreamSource : public Component {
 public:
  ~AudioStreamSource() override;

  // Fills all of `out`; silence where there is nothing to play.
  std::function<void(std::span<float> out)> reader;
  // Moves the stream on by `frames` samples as reading them would, without the samples.
  std::function<void(int frames)> skipper;

  // Clamped to [0, 1].
  void SetVolume(float volume);
  float Volume() const { return volume_; }
  void SetMute(bool mute) { mute_ = mute; }
  bool Mute() const { return mute_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class AudioSystem;
  // Adds the next `frames` samples into interleaved stereo `out`.
  void MixInto(float* out, int frames, float gain);
  void Skip(int frames);
  void Pull(int frames);
  void Detach();

  AudioSystem* system_ = nullptr;
  std::vector<float> scratch_;
  float volume_ = 1;
  bool mute_ = false;
};

}  // namespace engine
