#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "call/voice_jitter_buffer.h"
#include "engine/event.h"
#include "engine/opus_codec.h"
#include "net/network_behaviour.h"
#include "net/player_ref.h"

namespace engine {
class AudioStreamSource;
}

namespace game {

// Plays a remote player's voice: on another player's object it is linked to that player's
// voice datagrams, checks each one, orders them in a jitter buffer, and decodes one frame
// whenever its audio source plays on (also while the source is muted, so the level meter
// keeps moving). Each decoded frame is handed to OnDecodedFrame.
class VoiceSpeaker : public net::NetworkBehaviour {
 public:
  // received, oversized, malformed and refused count datagrams; the others count frames.
  struct Stats {
    uint64_t received = 0;
    uint64_t accepted = 0;
    uint64_t oversized = 0;
    uint64_t malformed = 0;
    uint64_t refused = 0;  // the call state does not let this player be heard
    uint64_t outOfSequence = 0;
    uint64_t late = 0;
    uint64_t duplicate = 0;
  };

  // The source it plays through (on the same object).
  engine::AudioStreamSource* output = nullptr;
  // Whether a datagram from the linked player may be taken now (its call state).
  std::function<bool()> admit;

  engine::Event<std::span<const float>> OnDecodedFrame;

  // Linked to a remote player's voice stream.
  bool IsLinked() const { return linked_.IsRealPlayer(); }
  net::PlayerRef LinkedPlayer() const { return linked_; }

  // A datagram as the framework delivers it (sender and payload).
  void Receive(net::PlayerRef from, std::span<const uint8_t> payload);

  const Stats& GetStats() const { return stats_; }
  const VoiceJitterBuffer& Buffer() const { return buffer_; }

 protected:
  void Awake() override;
  void Spawned() override;
  void Despawned(net::NetworkRunner* runner, bool hasState) override;
  void OnDestroy() override;

 private:
  void Unlink();
  void Fill(std::span<float> out);
  // Plays `frames` samples on where nobody hears them (decoding all the same, for the meter).
  void Skip(int frames);
  void DecodeNext();

  net::NetworkRunner* runner_ = nullptr;
  int subscription_ = 0;
  net::PlayerRef linked_;
  VoiceJitterBuffer buffer_;
  std::unique_ptr<engine::VoiceDecoder> decoder_;
  std::vector<float> decoded_;
  size_t decodedAt_ = 0;
  bool decodedSilent_ = true;
  Stats stats_;
};

}  // namespace game
