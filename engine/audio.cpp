/*
 * Mixes clip sources and streams into interleaved stereo, for an SDL queue or a null device.
 * Sources register themselves with AudioSystem, which keeps plain pointers and does not own them.
 * Update works out how many frames are due, from the queue depth on a device or from elapsed time
 * without one. It then mixes them in chunks, or only moves the playback positions when nobody
 * would hear or capture the result.
 */
#include "engine/audio.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/audio_source.h"
#include "engine/audio_stream_source.h"
#include "engine/log.h"

namespace engine {

namespace {
// Queue depth kept on the device, and the most mixed in one go.
constexpr int kTargetQueuedFrames = AudioSystem::kSampleRate * 75 / 1000;
constexpr int kChunkFrames = 2048;
// The null device keeps at most this much captured sound.
constexpr size_t kMaxCapturedSamples =
    size_t{AudioSystem::kSampleRate} * AudioSystem::kChannels * 60;
}  // namespace

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples)
    : name_(std::move(name)) {
  // Returning early keeps the default rate of 48000, so Length() divides by a nonzero rate and
  // gives 0.
  if (sampleRate <= 0 || channels <= 0) {
    LogWarning("AudioClip '" + name_ + "': bad format (rate " + std::to_string(sampleRate) +
               ", channels " + std::to_string(channels) + "), clip left empty");
    return;
  }
  sampleRate_ = sampleRate;
  channels_ = channels;
  // Seven stereo samples become six, so frames_ is 3 and matches the data exactly.
  samples.resize(samples.size() - samples.size() % static_cast<size_t>(channels));
  frames_ = static_cast<int>(samples.size() / static_cast<size_t>(channels));
  data_ = std::move(samples);
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int sampleRate, int channels,
                                             std::vector<float> samples) {
  return std::make_shared<AudioClip>(std::move(name), sampleRate, channels, std::move(samples));
}

AudioSystem::AudioSystem(bool nullDevice) {
  if (!nullDevice) OpenDevice();
}

AudioSystem::~AudioSystem() {
  // Sources may outlive the system; a null system_ tells them it is gone.
  for (AudioSource* s : sources_) s->system_ = nullptr;
  sources_.clear();
  for (AudioStreamSource* s : streams_) s->system_ = nullptr;
  streams_.clear();
  CloseDevice();
}

bool AudioSystem::OpenDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    LogInfo(std::string("Audio: no sound device (") + SDL_GetError() + "), using the null device");
    return false;
  }
  sdlAudioInit_ = true;
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.channels = kChannels;
  want.samples = 1024;
  want.callback = nullptr;  // pushed with SDL_QueueAudio from the main thread
  SDL_AudioSpec have{};
  want.format = AUDIO_F32SYS;
  // No format changes are allowed, so SDL converts for the hardware and the mixer can rely on its
  // own rate and channel count. Float is tried first, then 16-bit.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  deviceFloat_ = true;
  if (device_ == 0) {
    want.format = AUDIO_S16SYS;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    deviceFloat_ = false;
  }
  if (device_ == 0) {
    LogInfo(std::string("Audio: no sound device (") + SDL_GetError() + "), using the null device");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdlAudioInit_ = false;
    return false;
  }
  // SDL opens devices paused.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioSystem::CloseDevice() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (sdlAudioInit_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdlAudioInit_ = false;
  }
}

void AudioSystem::SetMasterVolume(float volume) {
  // Clamp would let NaN through and spoil the whole mix; infinity also becomes 0, not 1.
  masterVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

void AudioSystem::Register(AudioSource* source) {
  // A source listed twice would be mixed and advanced twice per update.
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end())
    sources_.push_back(source);
  source->system_ = this;
}

void AudioSystem::Unregister(AudioSource* source) {
  std::erase(sources_, source);
  source->system_ = nullptr;
}

