/*
 * Turns 20 ms voice frames into Opus packets and back, filling in for lost ones. Each object owns
 * one libopus state that carries history between frames, so frames must pass through in stream
 * order. All decoding goes through Run, which checks the output size and leaves silence on
 * failure.
 */
#include "engine/opus_codec.h"

#include <opus/opus.h>

#include <algorithm>

#include "engine/log.h"

namespace engine {

VoiceEncoder::VoiceEncoder(int bitrate, int expectedLossPercent) {
  int error = OPUS_OK;
  encoder_ = opus_encoder_create(kVoiceSampleRate, 1, OPUS_APPLICATION_VOIP, &error);
  if (error != OPUS_OK || !encoder_) {
    LogError(std::string("Voice encoder: ") + opus_strerror(error));
    // A null encoder_ marks the failure: IsValid turns false, Encode returns nothing and Reset
    // does nothing.
    encoder_ = nullptr;
    return;
  }
  opus_encoder_ctl(encoder_, OPUS_SET_BITRATE(bitrate));
  opus_encoder_ctl(encoder_, OPUS_SET_INBAND_FEC(1));
  // Opus sizes its correction data by this figure; at 0 it would add none, even with FEC on.
  opus_encoder_ctl(encoder_, OPUS_SET_PACKET_LOSS_PERC(std::clamp(expectedLossPercent, 0, 100)));
  opus_encoder_ctl(encoder_, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
  opus_encoder_ctl(encoder_, OPUS_SET_COMPLEXITY(1));
}

VoiceEncoder::~VoiceEncoder() {
  if (encoder_) opus_encoder_destroy(encoder_);
}

std::vector<uint8_t> VoiceEncoder::Encode(std::span<const float> frame) {
  // Opus takes only fixed frame lengths, so anything but 48000 / 50 = 960 samples is refused.
  if (!encoder_ || frame.size() != static_cast<size_t>(kVoiceFrameSamples)) return {};
  std::vector<uint8_t> out(kMaxFrameBytes);
  const opus_int32 n =
      opus_encode_float(encoder_, frame.data(), kVoiceFrameSamples, out.data(), kMaxFrameBytes);
  if (n < 0) return {};
  out.resize(static_cast<size_t>(n));
  return out;
}

void VoiceEncoder::Reset() {
  if (encoder_) opus_encoder_ctl(encoder_, OPUS_RESET_STATE);
}

VoiceDecoder::VoiceDecoder() {
  int error = OPUS_OK;
  decoder_ = opus_decoder_create(kVoiceSampleRate, 1, &error);
  if (error != OPUS_OK || !decoder_) {
    LogError(std::string("Voice decoder: ") + opus_strerror(error));
    decoder_ = nullptr;
  }
}

VoiceDecoder::~VoiceDecoder() {
  if (decoder_) opus_decoder_destroy(decoder_);
}

bool VoiceDecoder::Run(const uint8_t* data, int size, std::span<float> out, bool fec) {
  if (out.size() < static_cast<size_t>(kVoiceFrameSamples)) return false;
  std::fill(out.begin(), out.begin() + kVoiceFrameSamples, 0.0f);
  if (!decoder_) return false;
  const int n =
      opus_decode_float(decoder_, data, size, out.data(), kVoiceFrameSamples, fec ? 1 : 0);
  if (n != kVoiceFrameSamples) {
    std::fill(out.begin(), out.begin() + kVoiceFrameSamples, 0.0f);
    return false;
  }
  return true;
}

bool VoiceDecoder::Decode(std::span<const uint8_t> packet, std::span<float> out) {
  if (packet.empty()) {
    // An empty packet counts as lost: out gets concealment, yet the result is false.
    Conceal(out);
    return false;
  }
  return Run(packet.data(), static_cast<int>(packet.size()), out, false);
}

bool VoiceDecoder::DecodeFromNext(std::span<const uint8_t> next, std::span<float> out) {
  if (next.empty()) return false;
  // Call this before decoding next itself, while the decoder's history still ends before the gap.
  return Run(next.data(), static_cast<int>(next.size()), out, true);
}

void VoiceDecoder::Conceal(std::span<float> out) {
  // Null data asks libopus to extrapolate from its history.
  Run(nullptr, 0, out, false);
}

void VoiceDecoder::Reset() {
  if (decoder_) opus_decoder_ctl(decoder_, OPUS_RESET_STATE);
}

}  // namespace engine
