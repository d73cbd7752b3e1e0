#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

class App;

// Voice sound: mono at 48 kHz, in frames of 20 ms.
inline constexpr int kVoiceSampleRate = 48000;
inline constexpr int kVoiceFrameSamples = kVoiceSampleRate / 50;

// A microphone, polled from the main thread. Open only while recording.
class Microphone {
 public:
  virtual ~Microphone() = default;
  // `now` is the App's unscaled clock in seconds.
  virtual bool Open(double now) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Appends the mono samples captured since the last read (or since Open).
  virtual void Read(double now, std::vector<float>& out) = 0;
  virtual std::string Name() const = 0;
};

// Which microphone an App's recorder opens.
enum class MicrophoneKind {
  Device,  // the SDL capture device
  Null,    // silence at the App's clock
  File     // a sound that "plays into" the microphone from the App's start
};

struct MicrophoneSettings {
  MicrophoneKind kind = MicrophoneKind::Null;
  // File: mono samples at 48 kHz, and the App time at which they start.
  std::shared_ptr<const std::vector<float>> sound;
  double soundStart = 0;
};

// An App's choice; first use picks the device, unless the App plays on the null sound device.
MicrophoneSettings& MicrophoneSettingsOf(App& app);
// Reads `file` (any rate and channel count) as the App's microphone, starting now. False, with
// the reason in `error`, when the file cannot be read; the setting is then left as it was.
bool UseMicrophoneFile(App& app, const std::string& file, std::string* error = nullptr);
// The same from samples (mono, 48 kHz).
void UseMicrophoneSound(App& app, std::vector<float> mono48k);

// A new microphone of the App's kind (closed).
std::unique_ptr<Microphone> CreateMicrophone(App& app);

// Linear resampling of mono sound to 48 kHz.
std::vector<float> ResampleTo48k(const std::vector<float>& mono, int sampleRate);

}  // namespace engine
