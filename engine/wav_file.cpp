/*
 * Converts between WAV bytes and interleaved float samples. Reading goes from ReadWav, which loads
 * the file, to ParseWav, which walks the chunks, checks the format and then decodes. Writing goes
 * through WavWriter: Open lays down a 44-byte header, Write appends 16-bit samples, and PatchSizes
 * rewrites the two size fields after each step. Numbers are put together and taken apart byte by
 * byte in little-endian order, whatever the host's own order.
 */
#include "engine/wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace engine {

namespace {

// Does no bounds check: the caller must know that four bytes exist from `at`.
uint32_t U32At(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}
uint16_t U16At(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

std::optional<WavSound> Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return std::nullopt;
}

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// Averages each frame across its channels, so a stereo pair of 0.5 and -0.1 becomes 0.2. The sum
// is divided by the channel count, which keeps the result within the range of the inputs.
std::vector<float> WavSound::Mono() const {
  if (channels <= 1) return samples;
  std::vector<float> out(static_cast<size_t>(Frames()));
  for (size_t f = 0; f < out.size(); ++f) {
    float sum = 0;
    for (int c = 0; c < channels; ++c) sum += samples[f * static_cast<size_t>(channels) + c];
    out[f] = sum / static_cast<float>(channels);
  }
  return out;
}

std::optional<WavSound> ParseWav(std::span<const uint8_t> b, std::string* error) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
      std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return Fail(error, "not a RIFF WAVE file");
  int format = 0, channels = 0, rate = 0, bits = 0;
  bool haveFormat = false;
  std::span<const uint8_t> data;
  bool haveData = false;
  size_t at = 12;
  // A chunk needs its 8-byte header, four for the name and four for the size; fewer trailing bytes
  // end the walk.
  while (at + 8 <= b.size()) {
    const uint32_t size = U32At(b, at + 4);
    const size_t body = at + 8;
    const size_t avail = b.size() - body;
    const size_t len = std::min<size_t>(size, avail);  // a cut-off data chunk keeps what is there
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
      if (len < 16) return Fail(error, "short format chunk");
      format = U16At(b, body);
      channels = U16At(b, body + 2);
      rate = static_cast<int>(U32At(b, body + 4));
      bits = U16At(b, body + 14);
      // Here the real format code is the first two bytes of the sub-format field at offset 24,
      // hence the need for 26 bytes.
      if (format == 0xFFFE && len >= 26) format = U16At(b, body + 24);  // extensible
      haveFormat = true;
    } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
      data = b.subspan(body, len);
      haveData = true;
    }
    // A chunk that claims more than is left must be the last one; stepping on would land past the
    // end.
    if (size > avail) break;
    // Chunks are padded to an even length, so one of 5 bytes advances by 6.
    at = body + size + (size & 1);
  }
  // Checked after the walk, so the format and data chunks may come in either order and unknown
  // chunks are skipped. The channel and bit checks below also keep frameBytes from being zero.
  if (!haveFormat) return Fail(error, "no format chunk");
  if (!haveData) return Fail(error, "no data chunk");
  if (channels < 1 || channels > 8) return Fail(error, "unsupported channel count");
  if (rate < 8000 || rate > 192000) return Fail(error, "unsupported sample rate");
  const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool flt = format == 3 && bits == 32;
  if (!pcm && !flt) return Fail(error, "unsupported sample format (PCM 8/16/24/32 or float 32)");
  const size_t bytesPer = static_cast<size_t>(bits / 8);
  const size_t frameBytes = bytesPer * static_cast<size_t>(channels);
  // Only whole frames count: 10 bytes of 16-bit stereo give 10 / 4 = 2 frames, so 4 samples, and
  // the last 2 bytes are dropped.
  const size_t count = data.size() / frameBytes * static_cast<size_t>(channels);
  WavSound out;
  out.sampleRate = rate;
  out.channels = channels;
  out.samples.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = data.data() + i * bytesPer;
    float v = 0;
    if (flt) {
      std::memcpy(&v, p, 4);
      // clamp would let a NaN through, so it becomes silence here.
      if (!std::isfinite(v)) v = 0;
    } else if (bits == 8) {
      // 8-bit samples are unsigned with silence at 128: 0 gives -1 and 255 gives about 0.992.
      v = (static_cast<int>(p[0]) - 128) / 128.0f;
    } else if (bits == 16) {
      v = static_cast<int16_t>(p[0] | p[1] << 8) / 32768.0f;
    } else if (bits == 24) {
      // The three bytes go into the top of the word so that the shift back down carries the sign:
      // FF FF FF becomes -256, then -1.
      int32_t s =
          static_cast<int32_t>(uint32_t{p[0]} << 8 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 24);
      v = static_cast<float>(s >> 8) / 8388608.0f;
    } else {
      v = static_cast<float>(static_cast<int32_t>(U32At(data, i * bytesPer))) / 2147483648.0f;
    }
    out.samples[i] = std::clamp(v, -1.0f, 1.0f);
  }
  return out;
}

