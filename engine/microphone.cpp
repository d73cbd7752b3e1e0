/*
 * Supplies mono voice samples from silence, a stored sound or an SDL capture device behind one
 * Microphone interface. Settings kept in the App's state decide which: MicrophoneSettingsOf picks
 * a default on first use, the UseMicrophone functions replace it with a sound, and
 * CreateMicrophone builds the matching object. The caller then opens it and calls Read, which
 * appends whatever has come due since the last read. The silent and file kinds work that out from
 * the time passed in, while the device kind ignores it.
 */
#include "engine/microphone.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/wav_file.h"

namespace engine {

namespace {

// Whole samples of the App clock between two times.
size_t SamplesBetween(double from, double to) {
  // Also covers a clock that runs backwards, where the negative difference could not be converted
  // to size_t.
  if (!(to > from)) return 0;
  // Rounding the end points, not the length, keeps reads from drifting: ends at 10.6 and 21.2
  // samples give 10 and then 11, where rounding each length down would give 10 twice.
  return static_cast<size_t>(std::floor(to * kVoiceSampleRate) -
                             std::floor(from * kVoiceSampleRate));
}

class NullMicrophone : public Microphone {
 public:
  bool Open(double now) override {
    open_ = true;
    // Counting restarts here, so the time spent closed yields no samples.
    last_ = now;
    return true;
  }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  void Read(double now, std::vector<float>& out) override {
    if (!open_) return;
    // At most a second at once (a long stall gives one second of silence).
    out.resize(out.size() + std::min<size_t>(SamplesBetween(last_, now), kVoiceSampleRate), 0.0f);
    // Moves up to now even when the second's cap cut the output, so the rest of a stall is
    // dropped, not made up later.
    last_ = std::max(last_, now);
  }
  std::string Name() const override { return "null microphone"; }

 private:
  bool open_ = false;
  double last_ = 0;
};

// Plays a sound along the clock. Its first sample belongs to the start time, not to Open, so
// opening half a second late joins it half a second in. The sound must not be null, since Read
// uses it unchecked.
class FileMicrophone : public Microphone {
 public:
  FileMicrophone(std::shared_ptr<const std::vector<float>> sound, double start)
      : sound_(std::move(sound)), start_(start) {}
  bool Open(double now) override {
    open_ = true;
    position_ = Index(now);
    return true;
  }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  void Read(double now, std::vector<float>& out) override {
    if (!open_) return;
    const int64_t to = Index(now);
    if (to <= position_) return;
    // After a long stall only the newest second is delivered and older samples are skipped, which
    // keeps the sound in step with the clock.
    const int64_t from = std::max(position_, to - int64_t{kVoiceSampleRate});
    const auto& s = *sound_;
    // Indexes before the start or past the end give silence; the sound does not loop. Going from
    // 100 to 200 in a sound of 150 samples gives 50 samples and 50 zeros.
    for (int64_t i = from; i < to; ++i)
      out.push_back(i >= 0 && i < static_cast<int64_t>(s.size()) ? s[static_cast<size_t>(i)]
                                                                 : 0.0f);
    position_ = to;
  }
  std::string Name() const override { return "file microphone"; }

 private:
  int64_t Index(double now) const {
    return static_cast<int64_t>(std::floor(now * kVoiceSampleRate)) -
           static_cast<int64_t>(std::floor(start_ * kVoiceSampleRate));
  }
  std::shared_ptr<const std::vector<float>> sound_;
  double start_;
  bool open_ = false;
  int64_t position_ = 0;
};

class SdlMicrophone : public Microphone {
 public:
  ~SdlMicrophone() override { Close(); }
  bool Open(double) override {
    // A second Open would otherwise lose the handle of the first device.
    if (device_ != 0) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      LogWarning(std::string("Microphone: no audio (") + SDL_GetError() + ")");
      return false;
    }
    SDL_AudioSpec want{};
    want.freq = kVoiceSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kVoiceFrameSamples;
    want.callback = nullptr;  // drained with SDL_DequeueAudio on the main thread
    SDL_AudioSpec have{};
    // The 1 asks for capture. The final 0 allows no changes to the format, so SDL converts to what
    // was asked for and `have` needs no check.
    device_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (device_ == 0) {
      LogWarning(std::string("Microphone: no capture device (") + SDL_GetError() + ")");
      // SDL counts subsystem starts, so each successful one needs a matching quit, here and in
      // Close.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    // SDL opens devices paused; nothing is recorded before this call.
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }
  void Close() override {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
  }
  bool IsOpen() const override { return device_ != 0; }
  void Read(double, std::vector<float>& out) override {
    if (device_ == 0) return;
    float chunk[kVoiceFrameSamples];
    // At most a second per read, so a stalled frame cannot grow the buffer without end.
    for (int i = 0; i < 50; ++i) {
      // Sizes are in bytes, and the last chunk may be partly filled. Audio beyond the loop's limit
      // stays queued for the next read.
      Uint32 got = SDL_DequeueAudio(device_, chunk, sizeof chunk);
      if (got == 0) break;
      out.insert(out.end(), chunk, chunk + got / sizeof(float));
    }
  }
  std::string Name() const override { return "capture device"; }

