#pragma once

#include <memory>
#include <string>

#include "engine/wav_file.h"

namespace engine {

class App;

// Writes what an App's null sound device plays (the mix of every source) to a mono 16-bit WAV
// file at the mixer's rate, from now until it is destroyed.
class AudioFileOutput {
 public:
  // Null, with the reason in `error`, when the App plays on a real device or the file cannot be
  // made.
  static std::unique_ptr<AudioFileOutput> Open(App& app, const std::string& file,
                                               std::string* error = nullptr);
  AudioFileOutput(const AudioFileOutput&) = delete;
  AudioFileOutput& operator=(const AudioFileOutput&) = delete;
  ~AudioFileOutput();

  uint64_t SamplesWritten() const { return writer_.SamplesWritten(); }

 private:
  explicit AudioFileOutput(App& app) : app_(app) {}
  void Drain();

  App& app_;
  WavWriter writer_;
  int system_ = 0;
};

}  // namespace engine
