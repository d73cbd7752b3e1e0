#include "relay/enet_server.h"

#include <poll.h>

#include "engine/log.h"

namespace relay {
namespace {

constexpr uint8_t kChannelCount = 2;

PeerId IdOf(const ENetPeer* peer) {
  return static_cast<PeerId>(reinterpret_cast<uintptr_t>(peer->data));
}

void SetId(ENetPeer* peer, PeerId id) {
  peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
}

bool Reliable(net::Channel channel) {
  return channel == net::Channel::Reliable;
}

}  // namespace

std::unique_ptr<EnetRelayServer> EnetRelayServer::Create(
    EnetServerOptions options, std::string& error, std::shared_ptr<SessionDirectory> directory) {
  if (options.ports.empty()) {
    error = "no port to serve";
    return nullptr;
  }
  std::unique_ptr<EnetRelayServer> server(new EnetRelayServer(std::move(options)));
  for (const EnetRegionPort& p : server->options_.ports) {
    EnetHost::Options hostOptions;
    hostOptions.bindHost = server->options_.bindHost;
    hostOptions.bindPort = p.port;
    hostOptions.peerLimit = server->options_.peersPerPort;
    hostOptions.channelLimit = kChannelCount;
    // ENet itself refuses what the logic would refuse anyway: packets over the largest kind,
    // and (silently, so one past the logic's cap still hears why) an address's extra peers.
    hostOptions.maxPacketBytes = net::kMaxInboundPacketBytes;
    hostOptions.maxWaitingBytes = 4 * net::kMaxInboundPacketBytes;
    const RelayOptions& relay = server->options_.relay;
    if (relay.limitPerAddress && relay.maxPeersPerAddress)
      hostOptions.peersPerAddress = relay.maxPeersPerAddress + 1;
    std::string fault;
    auto host = EnetHost::Create(hostOptions, fault);
    if (!host) {
      error = (p.region.empty() ? std::string("relay") : "region " + p.region) + ": " + fault;
      return nullptr;
    }
    // ENet drops a packet past its limit without a word: count it and say so.
    EnetRelayServer* self = server.get();
    // Reported after the service call, not from inside ENet's receive.
    host->WatchOversized([self](ENetPeer* peer, size_t bytes) {
      if (PeerId id = IdOf(peer)) self->oversized_.emplace_back(id, bytes);
    });
    server->hosts_.push_back({p.region, std::move(host)});
  }
  server->logic_ =
      std::make_unique<RelayServer>(*server, server->options_.relay, std::move(directory));
  return server;
}

EnetRelayServer::EnetRelayServer(EnetServerOptions options)
    : options_(std::move(options)), start_(std::chrono::steady_clock::now()) {}

EnetRelayServer::~EnetRelayServer() {
  // The logic may still talk to us while it is torn down; drop it first.
  logic_.reset();
  peers_.clear();
  hosts_.clear();
}

double EnetRelayServer::Now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void EnetRelayServer::Poll(uint32_t waitMs) {
  ++generation_;
  if (waitMs > 0) {
    std::vector<pollfd> fds;
    for (auto& h : hosts_) fds.push_back({h.host->Raw()->socket, POLLIN, 0});
    ::poll(fds.data(), fds.size(), static_cast<int>(waitMs));
  }
  for (size_t i = 0; i < hosts_.size(); ++i) {
    ENetEvent event;
    // Bounded so one busy port cannot starve the others or the logic's time-outs.
    for (int n = 0; n < 4096 && hosts_[i].host->Service(event, 0); ++n) {
      HandleEvent(i, event);
      ReportOversized();
    }
    ReportOversized();
  }
  logic_->Update(Now());
  for (auto& h : hosts_) h.host->Flush();
}

void EnetRelayServer::ReportOversized() {
  auto reports = std::move(oversized_);
  oversized_.clear();
  for (auto [id, bytes] : reports)
    if (Find(id)) logic_->OnOversizedPacket(id, bytes, Now());
}

void EnetRelayServer::HandleEvent(size_t port, ENetEvent& event) {
  switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT: {
      PeerId id = nextPeer_++;
      if (nextPeer_ == 0) nextPeer_ = 1;
      SetId(event.peer, id);
      enet_peer_timeout(event.peer, 0, options_.timeoutMinMs, options_.timeoutMaxMs);
      PeerEntry entry;
      entry.peer = event.peer;
      entry.port = port;
      peers_[id] = entry;
      logic_->OnPeerConnected(id, Now(), EnetIpText(event.peer->address));
      break;
    }
    case ENET_EVENT_TYPE_RECEIVE: {
      EnetPacketPtr packet(event.packet);
      PeerId id = IdOf(event.peer);
      PeerEntry* entry = Find(id);
      // A peer we already dropped may still have data in flight.
      if (!entry) break;
      if (event.channelID >= kChannelCount) {
        ++driverStats_.droppedBadChannel;
        break;
      }
      std::span<const uint8_t> data(packet->data, packet->dataLength);
      if (!CheckHelloRegion(*entry, data)) break;
      logic_->OnPacket(id, static_cast<net::Channel>(event.channelID), data, Now());
      break;
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
      PeerId id = IdOf(event.peer);
      SetId(event.peer, 0);
      if (id != 0 && peers_.erase(id) > 0) logic_->OnPeerDisconnected(id, Now());
      break;
    }
    case ENET_EVENT_TYPE_NONE:
      break;
  }
}