 private:
  SDL_AudioDeviceID device_ = 0;
};

struct MicrophoneState {
  bool chosen = false;
  MicrophoneSettings settings;
};

}  // namespace

MicrophoneSettings& MicrophoneSettingsOf(App& app) {
  auto& state = app.State<MicrophoneState>();
  // The default is chosen once per App, so later changes through the returned reference are kept.
  if (!state.chosen) {
    state.chosen = true;
    // A machine without a sound device for output is taken to have no microphone either.
    const bool device = !app.Options().nullAudio && !app.Audio().IsNullDevice();
    state.settings.kind = device ? MicrophoneKind::Device : MicrophoneKind::Null;
  }
  return state.settings;
}

std::vector<float> ResampleTo48k(const std::vector<float>& mono, int sampleRate) {
  // The empty case must leave here, because size() - 1 below would wrap around.
  if (sampleRate == kVoiceSampleRate || sampleRate <= 0 || mono.empty()) return mono;
  const double step = static_cast<double>(sampleRate) / kVoiceSampleRate;
  // Counts the outputs that fall at or before the last input. Three samples at half the target
  // rate have step 0.5 and give floor(2 / 0.5) + 1 = 5, at positions 0, 0.5, 1, 1.5 and 2.
  const size_t n = static_cast<size_t>(std::floor((mono.size() - 1) / step)) + 1;
  std::vector<float> out(n);
  for (size_t i = 0; i < n; ++i) {
    const double x = i * step;
    const size_t a = static_cast<size_t>(x);
    // At the last input there is no right neighbour, so it is blended with itself.
    const size_t b = std::min(a + 1, mono.size() - 1);
    const float t = static_cast<float>(x - static_cast<double>(a));
    out[i] = mono[a] + (mono[b] - mono[a]) * t;
  }
  return out;
}

void UseMicrophoneSound(App& app, std::vector<float> mono48k) {
  MicrophoneSettings& s = MicrophoneSettingsOf(app);
  s.kind = MicrophoneKind::File;
  s.sound = std::make_shared<const std::vector<float>>(std::move(mono48k));
  // The times given to Open and Read must come from this same clock for the sound to line up.
  s.soundStart = app.GetTime().unscaledTime;
}

bool UseMicrophoneFile(App& app, const std::string& file, std::string* error) {
  auto sound = ReadWav(file, error);
  // A file that cannot be read leaves the current settings as they were.
  if (!sound) return false;
  UseMicrophoneSound(app, ResampleTo48k(sound->Mono(), sound->sampleRate));
  return true;
}

std::unique_ptr<Microphone> CreateMicrophone(App& app) {
  const MicrophoneSettings& s = MicrophoneSettingsOf(app);
  switch (s.kind) {
    case MicrophoneKind::Device:
      return std::make_unique<SdlMicrophone>();
    case MicrophoneKind::File:
      // A file kind without a sound falls through to the null microphone, so the result is never
      // null.
      if (s.sound) return std::make_unique<FileMicrophone>(s.sound, s.soundStart);
      break;
    case MicrophoneKind::Null:
      break;
  }
  return std::make_unique<NullMicrophone>();
}

}  // namespace engine
