/*
 * Drives one ENet connection to a relay and turns ENet's events into transport events. Connect
 * makes a one-peer host and starts the handshake; after that Poll services the socket and hands
 * out one event per call. An intercept hook takes the acknowledgement request off reliable data
 * before ENet handles it, and the replies wait in heldAcks_ until Flush or the next round of polls
 * queues them. A caller therefore polls until false, sends, then flushes. Fail and Disconnect both
 * end in Close, which gives up the host. EnetTransport looks up a region and makes a link for it.
 */
#include "relay/enet_client.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/log.h"

namespace relay {
namespace {

constexpr uint8_t kChannelCount = 2;

// Silence before a plain ENet disconnect (no code) counts as a time-out.
uint32_t SilenceForTimeout(const EnetLinkOptions& o) {
  // The default minimum of 5000 ms gives 1000 here; a minimum of 300 ms gives 300, so the
  // threshold stays within the configured time-out.
  return std::min<uint32_t>(o.timeoutMinMs, 1000);
}

uint16_t NetU16(const uint8_t* at) {
  // Copied bytewise because a field inside a datagram need not be aligned for a uint16_t.
  uint16_t v;
  std::memcpy(&v, at, sizeof v);
  return ENET_NET_TO_HOST_16(v);
}

// Where a data command keeps its payload length; 0 for commands without a payload.
size_t DataLengthOffset(uint8_t command) {
  // Zero can stand for "no payload" because each command starts with its header, so a real length
  // field has a larger offset.
  switch (command) {
    case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
      return offsetof(ENetProtocolSendReliable, dataLength);
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
      return offsetof(ENetProtocolSendUnreliable, dataLength);
    case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
      return offsetof(ENetProtocolSendUnsequenced, dataLength);
    case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
      return offsetof(ENetProtocolSendFragment, dataLength);
    default:
      return 0;
  }
}

}  // namespace

EnetClientLink::EnetClientLink(net::RegionEndpoint endpoint, EnetLinkOptions options)
    : endpoint_(std::move(endpoint)), options_(options) {}

EnetClientLink::~EnetClientLink() {
  Disconnect();
}

void EnetClientLink::Connect() {
  // A call on a live or connecting link changes nothing; from Idle or Disconnected it starts
  // afresh, and events left from the last attempt are dropped.
  if (state_ == net::LinkState::Connecting || state_ == net::LinkState::Connected) return;
  pending_.clear();
  state_ = net::LinkState::Connecting;
  std::string error;
  EnetHost::Options hostOptions;
  hostOptions.peerLimit = 1;
  hostOptions.channelLimit = kChannelCount;
  hostOptions.maxPacketBytes = net::kMaxPacketBytes;
  host_ = EnetHost::Create(hostOptions, error);
  ENetAddress address{};
  if (host_) error = MakeEnetAddress(endpoint_.host, endpoint_.port, address);
  if (host_ && error.empty()) peer_ = host_->Connect(address, kChannelCount, 0);
  if (peer_) {
    // The hook gets just the ENetHost, so the way back to this link is kept in the peer's data
    // pointer.
    peer_->data = this;
    host_->Raw()->intercept = &EnetClientLink::HoldAcknowledgements;
  }
  // The failure is not returned: Fail queues a ConnectFailed event, which the next Poll delivers
  // although there is no host any more.
  if (!host_ || !error.empty() || !peer_) {
    engine::LogWarning("[EnetClientLink] Cannot connect to region " + endpoint_.region + ": " +
                       (error.empty() ? "no free peer" : error));
    Fail(net::TransportEvent::Type::ConnectFailed, net::NetDisconnectReason::Unknown);
    return;
  }
  // Until the handshake completes both bounds are the connect time-out; Poll puts in the normal
  // link time-outs on the CONNECT event.
  enet_peer_timeout(peer_, 0, options_.connectTimeoutMs, options_.connectTimeoutMs);
  connectDeadline_ = Clock::now() + std::chrono::milliseconds(options_.connectTimeoutMs);
}

bool EnetClientLink::Send(net::Channel channel, std::span<const uint8_t> data) {
  if (state_ != net::LinkState::Connected || !peer_) return false;
  if (data.size() > net::kMaxPacketBytes) return false;
  // Counts the new data too. With the default limit of 8388608 bytes and 8388000 queued, 600 more
  // bytes are accepted and 700 are refused.
  if (EnetHost::QueuedBytes(peer_) + data.size() > options_.maxQueuedBytes) return false;
  bool reliable = channel == net::Channel::Reliable;
  return EnetHost::Send(peer_, static_cast<uint8_t>(channel), data, reliable);
}

void EnetClientLink::Flush() {
  // Must come before the host's flush, or the acknowledgements would miss the datagrams sent by
  // it.
  QueueHeldAcknowledgements();
  if (host_) host_->Flush();
}

int ENET_CALLBACK EnetClientLink::HoldAcknowledgements(ENetHost* host, ENetEvent*) {
  // Checks that the peer belongs to a link and is still its current one before the link's state is
  // touched.
  auto* self = host->peerCount == 1 ? static_cast<EnetClientLink*>(host->peers[0].data) : nullptr;
  if (self && self->peer_ == &host->peers[0]) self->HoldAcknowledgementsOf(*host);
  return 0;  // ENet handles the datagram as usual
}

// Takes the acknowledgement flag off the reliable data commands of a datagram from the relay
// that ENet will accept, and keeps what their acknowledgements need. Anything ENet would refuse
// or could refuse (another session, a compressed datagram, a full receive buffer, a command it
// cannot parse and all after it) keeps its flag, so ENet acknowledges exactly what it took.
void EnetClientLink::HoldAcknowledgementsOf(ENetHost& host) {
  ENetPeer& peer = *peer_;
  uint8_t* data = host.receivedData;
  const size_t length = host.receivedDataLength;
  // The room test asks for a whole largest packet to spare, so an acknowledgement is not taken
  // over when ENet might refuse the data for lack of space.
  if (peer.state != ENET_PEER_STATE_CONNECTED || host.checksum ||
      host.receivedAddress.host != peer.address.host ||
      host.receivedAddress.port != peer.address.port || length < sizeof(ENetProtocolHeader) ||
      peer.totalWaitingData + net::kMaxPacketBytes >= host.maximumWaitingData)
    return;
  // The first word of the datagram packs the peer id, the session number and the flags together;
  // the masks below take them apart.
  const uint16_t word = NetU16(data);
  const uint16_t peerId =
      word & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
  const uint16_t session =
      (word & ENET_PROTOCOL_HEADER_SESSION_MASK) >> ENET_PROTOCOL_HEADER_SESSION_SHIFT;
  if ((word & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) ||
      !(word & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) || peerId != peer.incomingPeerID ||
      (peer.outgoingPeerID < ENET_PROTOCOL_MAXIMUM_PEER_ID && session != peer.incomingSessionID))
    return;
  // An acknowledgement echoes the sender's time stamp, which serves the whole datagram, so each
  // held entry carries a copy.
  const uint16_t sentTime = NetU16(data + offsetof(ENetProtocolHeader, sentTime));
  size_t at = sizeof(ENetProtocolHeader);
  // Each step passes a command's fixed part and its payload. After the 4-byte header, a reliable
  // command of 6 bytes with 10 bytes of data starts at 4, and the next command starts at 20.
  while (at + sizeof(ENetProtocolCommandHeader) <= length) {
    ENetProtocolCommandHeader header;
    std::memcpy(&header, data + at, sizeof header);
    const uint8_t number = header.command & ENET_PROTOCOL_COMMAND_MASK;
    // Leaving here keeps the changes made to earlier commands: ENet works through those before it
    // reaches the one it cannot parse.
    if (number >= ENET_PROTOCOL_COMMAND_COUNT) return;
    const size_t size = enet_protocol_command_size(number);
    if (size == 0 || at + size > length) return;
    const size_t lengthAt = DataLengthOffset(number);
    const size_t payload = lengthAt ? NetU16(data + at + lengthAt) : 0;
    if (at + size + payload > length) return;
    const bool reliableData = number == ENET_PROTOCOL_COMMAND_SEND_RELIABLE ||
                              number == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT;
    if (reliableData && (header.command & ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE) &&
        header.channelID < peer.channelCount) {
      // Changes ENet's receive buffer in place, so ENet delivers the data without queuing an
      // acknowledgement itself. The local header copy still has the flag.
      data[at] = static_cast<uint8_t>(header.command & ~ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE);
      // ENet converts this number before it queues an acknowledgement, so the held copy must be in
      // host order as well.
      header.reliableSequenceNumber = ENET_NET_TO_HOST_16(header.reliableSequenceNumber);
      heldAcks_.push_back({header, sentTime});
    }
    at += size + payload;
  }
}

void EnetClientLink::QueueHeldAcknowledgements() {
  // Once the peer is no longer connected, the held entries are dropped unsent.
  if (peer_ && peer_->state == ENET_PEER_STATE_CONNECTED) {
    for (const HeldAck& ack : heldAcks_) {
      ENetProtocol command;
      // The acknowledgement needs just the command's header, so the rest of the union stays zero.
      std::memset(&command, 0, sizeof command);
      command.header = ack.command;
      enet_peer_queue_acknowledgement(peer_, &command, ack.sentTime);
    }
  }
  heldAcks_.clear();
}

void EnetClientLink::NoteTraffic() {
  // A zero receive time means ENet has noted nothing from the peer yet, and must not overwrite the
  // time set on connect.
  if (peer_ && peer_->state == ENET_PEER_STATE_CONNECTED && peer_->lastReceiveTime != 0)
    lastHeard_ = peer_->lastReceiveTime;
}

bool EnetClientLink::Poll(net::TransportEvent& out) {
  // The first call of a round queues leftovers; later calls skip this, so that data taken in
  // during the round keeps waiting for Flush.
  if (!polling_) {
    polling_ = true;
    QueueHeldAcknowledgements();  // no Flush took them since the last round
  }
  if (pending_.empty() && host_) {
    if (state_ == net::LinkState::Connecting && Clock::now() >= connectDeadline_) {
      Fail(net::TransportEvent::Type::ConnectFailed, net::NetDisconnectReason::Timeout);
    } else {
      ENetEvent event;
      // Stops at the first event worth reporting but runs on past dropped packets. host_ is tested
      // again because Fail destroys it inside the loop.
      while (pending_.empty() && host_ && host_->Service(event, 0)) {
        switch (event.type) {
          case ENET_EVENT_TYPE_CONNECT: {
            state_ = net::LinkState::Connected;
            enet_peer_timeout(peer_, 0, options_.timeoutMinMs, options_.timeoutMaxMs);
            // Starts the silence measurement, so a disconnect soon after the handshake is not
            // taken for a time-out.
            lastHeard_ = enet_time_get();
            net::TransportEvent e;
            e.type = net::TransportEvent::Type::Connected;
            pending_.push_back(std::move(e));
            break;
          }
          case ENET_EVENT_TYPE_RECEIVE: {
            // Takes ownership at once, so the packet is freed on the early break too.
            EnetPacketPtr packet(event.packet);
            if (event.channelID >= kChannelCount || packet->dataLength > net::kMaxPacketBytes)
              break;
            net::TransportEvent e;
            e.type = net::TransportEvent::Type::Received;
            e.channel = static_cast<net::Channel>(event.channelID);
            e.data.assign(packet->data, packet->data + packet->dataLength);
            pending_.push_back(std::move(e));
            break;
          }
          case ENET_EVENT_TYPE_DISCONNECT: {
            // Unsigned subtraction survives the wrap of ENet's 32-bit clock: last heard at
            // 4294967000 and now 500 gives 796 ms.
            uint32_t silence = enet_time_get() - lastHeard_;
            bool wasConnected = state_ == net::LinkState::Connected;
            net::NetDisconnectReason reason;
            net::DisconnectCode code = net::DisconnectCode::None;
            // Before the handshake lastHeard_ says nothing about this connection, so the code
            // alone decides between a refusal and a time-out.
            if (!wasConnected) {
              reason = event.data != 0 ? net::NetDisconnectReason::ByRemote
                                       : net::NetDisconnectReason::Timeout;
              code = static_cast<net::DisconnectCode>(event.data);
            } else if (event.data != 0) {
              reason = net::ReasonForDisconnectCode(static_cast<net::DisconnectCode>(event.data));
              code = static_cast<net::DisconnectCode>(event.data);
            } else if (silence >= SilenceForTimeout(options_)) {
              reason = net::NetDisconnectReason::Timeout;
            } else {
              reason = net::ReasonForDisconnectCode(net::DisconnectCode::None);
            }
            // The peer is already reset by ENet.
            peer_ = nullptr;
            // With peer_ already null, Fail skips the reset and goes on to destroy the host.
            Fail(wasConnected ? net::TransportEvent::Type::Disconnected
                              : net::TransportEvent::Type::ConnectFailed,
                 reason, code);
            break;
          }
          case ENET_EVENT_TYPE_NONE:
            break;
        }
      }
      // Does nothing after a failure, as peer_ is null by then.
      NoteTraffic();
    }
  }
  if (pending_.empty()) {
    polling_ = false;
    return false;
  }
  out = std::move(pending_.front());
  pending_.pop_front();
  return true;
}

void EnetClientLink::Disconnect() {
  // Events not yet polled are discarded, and a deliberate disconnect queues none of its own.
  pending_.clear();
  if (peer_ && host_)
    enet_peer_disconnect_now(peer_, static_cast<uint32_t>(net::DisconnectCode::None));
  Close();
  // A link that was never connected stays Idle.
  if (state_ != net::LinkState::Idle) state_ = net::LinkState::Disconnected;
}

EnetLinkTraffic EnetClientLink::Traffic() const {
  if (!host_) return {};
  const ENetHost* h = host_->Raw();
  return {h->totalSentData, h->totalReceivedData, h->totalSentPackets, h->totalReceivedPackets};
}

double EnetClientLink::RttSeconds() const {
  if (state_ != net::LinkState::Connected || !peer_) return 0;
  // ENet keeps the round trip in milliseconds: 45 becomes 0.045.
  return peer_->roundTripTime / 1000.0;
}

void EnetClientLink::Fail(net::TransportEvent::Type type, net::NetDisconnectReason reason,
                          net::DisconnectCode code) {
  net::TransportEvent e;
  e.type = type;
  e.reason = reason;
  e.code = code;
  // The event outlives the link's teardown because Close leaves pending_ alone.
  pending_.push_back(std::move(e));
  // A reset tells the remote side nothing, unlike the notice Disconnect sends.
  if (peer_ && host_) enet_peer_reset(peer_);
  Close();
  state_ = net::LinkState::Disconnected;
}

void EnetClientLink::Close() {
  heldAcks_.clear();
  // The peer lives in the host's memory, so the pointer must not outlast the host. Setting state_
  // is left to the callers.
  peer_ = nullptr;
  host_.reset();
}

EnetTransport::EnetTransport(net::CloudSettings settings, EnetLinkOptions options)
    : settings_(std::move(settings)), options_(options) {}

std::vector<std::string> EnetTransport::Regions() const {
  std::vector<std::string> out;
  for (auto& r : settings_.regions) out.push_back(r.region);
  return out;
}

std::unique_ptr<net::ClientLink> EnetTransport::Open(const std::string& region) {
  const net::RegionEndpoint* endpoint = settings_.Find(region);
  // An unknown region gives null. A known one gives an Idle link with its own copy of the
  // endpoint, on which Connect must still be called.
  if (!endpoint) return nullptr;
  return std::make_unique<EnetClientLink>(*endpoint, options_);
}

}  // namespace relay
