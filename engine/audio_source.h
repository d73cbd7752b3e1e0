#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/audio.h"
#include "engine/component.h"

namespace engine {

// Plays one clip at a time through its App's AudioSystem, with which it is
// registered while it exists. Position and pitch are in the clip's frames.
class AudioSource : public Component {
 public:
  AudioSource() = default;
  ~AudioSource() override;

  // Setting a clip stops playback and rewinds.
  void SetClip(std::shared_ptr<AudioClip> clip);
  const std::shared_ptr<AudioClip>& Clip() const { return clip_; }

  // Clamped to [0, 1].
  void SetVolume(float volume);
  float Volume() const { return volume_; }
  // Playback rate factor, clamped to [0, 3]: 2 plays twice as fast.
  void SetPitch(float pitch);
  float Pitch() const { return pitch_; }
  void SetLoop(bool loop) { loop_ = loop; }
  bool Loop() const { return loop_; }
  // Plays when the source is enabled (default false).
  void SetPlayOnAwake(bool play) { playOnAwake_ = play; }
  bool PlayOnAwake() const { return playOnAwake_; }

  // Plays from the start, or from a position set while stopped.
  void Play();
  // Stops and rewinds.
  void Stop();
  bool IsPlaying() const { return playing_; }

  // 3D sound: 0 plays flat, 1 fully by the listener's distance and side (an AudioListener in
  // the scene sets the gains each frame).
  float spatialBlend = 0;
  enum class Rolloff { Logarithmic, Linear };
  Rolloff rolloff = Rolloff::Logarithmic;
  // Full volume up to minDistance; silent beyond maxDistance.
  float minDistance = 1;
  float maxDistance = 50;
  // Left and right gains from the listener (1 and 1 when flat).
  void SetSpatialGains(float left, float right);
  glm::vec2 SpatialGains() const { return {spatialLeft_, spatialRight_}; }

  // False without a clip or outside [0, Samples()).
  bool SetTimeSamples(int frame);
  int TimeSamples() const;
  // Clamped into the clip; nothing without a clip.
  void SetTime(float seconds);
  float Time() const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class AudioSystem;
  // Adds this source into interleaved stereo `out` for `frames` frames.
  void MixInto(float* out, int frames, float gain);
  void AdvanceBy(int frames);
  double Step() const;
  void Finish();
  void Detach();

  AudioSystem* system_ = nullptr;
  std::shared_ptr<AudioClip> clip_;
  double position_ = 0;
  float volume_ = 1;
  float pitch_ = 1;
  bool loop_ = false;
  bool playOnAwake_ = false;
  bool playing_ = false;
  bool seekPending_ = false;
  float spatialLeft_ = 1;
  float spatialRight_ = 1;
};

}  // namespace engine
