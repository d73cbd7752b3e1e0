#include "relay/enet_client.h"

#include <algorithm>

#include "engine/log.h"

namespace relay {
namespace {

constexpr uint8_t kChannelCount = 2;

// Silence before a plain ENet disconnect (no code) counts as a time-out.
uint32_t SilenceForTimeout(const EnetLinkOptions& o) {
  return std::min<uint32_t>(o.timeoutMinMs, 1000);
}

}  // namespace

EnetClientLink::EnetClientLink(net::RegionEndpoint endpoint, EnetLinkOptions options)
    : endpoint_(std::move(endpoint)), options_(options) {}

EnetClientLink::~EnetClientLink() {
  Disconnect();
}

void EnetClientLink::Connect() {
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
  if (!host_ || !error.empty() || !peer_) {
    engine::LogWarning("[EnetClientLink] Cannot connect to region " + endpoint_.region + ": " +
                       (error.empty() ? "no free peer" : error));
    Fail(net::TransportEvent::Type::ConnectFailed, net::NetDisconnectReason::Unknown);
    return;
  }
  enet_peer_timeout(peer_, 0, options_.connectTimeoutMs, options_.connectTimeoutMs);
  connectDeadline_ = Clock::now() + std::chrono::milliseconds(options_.connectTimeoutMs);
}

bool EnetClientLink::Send(net::Channel channel, std::span<const uint8_t> data) {
  if (state_ != net::LinkState::Connected || !peer_) return false;
  if (data.size() > net::kMaxPacketBytes) return false;
  if (EnetHost::QueuedBytes(peer_) + data.size() > options_.maxQueuedBytes) return false;
  bool reliable = channel == net::Channel::Reliable;
  return EnetHost::Send(peer_, static_cast<uint8_t>(channel), data, reliable);
}

void EnetClientLink::Flush() {
  if (host_) host_->Flush();
}

void EnetClientLink::NoteTraffic() {
  if (peer_ && peer_->state == ENET_PEER_STATE_CONNECTED && peer_->lastReceiveTime != 0)
    lastHeard_ = peer_->lastReceiveTime;
}

bool EnetClientLink::Poll(net::TransportEvent& out) {
  if (pending_.empty() && host_) {
    if (state_ == net::LinkState::Connecting && Clock::now() >= connectDeadline_) {
      Fail(net::TransportEvent::Type::ConnectFailed, net::NetDisconnectReason::Timeout);
    } else {
      ENetEvent event;
      while (pending_.empty() && host_ && host_->Service(event, 0)) {
        switch (event.type) {
          case ENET_EVENT_TYPE_CONNECT: {
            state_ = net::LinkState::Connected;
            enet_peer_timeout(peer_, 0, options_.timeoutMinMs, options_.timeoutMaxMs);
            lastHeard_ = enet_time_get();
            net::TransportEvent e;
            e.type = net::TransportEvent::Type::Connected;
            pending_.push_back(std::move(e));
            break;
          }
          case ENET_EVENT_TYPE_RECEIVE: {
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
            uint32_t silence = enet_time_get() - lastHeard_;
            bool wasConnected = state_ == net::LinkState::Connected;
            net::NetDisconnectReason reason;
            net::DisconnectCode code = net::DisconnectCode::None;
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
            Fail(wasConnected ? net::TransportEvent::Type::Disconnected
                              : net::TransportEvent::Type::ConnectFailed,
                 reason, code);
            break;
          }
          case ENET_EVENT_TYPE_NONE:
            break;
        }
      }
      NoteTraffic();
    }
  }
  if (pending_.empty()) return false;
  out = std::move(pending_.front());
  pending_.pop_front();
  return true;
}

void EnetClientLink::Disconnect() {
  pending_.clear();
  if (peer_ && host_)
    enet_peer_disconnect_now(peer_, static_cast<uint32_t>(net::DisconnectCode::None));
  Close();
  if (state_ != net::LinkState::Idle) state_ = net::LinkState::Disconnected;
}

EnetLinkTraffic EnetClientLink::Traffic() const {
  if (!host_) return {};
  const ENetHost* h = host_->Raw();
  return {h->totalSentData, h->totalReceivedData, h->totalSentPackets, h->totalReceivedPackets};
}

double EnetClientLink::RttSeconds() const {
  if (state_ != net::LinkState::Connected || !peer_) return 0;
  return peer_->roundTripTime / 1000.0;
}

void EnetClientLink::Fail(net::TransportEvent::Type type, net::NetDisconnectReason reason,
                          net::DisconnectCode code) {
  net::TransportEvent e;
  e.type = type;
  e.reason = reason;
  e.code = code;
  pending_.push_back(std::move(e));
  if (peer_ && host_) enet_peer_reset(peer_);
  Close();
  state_ = net::LinkState::Disconnected;
}

void EnetClientLink::Close() {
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
  if (!endpoint) return nullptr;
  return std::make_unique<EnetClientLink>(*endpoint, options_);
}

}  // namespace relay