void AudioSystem::RegisterStream(AudioStreamSource* stream) {
  if (std::find(streams_.begin(), streams_.end(), stream) == streams_.end())
    streams_.push_back(stream);
  stream->system_ = this;
}

void AudioSystem::UnregisterStream(AudioStreamSource* stream) {
  std::erase(streams_, stream);
  stream->system_ = nullptr;
}

int AudioSystem::PlayingCount() const {
  int n = 0;
  for (const AudioSource* s : sources_)
    if (s->IsPlaying()) ++n;
  return n;
}

void AudioSystem::SetCapture(bool capture) {
  capture_ = capture;
  if (!capture) captured_.clear();
}

std::vector<float> AudioSystem::TakeCaptured() {
  return std::exchange(captured_, {});
}

void AudioSystem::Mix(std::span<float> out) {
  std::fill(out.begin(), out.end(), 0.0f);
  const int frames = static_cast<int>(out.size() / kChannels);
  if (frames == 0) return;
  for (AudioSource* s : sources_)
    if (s->IsPlaying()) s->MixInto(out.data(), frames, s->Volume() * masterVolume_);
  // Walks a copy, so a stream may unregister while it is mixed. The loop over sources_ has no
  // copy, so mixing a clip source must not change that list.
  for (AudioStreamSource* s : std::vector(streams_)) s->MixInto(out.data(), frames, masterVolume_);
  // Clamped after summing: two sources at 0.8 make 1.6, which becomes 1.0.
  for (float& v : out) v = std::clamp(v, -1.0f, 1.0f);
}

void AudioSystem::Advance(int frames) {
  for (AudioSource* s : sources_)
    if (s->IsPlaying()) s->AdvanceBy(frames);
  for (AudioStreamSource* s : std::vector(streams_)) s->Skip(frames);
}

void AudioSystem::Update(float unscaledDt) {
  if (paused_) return;
  int frames = 0;
  if (device_ != 0) {
    const int bytesPerFrame = kChannels * (deviceFloat_ ? 4 : 2);
    // A frame takes 8 bytes as float or 4 as 16-bit. With 9600 float bytes queued, 1200 frames
    // remain and 2400 more are mixed to reach 3600.
    const int queued = static_cast<int>(SDL_GetQueuedAudioSize(device_)) / bytesPerFrame;
    frames = std::max(0, kTargetQueuedFrames - queued);
  } else {
    double dt = std::isfinite(unscaledDt) && unscaledDt > 0 ? unscaledDt : 0.0;
    double want = dt * kSampleRate + frameRemainder_;
    frames = static_cast<int>(std::floor(want));
    // Carries the fraction so the clock does not drift: 100.5 frames due plays 100, and the same
    // again plays 101.
    frameRemainder_ = want - frames;
    if (!capture_) {
      Advance(frames);
      return;
    }
  }
  while (frames > 0) {
    // An empty device queue is filled in two rounds, 2048 and then 1552 frames.
    const int n = std::min(frames, kChunkFrames);
    frames -= n;
    scratch_.resize(static_cast<size_t>(n) * kChannels);
    Mix(scratch_);
    if (device_ == 0) {
      // A chunk that would pass the one-minute limit is dropped whole, though Mix has already
      // advanced the sources.
      if (captured_.size() + scratch_.size() <= kMaxCapturedSamples)
        captured_.insert(captured_.end(), scratch_.begin(), scratch_.end());
    } else if (deviceFloat_) {
      SDL_QueueAudio(device_, scratch_.data(),
                     static_cast<Uint32>(scratch_.size() * sizeof(float)));
    } else {
      scratch16_.resize(scratch_.size());
      for (size_t i = 0; i < scratch_.size(); ++i)
        scratch16_[i] = static_cast<int16_t>(std::lrint(scratch_[i] * 32767.0f));
      SDL_QueueAudio(device_, scratch16_.data(),
                     static_cast<Uint32>(scratch16_.size() * sizeof(int16_t)));
    }
  }
}

}  // namespace engine
