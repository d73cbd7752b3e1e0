#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioSource;
class AudioStreamSource;

// A sound held in memory: interleaved float samples in [-1, 1].
class AudioClip {
 public:
  // Bad formats (rate or channels not positive) give an empty clip and a warning;
  // a trailing partial frame is dropped.
  AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples);

  static std::shared_ptr<AudioClip> Create(std::string name, int sampleRate, int channels,
                                           std::vector<float> samples);

  const std::string& Name() const { return name_; }
  int SampleRate() const { return sampleRate_; }
  int Channels() const { return channels_; }
  const std::vector<float>& Data() const { return data_; }
  // Length in frames (one sample per channel).
  int Samples() const { return frames_; }
  // Length in seconds.
  float Length() const { return static_cast<float>(frames_) / static_cast<float>(sampleRate_); }

 private:
  std::string name_;
  int sampleRate_ = 48000;
  int channels_ = 1;
  int frames_ = 0;
  std::vector<float> data_;
};

// Sound output: sources mixed on the SDL audio device, or on a null device
// that plays silently on the App's clock.
class AudioSystem {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;

  // nullDevice false tries the SDL device first and falls back to the null
  // device when there is none.
  explicit AudioSystem(bool nullDevice);
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;
  ~AudioSystem();

  // Advances playback; the App calls it once per frame. On the device it mixes
  // enough to keep about 75 ms queued; on the null device it advances the
  // sources by unscaledDt.
  void Update(float unscaledDt);

  bool IsNullDevice() const { return device_ == 0; }

  // Multiplies every source (the listener volume), clamped to [0, 1].
  void SetMasterVolume(float volume);
  float MasterVolume() const { return masterVolume_; }
  // While paused no source advances and nothing is mixed.
  void SetPaused(bool paused) { paused_ = paused; }
  bool IsPaused() const { return paused_; }

  // Renders out.size() / 2 frames of interleaved stereo at kSampleRate, clamped
  // to [-1, 1], and advances the playing sources by as much.
  void Mix(std::span<float> out);

  // The null device keeps what it would have played (for tests).
  void SetCapture(bool capture);
  std::vector<float> TakeCaptured();

  int PlayingCount() const;
  const std::vector<AudioSource*>& Sources() const { return sources_; }
  // Streamed sources (voices), mixed after the clip sources.
  const std::vector<AudioStreamSource*>& Streams() const { return streams_; }

 private:
  friend class AudioSource;
  friend class AudioStreamSource;
  void Register(AudioSource* source);
  void Unregister(AudioSource* source);
  void RegisterStream(AudioStreamSource* stream);
  void UnregisterStream(AudioStreamSource* stream);
  void Advance(int frames);
  bool OpenDevice();
  void CloseDevice();

  std::vector<AudioSource*> sources_;
  std::vector<AudioStreamSource*> streams_;
  std::vector<float> scratch_;
  std::vector<int16_t> scratch16_;
  std::vector<float> captured_;
  uint32_t device_ = 0;
  bool deviceFloat_ = true;
  bool sdlAudioInit_ = false;
  bool capture_ = false;
  bool paused_ = false;
  float masterVolume_ = 1;
  double frameRemainder_ = 0;
};

}  // namespace engine