std::optional<WavSound> ReadWav(const std::filesystem::path& file, std::string* error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return Fail(error, "cannot read " + file.string());
  if (size > kMaxWavBytes) return Fail(error, file.string() + " is too large");
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
    return Fail(error, "cannot read " + file.string());
  std::string why;
  auto sound = ParseWav(bytes, &why);
  if (!sound) return Fail(error, file.string() + ": " + why);
  return sound;
}

WavWriter::~WavWriter() {
  Close();
}

bool WavWriter::Open(const std::filesystem::path& file, int sampleRate, int channels,
                     std::string* error) {
  // Finishes any file still open, so one writer can be used for several in turn.
  Close();
  if (sampleRate <= 0 || channels < 1 || channels > 8) {
    if (error) *error = "bad WAV format";
    return false;
  }
  file_ = std::fopen(file.string().c_str(), "wb");
  if (!file_) {
    if (error) *error = "cannot write " + file.string();
    return false;
  }
  channels_ = channels;
  samples_ = 0;
  // The size fields at 4 and 40 stay zero here until PatchSizes fills them in.
  uint8_t h[44] = {};
  std::memcpy(h, "RIFF", 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutU32(h + 16, 16);
  PutU16(h + 20, 1);
  PutU16(h + 22, static_cast<uint16_t>(channels));
  PutU32(h + 24, static_cast<uint32_t>(sampleRate));
  PutU32(h + 28, static_cast<uint32_t>(sampleRate * channels * 2));
  PutU16(h + 32, static_cast<uint16_t>(channels * 2));
  PutU16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  std::fwrite(h, 1, sizeof h, file_);
  PatchSizes();
  return true;
}

void WavWriter::Write(std::span<const float> samples) {
  if (!file_ || samples.empty()) return;
  // A WAV file holds at most 4 GiB of data.
  const uint64_t room = (uint64_t{0xFFFFFFFF} - 36) / 2 - samples_;
  // The room left keeps 36 + 2 * samples_ within 32 bits, the width of the header's size fields.
  // Samples beyond it are dropped.
  const size_t n = static_cast<size_t>(std::min<uint64_t>(samples.size(), room));
  std::vector<uint8_t> bytes(n * 2);
  for (size_t i = 0; i < n; ++i) {
    const float v = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
    // Scaling by 32767 maps 1 to 32767 and -1 to -32767, so neither end overflows 16 bits.
    PutU16(&bytes[i * 2], static_cast<uint16_t>(static_cast<int16_t>(std::lrint(v * 32767.0f))));
  }
  std::fwrite(bytes.data(), 1, bytes.size(), file_);
  samples_ += n;
  PatchSizes();
}

// The field at 4 counts everything after the first 8 bytes: 100 samples make 200 data bytes and a
// value of 236. The final seek to the end is needed so that the next Write appends instead of
// overwriting sound.
void WavWriter::PatchSizes() {
  const uint32_t dataBytes = static_cast<uint32_t>(samples_ * 2);
  uint8_t v[4];
  std::fseek(file_, 4, SEEK_SET);
  PutU32(v, 36 + dataBytes);
  std::fwrite(v, 1, 4, file_);
  std::fseek(file_, 40, SEEK_SET);
  PutU32(v, dataBytes);
  std::fwrite(v, 1, 4, file_);
  std::fseek(file_, 0, SEEK_END);
  std::fflush(file_);
}

void WavWriter::Close() {
  if (!file_) return;
  PatchSizes();
  std::fclose(file_);
  file_ = nullptr;
}

bool WriteWav(const std::filesystem::path& file, int sampleRate, int channels,
              std::span<const float> samples, std::string* error) {
  WavWriter w;
  if (!w.Open(file, sampleRate, channels, error)) return false;
  w.Write(samples);
  w.Close();
  return true;
}

}  // namespace engine
