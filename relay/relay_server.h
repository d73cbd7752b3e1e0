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
// dropped and counted (a peer that sends too many is disconnected); a packet over its kind's
// size limit is refused; every sender has a message and byte budget (token buckets): past it,
// reliable traffic is held back (throttled) and a sender whose held-back traffic passes its
// bound is disconnected, while unreliable traffic over budget is dropped; a peer that has not
// completed Hello never receives more bytes than it sent; a peer whose queued output passes the
// limit because it does not read its own answers or the host's stream is disconnected instead of
// buffered without end, but no peer (above all no host) is disconnected for what another peer
// sent: client traffic towards a congested host waits, voice towards a congested peer is
// dropped. Room-name lookups (joins, named browses, room creation) are limited per link and
// per address; peers per address are capped; a peer that says Hello but joins nothing in time,
// or fails Hello too often, is disconnected. Warnings about peers are rate-limited per source.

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
#include "net/warning_limiter.h"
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
  // Why the last Verify refused, in a few words for the relay's log (never the token).
  virtual std::string LastRefusal() const { return "refused by the verifier"; }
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

// What one sender may send: messages and bytes a second with a burst, and the reliable traffic
// held back while it is over budget. A sender whose held-back traffic passes either bound is
// disconnected (RateLimited); without a bound (0) traffic over budget is dropped.
struct SenderBudget {
  double messagesPerSecond = 0;
  double messageBurst = 0;
  double bytesPerSecond = 0;
  double byteBurst = 0;
  size_t heldMessages = 0;
  size_t heldBytes = 0;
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
  // A peer that said Hello but is in no room or lobby for this long is disconnected (Timeout).
  double idleTimeoutSeconds = 30.0;
  // A link whose Hello is refused this many times is disconnected.
  uint32_t maxFailedHellos = 3;
  // Lobby lists are pushed again at most this often.
  double lobbyPushIntervalSeconds = 0.25;
  // One lobby answer holds at most this many encoded bytes; a longer list is cut (and says so).
  size_t lobbyListBytes = 64u << 10;
  // Lobby answers to one browser, in bytes a second (later pushes wait).
  double lobbyBytesPerSecond = 128u << 10;

  // Budgets: a room's host sends the room's stream; every other peer (a client, a browser, a
  // peer before Hello) is a member; voice has a budget of its own and is dropped past it.
  SenderBudget hostBudget{600, 1200, 2u << 20, 4u << 20, 4096, 4u << 20};
  SenderBudget memberBudget{300, 600, 64u << 10, 256u << 10, 1024, 256u << 10};
  SenderBudget voiceBudget{100, 200, 32u << 10, 64u << 10, 0, 0};

  // Room-name lookups: a join, a browse that names a session, or a room creation. What a brute
  // force produces is misses, so a name that does not exist costs two, a creation one, and a
  // name that is found nothing (players who have the code never run out); a lookup refused for
  // the rate costs one more, so hammering keeps the door shut. A lookup needs one left in its
  // link's allowance (lookupBurst at once, lookupsPerMinute more a minute) and in its address's
  // (larger: a party, a NAT or a carrier's address holds many players); the address's allowance
  // outlives its peers.
  double lookupBurst = 10;
  double lookupsPerMinute = 6;
  double addressLookupBurst = 20;
  double addressLookupsPerMinute = 6;
  // Refusals of lookups answered a second, for the whole relay (so a flood of refused lookups
  // from many addresses costs a bounded rate of answers); a refused link past it, or one that
  // looks a name up again after a refusal, is disconnected (RateLimited) instead.
  double refusalsPerSecond = 20;
  // Limits per address (the driver names each peer's address). Off: only per-link limits.
  bool limitPerAddress = true;
  // Peers one address may have at once (a party's apps, each with a link or two); past it a new
  // peer is disconnected (TooManyPeers).
  size_t maxPeersPerAddress = 64;
  // Rooms one address may host at once; past it a creation is refused (TooManyRooms).
  size_t maxRoomsPerAddress = 8;
  // Addresses remembered at most; past it new addresses are refused.
  size_t maxTrackedAddresses = 65536;

  // Warnings about peers: a few lines per source and window, then a summary.
  net::WarningLimiter::Options warnings;
  // Where warnings go; null: the engine's log.
  std::function<void(const std::string&)> warn;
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
  uint64_t oversized = 0;           // packets over their kind's limit, refused
  uint64_t throttled = 0;           // reliable packets held back over a sender's budget
  uint64_t droppedOverBudget = 0;   // unreliable packets (voice among them) over budget, dropped
  uint64_t droppedForRate = 0;      // senders disconnected for their held-back traffic
  uint64_t voiceSkipped = 0;        // voice not queued to a congested receiver
  uint64_t lookupsRefused = 0;      // room-name lookups refused for the rate
  uint64_t refusalsUnanswered = 0;  // of those, links dropped rather than answered
  uint64_t roomsRefused = 0;        // creations refused for the address's room cap
  uint64_t peersRefused = 0;        // peers refused for their address's cap
  uint64_t idleDropped = 0;         // peers disconnected for saying Hello and joining nothing
  uint64_t helloFailuresDropped = 0;
  uint64_t listsTruncated = 0;  // lobby answers cut to the byte budget
  uint64_t warningsSuppressed = 0;
};

class RelayServer {
 public:
  // `directory` may be null: the server then keeps its own in-memory one.
  RelayServer(RelayOutput& output, RelayOptions options = {},
              std::shared_ptr<SessionDirectory> directory = nullptr);
  ~RelayServer();
  RelayServer(const RelayServer&) = delete;
  RelayServer& operator=(const RelayServer&) = delete;

  // `now` is the driver's monotonic clock in seconds. `address` names where the peer comes from
  // (an IP address), for the per-address limits and the log; empty: unknown.
  void OnPeerConnected(PeerId peer, double now, std::string_view address = {});
  void OnPeerDisconnected(PeerId peer, double now);
  void OnPacket(PeerId peer, net::Channel channel, std::span<const uint8_t> data, double now);
  // A packet of `bytes` the driver refused before it arrived whole (over the largest packet it
  // takes): counted and warned about as an oversized packet.
  void OnOversizedPacket(PeerId peer, size_t bytes, double now);
  // Time-outs and lobby pushes.
  void Update(double now);
  // Disconnects every peer (ServerShutdown).
  void DisconnectAll(net::DisconnectCode code = net::DisconnectCode::ServerShutdown);

  const RelayStats& Stats() const { return stats_; }
  const SessionDirectory& Directory() const { return *directory_; }
  size_t PeerCount() const;
  size_t SessionCount() const;
  // Addresses the relay remembers (peers now, or a lookup allowance not yet refilled).
  size_t TrackedAddresses() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::shared_ptr<SessionDirectory> directory_;
  RelayStats stats_;
};

}  // namespace relay