bool EnetRelayServer::CheckHelloRegion(PeerEntry& entry, std::span<const uint8_t> data) {
  const std::string& region = hosts_[entry.port].region;
  if (region.empty() || entry.helloSeen) return true;
  net::MsgType type;
  if (!net::PeekType(data, type) || type != net::MsgType::Hello) return true;
  net::HelloMsg hello;
  // A malformed Hello is the logic's to count.
  if (!net::Decode(data, hello)) return true;
  entry.helloSeen = true;
  if (hello.region == region) return true;
  ++driverStats_.droppedWrongRegion;
  net::HelloResultMsg result;
  result.status = net::HelloStatus::UnknownRegion;
  auto bytes = net::Encode(result);
  EnetHost::Send(entry.peer, static_cast<uint8_t>(net::Channel::Reliable), bytes, true);
  PeerId id = IdOf(entry.peer);
  ENetPeer* peer = entry.peer;
  Forget(id);
  enet_peer_disconnect_later(peer, static_cast<uint32_t>(net::DisconnectCode::ProtocolError));
  logic_->OnPeerDisconnected(id, Now());
  return false;
}

void EnetRelayServer::Send(PeerId peer, net::Channel channel, std::span<const uint8_t> data) {
  PeerEntry* entry = Find(peer);
  if (!entry) return;
  if (EnetHost::Send(entry->peer, static_cast<uint8_t>(channel), data, Reliable(channel)))
    entry->sentSinceWalk += data.size();
}

void EnetRelayServer::SendToMany(std::span<const PeerId> peers, net::Channel channel,
                                 std::span<const uint8_t> data) {
  if (peers.empty()) return;
  if (peers.size() == 1) return Send(peers[0], channel, data);
  ENetPacket* packet = EnetHost::MakePacket(data, Reliable(channel));
  if (!packet) return;
  for (PeerId id : peers) {
    PeerEntry* entry = Find(id);
    if (entry && EnetHost::SendPacket(entry->peer, static_cast<uint8_t>(channel), packet))
      entry->sentSinceWalk += data.size();
  }
  // ENet frees a packet once its last peer is done with it; one nobody took is still ours.
  if (packet->referenceCount == 0) enet_packet_destroy(packet);
}

void EnetRelayServer::Disconnect(PeerId id, net::DisconnectCode code) {
  PeerEntry* entry = Find(id);
  if (!entry) return;
  ENetPeer* peer = entry->peer;
  Forget(id);
  uint32_t data = static_cast<uint32_t>(code);
  if (code == net::DisconnectCode::QueueOverflow || code == net::DisconnectCode::TooManyPeers) {
    // Its queue is the problem, or its slot is wanted back: drop it rather than wait.
    enet_peer_disconnect_now(peer, data);
  } else {
    // Lets what was queued before (a kick notice, a refusal) arrive first.
    enet_peer_disconnect_later(peer, data);
  }
}

size_t EnetRelayServer::QueuedBytes(PeerId id) const {
  const PeerEntry* entry = Find(id);
  if (!entry) return 0;
  if (entry->queuedGeneration != generation_) {
    entry->queuedGeneration = generation_;
    entry->queuedBase = EnetHost::QueuedBytes(entry->peer);
    entry->sentSinceWalk = 0;
  }
  return entry->queuedBase + entry->sentSinceWalk;
}

void EnetRelayServer::Shutdown(uint32_t waitMs) {
  logic_->DisconnectAll(net::DisconnectCode::ServerShutdown);
  // Anything the logic did not know of (no Hello yet) goes too.
  for (auto& [id, entry] : peers_) {
    SetId(entry.peer, 0);
    enet_peer_disconnect(entry.peer, static_cast<uint32_t>(net::DisconnectCode::ServerShutdown));
  }
  peers_.clear();
  for (auto& h : hosts_) h.host->Flush();
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (std::chrono::steady_clock::now() < until) {
    bool anyLeft = false;
    for (auto& h : hosts_) {
      ENetEvent event;
      while (h.host->Service(event, 0)) {
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        // A handshake that completes now is turned away at once.
        if (event.type == ENET_EVENT_TYPE_CONNECT)
          enet_peer_disconnect(event.peer,
                               static_cast<uint32_t>(net::DisconnectCode::ServerShutdown));
      }
      ENetHost* raw = h.host->Raw();
      for (size_t i = 0; i < raw->peerCount; ++i)
        if (raw->peers[i].state != ENET_PEER_STATE_DISCONNECTED) anyLeft = true;
    }
    if (!anyLeft) break;
    std::vector<pollfd> fds;
    for (auto& h : hosts_) fds.push_back({h.host->Raw()->socket, POLLIN, 0});
    ::poll(fds.data(), fds.size(), 5);
  }
}

void EnetRelayServer::Forget(PeerId id) {
  auto it = peers_.find(id);
  if (it == peers_.end()) return;
  SetId(it->second.peer, 0);
  peers_.erase(it);
}

EnetRelayServer::PeerEntry* EnetRelayServer::Find(PeerId id) {
  auto it = peers_.find(id);
  return it == peers_.end() ? nullptr : &it->second;
}

const EnetRelayServer::PeerEntry* EnetRelayServer::Find(PeerId id) const {
  auto it = peers_.find(id);
  return it == peers_.end() ? nullptr : &it->second;
}

}  // namespace relay
