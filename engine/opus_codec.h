#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/microphone.h"

struct OpusEncoder;
struct OpusDecoder;

namespace engine {

// One voice's encoder: Opus in VoIP mode on 20 ms mono frames at 48 kHz, with in-band forward
// error correction, so a lost frame can be rebuilt from the next one.
class VoiceEncoder {
 public:
  static constexpr int kDefaultBitrate = 16000;
  // The largest encoded frame it writes (two fit in one voice datagram).
  static constexpr int kMaxFrameBytes = 190;

  explicit VoiceEncoder(int bitrate = kDefaultBitrate, int expectedLossPercent = 10);
  VoiceEncoder(const VoiceEncoder&) = delete;
  VoiceEncoder& operator=(const VoiceEncoder&) = delete;
  ~VoiceEncoder();

  bool IsValid() const { return encoder_ != nullptr; }
  // Encodes kVoiceFrameSamples samples; empty on failure.
  std::vector<uint8_t> Encode(std::span<const float> frame);
  // Forgets the signal's history (a new stream).
  void Reset();

 private:
  OpusEncoder* encoder_ = nullptr;
};

// One remote voice's decoder. Every call writes kVoiceFrameSamples samples into `out`.
class VoiceDecoder {
 public:
  VoiceDecoder();
  VoiceDecoder(const VoiceDecoder&) = delete;
  VoiceDecoder& operator=(const VoiceDecoder&) = delete;
  ~VoiceDecoder();

  bool IsValid() const { return decoder_ != nullptr; }
  // A received frame. False (and silence) when it does not decode.
  bool Decode(std::span<const uint8_t> packet, std::span<float> out);
  // The frame before `next`, rebuilt from the correction data `next` carries.
  bool DecodeFromNext(std::span<const uint8_t> next, std::span<float> out);
  // A lost frame, concealed from what came before.
  void Conceal(std::span<float> out);
  void Reset();

 private:
  bool Run(const uint8_t* data, int size, std::span<float> out, bool fec);
  OpusDecoder* decoder_ = nullptr;
};

}  // namespace engine
