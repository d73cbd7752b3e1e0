#pragma once

// Relay logic (stable; later changes are additive).
//
// RelayServer is the relay cloud's logic without any I/O: a driver (the in-process loopback
// cloud, or the ENet server of partyrelay) feeds it peer connections, disconnections and
// packets, and calls Update() regularly; the server answers through a RelayOutput. It keeps
// each region's session lobby (through a SessionDirectory), creates and joins rooms, forwards
// connection requests to the room's host and the host's answer back, fans the host's one stream
// out to every client, forwards per-player and client-to-host messages and voice datagrams, and
// checks custom authentication through an AuthVerifier.
//
// Safety rules it keeps: every packet is decoded with bounds checks and a malformed one is
// dropped and counted (a peer that sends too many is disconnected); a peer that has not
// completed Hello never receives more bytes than it sent; a peer whose queued output passes the
// limit (it does not read) is disconnected instead of buffered without end.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "net/protocol.h"
#include "net/transport.h"
#include "relay/session_directory.h"

namespace relay {

// Identifies one peer link of a driver. Chosen by the driver; never 0.
using PeerId = uint32_t;

// Custom authentication check of a Hello's "authToken" value.
enum class AuthResult { Ok, Refused };
class AuthVerifier {
 public:
  virtual ~AuthVerifier() = default;
  // Must not log the token.
  virtual AuthResult Verify(std::string_view authToken) = 0;
};

// Where the relay logic's answers go.
class RelayOutput {
 public:
  virtual ~RelayOutput() = default;
  virtual void Send(PeerId peer, net::Channel channel, std::span<const uint8_t> data) = 0;
  // The same packet to several peers (a driver may share one buffer).
  virtual void SendToMany(std::span<const PeerId> peers, net::Channel channel,
                          std::span<const uint8_t> data) {
    for (PeerId p : peers) Send(p, channel, data);
  }
  // Ends a peer's link with a code its client side maps to a disconnect reason. The server
  // forgets the peer at once; the driver must not report it again.
  virtual void Disconnect(PeerId peer, net::DisconnectCode code) = 0;
  // Bytes queued towards a peer and not yet taken by it.
  virtual size_t QueuedBytes(PeerId /*peer*/) const { return 0; }
};

struct RelayOptions {
  // Regions served; empty serves any region a Hello names.
  std::vector<std::string> regions;
  // Null: anonymous peers are accepted. Not owned.
  AuthVerifier* auth = nullptr;
  // A peer whose queue passes this is disconnected (QueueOverflow).
  size_t maxQueuedBytesPerPeer = 4u << 20;
  // Malformed packets a peer may send before it is disconnected.
  uint32_t maxMalformedPerPeer = 32;
  // A connection request the host does not answer in time is refused (JoinStatus::Timeout).
  double connectRequestTimeoutSeconds = 10.0;
  // A peer that sends no Hello in time is disconnected.
  double helloTimeoutSeconds = 10.0;
  // Lobby lists are pushed again at most this often.
  double lobbyPushIntervalSeconds = 0.25;
};

struct RelayStats {
  uint64_t peersConnected = 0;  // now
  uint64_t sessions = 0;        // now
  uint64_t packetsIn = 0;
  uint64_t packetsOut = 0;  // counted per receiving peer
  uint64_t bytesIn = 0;
  uint64_t bytesOut = 0;
  uint64_t malformed = 0;
  uint64_t droppedForOverflow = 0;
  uint64_t authRefused = 0;
};

class RelayServer {
 public:
  // `directory` may be null: the server then keeps its own in-memory one.
  RelayServer(RelayOutput& output, RelayOptions options = {},
              std::shared_ptr<SessionDirectory> directory = nullptr);
  ~RelayServer();
  RelayServer(const RelayServer&) = delete;
  RelayServer& operator=(const RelayServer&) = delete;

  // `now` is the driver's monotonic clock in seconds.
  void OnPeerConnected(PeerId peer, double now);
  void OnPeerDisconnected(PeerId peer, double now);
  void OnPacket(PeerId peer, net::Channel channel, std::span<const uint8_t> data, double now);
  // Time-outs and lobby pushes.
  void Update(double now);
  // Disconnects every peer (ServerShutdown).
  void DisconnectAll(net::DisconnectCode code = net::DisconnectCode::ServerShutdown);

  const RelayStats& Stats() const { return stats_; }
  const SessionDirectory& Directory() const { return *directory_; }
  size_t PeerCount() const;
  size_t SessionCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::shared_ptr<SessionDirectory> directory_;
  RelayStats stats_;
};

}  // namespace relay
