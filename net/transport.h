#pragma once

// Transport interface of the networking framework (stable; later changes are additive).
//
// net/ reaches the relay cloud only through this interface. A Transport knows the cloud's
// regions and opens ClientLinks; a ClientLink is one connection to one region's relay endpoint
// with a reliable-ordered channel and an unreliable channel. Implementations: the in-process
// loopback cloud (relay/loopback_cloud.h) and ENet over UDP (relay/enet_*).
//
// Threading: everything is called on the main thread. Poll() pumps the link (an ENet link
// services its host there) and hands out one event at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// Channels of a link.
enum class Channel : uint8_t {
  Reliable = 0,    // reliable and ordered
  Unreliable = 1,  // may be lost, duplicated or reordered
};

// Why a link ended, as the client side of the transport reports it.
enum class NetDisconnectReason : uint8_t {
  Timeout,
  Requested,  // the other side asked for it (a kick arrives as this)
  SequenceOutOfBounds,
  SendWindowFull,
  ByRemote,
  Unknown,
};

// Code a relay sends with a disconnect (ENet carries it as the disconnect's data word).
enum class DisconnectCode : uint32_t {
  None = 0,
  Kicked = 1,          // the room's host disconnected this player
  SessionClosed = 2,   // the room's host left
  ServerShutdown = 3,  // the relay is stopping
  QueueOverflow = 4,   // the peer did not read its data
  ProtocolError = 5,   // the peer sent too much malformed data
  AuthFailed = 6,      // custom authentication refused
  Timeout = 7,         // no Hello in time, or nothing joined in time after it
  RateLimited = 8,     // the peer sent more than its budget for too long
  TooManyPeers = 9,    // its address already has as many peers as the relay takes from one
};

// How a client link reports a relay's disconnect code.
NetDisconnectReason ReasonForDisconnectCode(DisconnectCode code);
const char* ToString(NetDisconnectReason reason);
// Why the relay ended a link, in words for logs ("" for None).
const char* Describe(DisconnectCode code);

enum class LinkState : uint8_t { Idle, Connecting, Connected, Disconnected };

struct TransportEvent {
  enum class Type : uint8_t {
    Connected,      // the link is up; Send works from now on
    Received,       // `data` arrived on `channel`
    Disconnected,   // the link went down after it was up (`reason`)
    ConnectFailed,  // the link never came up (`reason`: Timeout, or ByRemote when refused)
  };
  Type type = Type::Received;
  Channel channel = Channel::Reliable;
  std::vector<uint8_t> data;
  NetDisconnectReason reason = NetDisconnectReason::Unknown;
  // The code the relay sent with a disconnect (None when it sent none).
  DisconnectCode code = DisconnectCode::None;
};

// One connection to one region's relay endpoint.
class ClientLink {
 public:
  virtual ~ClientLink() = default;

  // Starts connecting; a Connected or ConnectFailed event follows.
  virtual void Connect() = 0;
  // Queues data on a channel. False when the link is not connected or the data is refused
  // (too large, queue full); the data is dropped then.
  virtual bool Send(Channel channel, std::span<const uint8_t> data) = 0;
  // Pushes queued data out now (ENet: enet_host_flush), with the acknowledgements of what the
  // polls took since the last flush. Optional: a link that is not flushed sends both with its
  // next round of polls.
  virtual void Flush() {}
  // Pumps the link and takes the next event. False when there is none.
  virtual bool Poll(TransportEvent& out) = 0;
  // Closes the link from this side. No Disconnected event follows.
  virtual void Disconnect() = 0;

  virtual LinkState State() const = 0;
  // Round-trip time to the relay in seconds as the transport measures it; 0 while unknown.
  virtual double RttSeconds() const = 0;
  // Region code this link was opened for.
  virtual const std::string& Region() const = 0;
};

// A relay cloud reached through one kind of transport.
class Transport {
 public:
  virtual ~Transport() = default;

  // Region codes this cloud serves, in a fixed order.
  virtual std::vector<std::string> Regions() const = 0;
  // Opens an idle link to a region's endpoint; null when the region is unknown.
  virtual std::unique_ptr<ClientLink> Open(const std::string& region) = 0;
  // Called once per frame by the framework (before links are polled). Optional.
  virtual void Service() {}
};

// Largest packet the framework sends or accepts on a link.
inline constexpr size_t kMaxPacketBytes = 4u << 20;

}  // namespace net
