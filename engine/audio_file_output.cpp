/*
 * Takes the captured mix from the App's sound system once in each Audio phase, averages the stereo
 * frames to mono and appends them to a WAV writer. Capture starts only after the file has opened.
 * The destructor drains once more before it unhooks the system, so the samples since the last
 * frame are kept.
 */
#include "engine/audio_file_output.h"

#include <vector>

#include "engine/app.h"
#include "engine/audio.h"

namespace engine {

std::unique_ptr<AudioFileOutput> AudioFileOutput::Open(App& app, const std::string& file,
                                                       std::string* error) {
  if (!app.Audio().IsNullDevice()) {
    if (error) *error = "the sound plays on a device, not into a file";
    return nullptr;
  }
  std::unique_ptr<AudioFileOutput> out(new AudioFileOutput(app));
  if (!out->writer_.Open(file, AudioSystem::kSampleRate, 1, error)) return nullptr;
  app.Audio().SetCapture(true);
  out->system_ = app.AddSystem(FramePhase::Audio, [o = out.get()] { o->Drain(); });
  return out;
}

AudioFileOutput::~AudioFileOutput() {
  Drain();
  app_.RemoveSystem(system_);
  app_.Audio().SetCapture(false);
  writer_.Close();
}

void AudioFileOutput::Drain() {
  std::vector<float> stereo = app_.Audio().TakeCaptured();
  std::vector<float> mono(stereo.size() / AudioSystem::kChannels);
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
  writer_.Write(mono);
}

}  // namespace engine
