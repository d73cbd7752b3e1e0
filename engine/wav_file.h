#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

// Sound read from a WAV file: interleaved float samples in [-1, 1].
struct WavSound {
  int sampleRate = 0;
  int channels = 0;
  std::vector<float> samples;

  int Frames() const { return channels > 0 ? static_cast<int>(samples.size()) / channels : 0; }
  // The first channel's samples, or the channels' mean.
  std::vector<float> Mono() const;
};

// Reads a RIFF WAV file of 8, 16, 24 or 32-bit PCM or 32-bit float, at most
// kMaxWavBytes long. Anything else gives nothing and the reason in `error`.
inline constexpr size_t kMaxWavBytes = size_t{256} << 20;
std::optional<WavSound> ReadWav(const std::filesystem::path& file, std::string* error = nullptr);
// The same from bytes in memory.
std::optional<WavSound> ParseWav(std::span<const uint8_t> bytes, std::string* error = nullptr);

// A 16-bit PCM WAV file written as it goes: the header's sizes are brought up
// to date after every write, so the file stays readable if the program stops.
class WavWriter {
 public:
  WavWriter() = default;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter();

  // False (with the reason in `error`) when the file cannot be made.
  bool Open(const std::filesystem::path& file, int sampleRate, int channels,
            std::string* error = nullptr);
  // Interleaved samples, clamped to [-1, 1].
  void Write(std::span<const float> samples);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  uint64_t SamplesWritten() const { return samples_; }

 private:
  void PatchSizes();
  std::FILE* file_ = nullptr;
  int channels_ = 1;
  uint64_t samples_ = 0;
};

// Writes a whole sound at once (tests and tools).
bool WriteWav(const std::filesystem::path& file, int sampleRate, int channels,
              std::span<const float> samples, std::string* error = nullptr);

}  // namespace engine
