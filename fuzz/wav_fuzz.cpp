// The WAV reader (microphone files).

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/wav_file.h"
#include "fuzz/fuzz_check.h"

// Parses the input as a WAV file and, if that succeeds, checks for at least one channel, a
// positive rate, whole frames and samples from -1 to 1.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto sound = engine::ParseWav(std::span<const uint8_t>(data, size));
  if (sound) {
    FUZZ_CHECK(sound->channels >= 1 && sound->sampleRate > 0);
    FUZZ_CHECK(sound->samples.size() % static_cast<size_t>(sound->channels) == 0);
    for (float v : sound->samples) FUZZ_CHECK(v >= -1.0f && v <= 1.0f);
  }
  return 0;
}
