/*
 * Connects two flows through a jitter buffer: datagrams of the linked player are checked and
 * inserted as they arrive, and the audio source pulls samples out at its own pace. The source's
 * reader and skipper both draw on decoded_, with decodedAt_ marking the first unused sample, and a
 * new frame is decoded when it is used up. Spawned sets up the link and the callbacks; Unlink
 * takes them away on despawn or destruction.
 */
#include "call/voice_speaker.h"

#include <algorithm>

#include "call/voice_packet.h"
#include "engine/app.h"
#include "engine/audio_stream_source.h"
#include "engine/microphone.h"
#include "net/network_object.h"
#include "net/network_runner.h"

namespace game {

void VoiceSpeaker::Awake() {
  decoded_.assign(engine::kVoiceFrameSamples, 0.0f);
  // At the end of the buffer nothing is left to play, so the first pull decodes a frame.
  decodedAt_ = decoded_.size();
}

void VoiceSpeaker::Spawned() {
  if (HasInputAuthority() || !Object()) return;
  const net::PlayerRef owner = Object()->InputAuthority();
  if (!owner.IsRealPlayer() || !Runner()) return;
  linked_ = owner;
  // Kept because Unlink must remove the subscription from the runner it was added to.
  runner_ = Runner();
  subscription_ = runner_->OnVoiceReceived.Add(
      [this](net::PlayerRef from, std::span<const uint8_t> payload) { Receive(from, payload); });
  decoder_ = std::make_unique<engine::VoiceDecoder>();
  if (output) {
    output->reader = [this](std::span<float> out) { Fill(out); };
    output->skipper = [this](int frames) { Skip(frames); };
  }
}

void VoiceSpeaker::Despawned(net::NetworkRunner*, bool) {
  Unlink();
}

void VoiceSpeaker::OnDestroy() {
  Unlink();
}

// Can run twice, on despawn and then on destruction: the cleared runner_ and subscription_ keep
// the second run from removing anything. The callbacks capture `this`, so they must be gone before
// the object is.
void VoiceSpeaker::Unlink() {
  if (runner_ && subscription_) runner_->OnVoiceReceived.Remove(subscription_);
  runner_ = nullptr;
  subscription_ = 0;
  linked_ = {};
  buffer_.Reset();
  if (output) {
    output->reader = nullptr;
    output->skipper = nullptr;
  }
}

void VoiceSpeaker::Receive(net::PlayerRef from, std::span<const uint8_t> payload) {
  if (!IsLinked() || from != linked_) return;
  ++stats_.received;
  if (payload.size() > kMaxVoiceDatagramBytes) {
    ++stats_.oversized;
    return;
  }
  VoicePacket packet;
  if (!DecodeVoicePacket(payload, packet)) {
    ++stats_.malformed;
    return;
  }
  // With no `admit` set, every well-formed datagram is taken. The check comes after decoding, so a
  // broken datagram counts as malformed even while the player is refused.
  if (admit && !admit()) {
    ++stats_.refused;
    return;
  }
  const double now = GetApp().GetTime().unscaledTime;
  for (size_t i = 0; i < packet.count; ++i) {
    // The cast wraps: the frame after 65535 is 0.
    const auto sequence = static_cast<uint16_t>(packet.sequence + i);
    switch (buffer_.Insert(sequence, packet.frames[i], now, i + 1 == packet.count)) {
      case VoiceJitterBuffer::InsertResult::Accepted:
        ++stats_.accepted;
        break;
      case VoiceJitterBuffer::InsertResult::Late:
        ++stats_.late;
        break;
      case VoiceJitterBuffer::InsertResult::Duplicate:
        ++stats_.duplicate;
        break;
      case VoiceJitterBuffer::InsertResult::OutOfSequence:
        ++stats_.outOfSequence;
        break;
    }
  }
}

void VoiceSpeaker::DecodeNext() {
  decodedAt_ = 0;
  const VoiceJitterBuffer::Out next = buffer_.Next();
  switch (next.kind) {
    case VoiceJitterBuffer::OutKind::Silence:
      // The zeros are written once; further silent frames reuse them. Silence does not raise
      // OnDecodedFrame, so listeners hear nothing of it.
      if (!decodedSilent_) std::fill(decoded_.begin(), decoded_.end(), 0.0f);
      decodedSilent_ = true;
      return;
    case VoiceJitterBuffer::OutKind::Frame:
      decoder_->Decode(next.data, decoded_);
      break;
    case VoiceJitterBuffer::OutKind::Recovered:
      // When the correction data cannot be used the frame is concealed instead, so decoded_ does
      // not repeat the frame before.
      if (!decoder_->DecodeFromNext(next.data, decoded_)) decoder_->Conceal(decoded_);
      break;
    case VoiceJitterBuffer::OutKind::Concealed:
      decoder_->Conceal(decoded_);
      break;
  }
  decodedSilent_ = false;
  OnDecodedFrame.Invoke(std::span<const float>(decoded_));
}

// The request need not match the frame size: asking for one and a half frames with nothing left
// decodes two and keeps half of the second for the next call.
void VoiceSpeaker::Fill(std::span<float> out) {
  if (!decoder_) {
    std::fill(out.begin(), out.end(), 0.0f);
    return;
  }
  size_t done = 0;
  while (done < out.size()) {
    if (decodedAt_ >= decoded_.size()) DecodeNext();
    const size_t n = std::min(out.size() - done, decoded_.size() - decodedAt_);
    std::copy_n(decoded_.begin() + static_cast<std::ptrdiff_t>(decodedAt_), n,
                out.begin() + static_cast<std::ptrdiff_t>(done));
    decodedAt_ += n;
    done += n;
  }
}

// Goes through the same frames as Fill without copying them, so the jitter buffer keeps draining
// while the source is muted. A negative count skips nothing.
void VoiceSpeaker::Skip(int frames) {
  if (!decoder_) return;
  size_t left = static_cast<size_t>(std::max(frames, 0));
  while (left > 0) {
    if (decodedAt_ >= decoded_.size()) DecodeNext();
    const size_t n = std::min(left, decoded_.size() - decodedAt_);
    decodedAt_ += n;
    left -= n;
  }
}

}  // namespace game
