#include "relay/relay_server.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace relay {

using net::Channel;
using net::DisconnectCode;
using net::MsgType;

namespace {

enum class Role { None, Host, PendingClient, Client, Lobby };

struct Peer {
  PeerId id = 0;
  double connectedAt = 0;
  bool helloDone = false;
  std::string region;
  uint64_t bytesIn = 0;
  uint64_t bytesOut = 0;
  uint32_t malformed = 0;
  Role role = Role::None;
  std::string roomKey;
  uint32_t playerId = 0;
  uint32_t requestId = 0;
  // Lobby browsing.
  std::string includeSession;
  uint64_t seenRevision = 0;
  double lastPush = -1e9;
};

struct Room {
  std::string key;
  net::SessionListing listing;
  PeerId host = 0;
  uint32_t hostPlayerId = 1;
  uint32_t nextPlayerId = 2;
  std::map<uint32_t, PeerId> clients;  // player id -> peer
  std::vector<PeerId> fanout;          // client peers, kept in join order
  struct Pending {
    PeerId peer;
    double deadline;
  };
  std::map<uint32_t, Pending> pending;  // request id -> requesting peer
  uint32_t nextRequestId = 1;
};

std::string RoomKey(const std::string& region, const std::string& name) {
  return region + '\n' + name;
}

}  // namespace

struct RelayServer::Impl {
  RelayServer& self;
  RelayOutput& out;
  RelayOptions options;
  std::unordered_map<PeerId, Peer> peers;
  std::unordered_map<std::string, Room> rooms;
  std::vector<std::pair<PeerId, DisconnectCode>> drops;
  std::unordered_set<PeerId> dropSet;
  double now = 0;

  Impl(RelayServer& s, RelayOutput& o, RelayOptions opts)
      : self(s), out(o), options(std::move(opts)) {}

  RelayStats& stats() { return self.stats_; }
  SessionDirectory& dir() { return *self.directory_; }

  Peer* FindPeer(PeerId id) {
    auto it = peers.find(id);
    return it == peers.end() || dropSet.count(id) ? nullptr : &it->second;
  }

  Room* FindRoom(const std::string& key) {
    auto it = rooms.find(key);
    return it == rooms.end() ? nullptr : &it->second;
  }

  void ScheduleDrop(PeerId id, DisconnectCode code) {
    if (!peers.count(id) || dropSet.count(id)) return;
    dropSet.insert(id);
    drops.emplace_back(id, code);
  }

  // Room and lobby clean-up for a peer that is gone.
  void Forget(PeerId id) {
    auto it = peers.find(id);
    if (it == peers.end()) return;
    Peer peer = std::move(it->second);
    peers.erase(it);
    Room* room = FindRoom(peer.roomKey);
    switch (peer.role) {
      case Role::Host:
        if (room && room->host == id) CloseRoom(*room);
        break;
      case Role::Client:
        if (room) RemoveClient(*room, peer.playerId, /*notifyHost=*/true);
        break;
      case Role::PendingClient:
        if (room) room->pending.erase(peer.requestId);
        break;
      case Role::Lobby:
      case Role::None:
        break;
    }
    stats().peersConnected = peers.size();
  }

  void ProcessDrops() {
    while (!drops.empty()) {
      auto batch = std::move(drops);
      drops.clear();
      for (auto [id, code] : batch) {
        Forget(id);
        out.Disconnect(id, code);
        dropSet.erase(id);
      }
    }
  }

  bool CanQueue(Peer& p, size_t size) {
    if (out.QueuedBytes(p.id) + size > options.maxQueuedBytesPerPeer) {
      stats().droppedForOverflow++;
      ScheduleDrop(p.id, DisconnectCode::QueueOverflow);
      return false;
    }
    if (!p.helloDone && p.bytesOut + size > p.bytesIn) return false;  // no amplification
    return true;
  }

  void Send(Peer& p, Channel ch, std::span<const uint8_t> data) {
    if (dropSet.count(p.id) || !CanQueue(p, data.size())) return;
    p.bytesOut += data.size();
    stats().packetsOut++;
    stats().bytesOut += data.size();
    out.Send(p.id, ch, data);
  }

  void Send(PeerId id, Channel ch, std::span<const uint8_t> data) {
    if (Peer* p = FindPeer(id)) Send(*p, ch, data);
  }

  void SendMany(const std::vector<PeerId>& ids, Channel ch, std::span<const uint8_t> data,
                PeerId except = 0) {
    std::vector<PeerId> targets;
    targets.reserve(ids.size());
    for (PeerId id : ids) {
      if (id == except) continue;
      Peer* p = FindPeer(id);
      if (!p || !CanQueue(*p, data.size())) continue;
      p->bytesOut += data.size();
      targets.push_back(id);
    }
    if (targets.empty()) return;
    stats().packetsOut += targets.size();
    stats().bytesOut += data.size() * targets.size();
    out.SendToMany(targets, ch, data);
  }

  void Malformed(Peer& p) {
    stats().malformed++;
    if (++p.malformed > options.maxMalformedPerPeer)
      ScheduleDrop(p.id, DisconnectCode::ProtocolError);
  }

  void SyncListing(Room& room) {
    room.listing.playerCount = 1 + static_cast<uint32_t>(room.clients.size());
    dir().Update(room.listing);
  }

  void CloseRoom(Room& room) {
    std::string key = room.key;
    for (auto& [pid, peerId] : room.clients) {
      if (Peer* p = FindPeer(peerId)) {
        p->role = Role::None;
        p->roomKey.clear();
      }
      ScheduleDrop(peerId, DisconnectCode::SessionClosed);
    }
    for (auto& [rid, pending] : room.pending) {
      if (Peer* p = FindPeer(pending.peer)) {
        p->role = Role::None;
        p->roomKey.clear();
        Send(*p, Channel::Reliable, net::Encode(net::JoinResultMsg{net::JoinStatus::Closed}));
      }
    }
    dir().Remove(room.listing.region, room.listing.name);
    rooms.erase(key);
    stats().sessions = rooms.size();
  }

  void RemoveClient(Room& room, uint32_t playerId, bool notifyHost) {
    auto it = room.clients.find(playerId);
    if (it == room.clients.end()) return;
    PeerId peerId = it->second;
    room.clients.erase(it);
    std::erase(room.fanout, peerId);
    SyncListing(room);
    if (notifyHost) Send(room.host, Channel::Reliable, net::Encode(net::PlayerLeftMsg{playerId}));
  }

  // --- Message handlers

  void OnHello(Peer& p, std::span<const uint8_t> data) {
    net::HelloMsg m;
    if (!net::Decode(data, m)) return Malformed(p);
    if (p.helloDone) return;
    net::HelloResultMsg res;
    if (m.protocolVersion != net::kProtocolVersion) {
      res.status = net::HelloStatus::VersionMismatch;
    } else if (!net::IsValidName(m.region, net::kMaxRegionLength) ||
               (!options.regions.empty() &&
                std::find(options.regions.begin(), options.regions.end(), m.region) ==
                    options.regions.end())) {
      res.status = net::HelloStatus::UnknownRegion;
    } else if (options.auth && options.auth->Verify(m.authToken) != AuthResult::Ok) {
      res.status = net::HelloStatus::AuthFailed;
      stats().authRefused++;
    }
    // Refused peers stay unconfirmed and time out; the answer still fits their budget.
    Send(p, Channel::Reliable, net::Encode(res));
    if (res.status == net::HelloStatus::Ok) {
      p.helloDone = true;
      p.region = m.region;
    }
  }

  void OnCreate(Peer& p, std::span<const uint8_t> data) {
    net::CreateSessionMsg m;
    if (!net::Decode(data, m)) return Malformed(p);
    net::CreateResultMsg res;
    if (p.role != Role::None || !net::IsValidName(m.name, net::kMaxSessionNameLength) ||
        m.maxPlayers < 1) {
      res.status = net::CreateStatus::Invalid;
      return Send(p, Channel::Reliable, net::Encode(res));
    }
    net::SessionListing listing;
    listing.name = m.name;
    listing.region = p.region;
    listing.isOpen = m.isOpen;
    listing.isVisible = m.isVisible;
    listing.playerCount = 1;
    listing.maxPlayers = m.maxPlayers;
    listing.properties = std::move(m.properties);
    std::string key = RoomKey(p.region, m.name);
    if (rooms.count(key) || !dir().Add(listing)) {
      res.status = net::CreateStatus::NameExists;
      return Send(p, Channel::Reliable, net::Encode(res));
    }
    Room& room = rooms[key];
    room.key = key;
    room.listing = std::move(listing);
    room.host = p.id;
    p.role = Role::Host;
    p.roomKey = key;
    p.playerId = room.hostPlayerId;
    stats().sessions = rooms.size();
    res.status = net::CreateStatus::Ok;
    res.playerId = room.hostPlayerId;
    Send(p, Channel::Reliable, net::Encode(res));
  }

  void OnJoin(Peer& p, std::span<const uint8_t> data) {
    net::JoinSessionMsg m;
    if (!net::Decode(data, m)) return Malformed(p);
    net::JoinResultMsg res;
    if (p.role != Role::None) {
      res.status = net::JoinStatus::Invalid;
      return Send(p, Channel::Reliable, net::Encode(res));
    }
    Room* room = FindRoom(RoomKey(p.region, m.name));
    if (!room) {
      res.status = net::JoinStatus::NotFound;
    } else if (!room->listing.isOpen) {
      res.status = net::JoinStatus::Closed;
    } else if (1 + room->clients.size() + room->pending.size() >= room->listing.maxPlayers) {
      res.status = net::JoinStatus::Full;
    } else {
      uint32_t rid = room->nextRequestId++;
      room->pending[rid] = {p.id, now + options.connectRequestTimeoutSeconds};
      p.role = Role::PendingClient;
      p.roomKey = room->key;
      p.requestId = rid;
      net::ConnectRequestMsg req{rid, std::move(m.connectionToken)};
      Send(room->host, Channel::Reliable, net::Encode(req));
      return;
    }
    Send(p, Channel::Reliable, net::Encode(res));
  }

  void OnConnectAnswer(Peer& host, std::span<const uint8_t> data) {
    net::ConnectAnswerMsg m;
    if (!net::Decode(data, m)) return Malformed(host);
    Room* room = host.role == Role::Host ? FindRoom(host.roomKey) : nullptr;
    if (!room) return;
    // A host that picked the id already counts the player: tell it when the join falls through.
    auto undo = [&] {
      if (m.accept && m.playerId)
        Send(host, Channel::Reliable, net::Encode(net::PlayerLeftMsg{m.playerId}));
    };
    auto it = room->pending.find(m.requestId);
    if (it == room->pending.end()) return undo();  // timed out or gone
    PeerId clientId = it->second.peer;
    room->pending.erase(it);
    Peer* client = FindPeer(clientId);
    if (!client || client->role != Role::PendingClient) return undo();
    net::JoinResultMsg res;
    client->role = Role::None;
    client->roomKey.clear();
    if (!m.accept) {
      res.status = net::JoinStatus::Refused;
      return Send(*client, Channel::Reliable, net::Encode(res));
    }
    bool badId =
        m.playerId && (m.playerId == room->hostPlayerId || room->clients.count(m.playerId));
    if (badId || 1 + room->clients.size() >= room->listing.maxPlayers) {
      res.status = badId ? net::JoinStatus::Invalid : net::JoinStatus::Full;
      Send(*client, Channel::Reliable, net::Encode(res));
      return badId ? void() : undo();
    }
    uint32_t playerId = m.playerId ? m.playerId : room->nextPlayerId++;
    if (playerId >= room->nextPlayerId) room->nextPlayerId = playerId + 1;
    client->role = Role::Client;
    client->roomKey = room->key;
    client->playerId = playerId;
    room->clients[playerId] = clientId;
    room->fanout.push_back(clientId);
    SyncListing(*room);
    res.status = net::JoinStatus::Ok;
    res.playerId = playerId;
    res.hostPlayerId = room->hostPlayerId;
    res.maxPlayers = room->listing.maxPlayers;
    res.properties = room->listing.properties;
    Send(*client, Channel::Reliable, net::Encode(res));
    Send(host, Channel::Reliable, net::Encode(net::PlayerJoinedMsg{m.requestId, playerId}));
  }

  void PushLobby(Peer& p) {
    net::SessionListMsg list;
    list.sessions = dir().List(p.region, p.includeSession, net::kMaxSessionsPerList);
    p.seenRevision = dir().Revision(p.region);
    p.lastPush = now;
    Send(p, Channel::Reliable, net::Encode(list));
  }

  void OnJoinLobby(Peer& p, std::span<const uint8_t> data) {
    net::JoinLobbyMsg m;
    if (!net::Decode(data, m)) return Malformed(p);
    if (p.role != Role::None && p.role != Role::Lobby) return;
    p.role = Role::Lobby;
    p.includeSession = std::move(m.includeSession);
    PushLobby(p);
  }

  void OnUpdateSession(Peer& p, std::span<const uint8_t> data) {
    net::UpdateSessionMsg m;
    if (!net::Decode(data, m)) return Malformed(p);
    Room* room = p.role == Role::Host ? FindRoom(p.roomKey) : nullptr;
    if (!room) return;
    if (m.isOpen) room->listing.isOpen = *m.isOpen;
    if (m.isVisible) room->listing.isVisible = *m.isVisible;
    if (m.properties) room->listing.properties = std::move(*m.properties);
    SyncListing(*room);
  }

  void OnToAll(Peer& p, Channel ch, std::span<const uint8_t> data) {
    std::span<const uint8_t> payload;
    if (!net::DecodePayload(data, MsgType::ToAll, payload)) return Malformed(p);
    Room* room = p.role == Role::Host ? FindRoom(p.roomKey) : nullptr;
    if (!room || room->fanout.empty()) return;
    auto packet = net::EncodePayload(MsgType::FromHost, payload);
    SendMany(room->fanout, ch, packet);
  }

  void OnToPlayer(Peer& p, Channel ch, std::span<const uint8_t> data) {
    uint32_t playerId;
    std::span<const uint8_t> payload;
    if (!net::DecodePayloadFor(data, MsgType::ToPlayer, playerId, payload)) return Malformed(p);
    Room* room = p.role == Role::Host ? FindRoom(p.roomKey) : nullptr;
    if (!room) return;
    auto it = room->clients.find(playerId);
    if (it == room->clients.end()) return;
    Send(it->second, ch, net::EncodePayload(MsgType::FromHost, payload));
  }

  void OnToHost(Peer& p, Channel ch, std::span<const uint8_t> data) {
    std::span<const uint8_t> payload;
    if (!net::DecodePayload(data, MsgType::ToHost, payload)) return Malformed(p);
    Room* room = p.role == Role::Client ? FindRoom(p.roomKey) : nullptr;
    if (!room) return;
    Send(room->host, ch, net::EncodePayloadFor(MsgType::FromClient, p.playerId, payload));
  }

  void OnKick(Peer& p, std::span<const uint8_t> data) {
    net::KickMsg m;
    if (!net::Decode(data, m)) return Malformed(p);
    Room* room = p.role == Role::Host ? FindRoom(p.roomKey) : nullptr;
    if (!room) return;
    auto it = room->clients.find(m.playerId);
    if (it == room->clients.end()) return;
    PeerId clientId = it->second;
    if (Peer* c = FindPeer(clientId)) {
      c->role = Role::None;
      c->roomKey.clear();
    }
    RemoveClient(*room, m.playerId, /*notifyHost=*/true);
    ScheduleDrop(clientId, DisconnectCode::Kicked);
  }

  void OnVoice(Peer& p, std::span<const uint8_t> data) {
    std::span<const uint8_t> payload;
    if (!net::DecodePayload(data, MsgType::Voice, payload)) return Malformed(p);
    if (p.role != Role::Host && p.role != Role::Client) return;
    Room* room = FindRoom(p.roomKey);
    if (!room) return;
    auto packet = net::EncodePayloadFor(MsgType::VoiceFrom, p.playerId, payload);
    std::vector<PeerId> members = room->fanout;
    members.push_back(room->host);
    SendMany(members, Channel::Unreliable, packet, p.id);
  }

  void OnPing(Peer& p, std::span<const uint8_t> data) {
    net::PingMsg m;
    if (!net::Decode(data, m)) return Malformed(p);
    Send(p, Channel::Unreliable, net::Encode(net::PongMsg{m.nonce}));
  }

  void OnPacket(Peer& p, Channel ch, std::span<const uint8_t> data) {
    MsgType type;
    if (!net::PeekType(data, type)) return Malformed(p);
    if (!p.helloDone && type != MsgType::Hello && type != MsgType::Ping) return Malformed(p);
    switch (type) {
      case MsgType::Hello:
        return OnHello(p, data);
      case MsgType::CreateSession:
        return OnCreate(p, data);
      case MsgType::JoinSession:
        return OnJoin(p, data);
      case MsgType::JoinLobby:
        return OnJoinLobby(p, data);
      case MsgType::UpdateSession:
        return OnUpdateSession(p, data);
      case MsgType::ConnectAnswer:
        return OnConnectAnswer(p, data);
      case MsgType::ToAll:
        return OnToAll(p, ch, data);
      case MsgType::ToPlayer:
        return OnToPlayer(p, ch, data);
      case MsgType::ToHost:
        return OnToHost(p, ch, data);
      case MsgType::Kick:
        return OnKick(p, data);
      case MsgType::Voice:
        return OnVoice(p, data);
      case MsgType::Ping:
        return OnPing(p, data);
      default:
        return Malformed(p);
    }
  }

  void Update() {
    std::vector<PeerId> late;
    for (auto& [id, p] : peers)
      if (!p.helloDone && now - p.connectedAt > options.helloTimeoutSeconds) late.push_back(id);
    for (PeerId id : late) ScheduleDrop(id, DisconnectCode::Timeout);

    for (auto& [key, room] : rooms) {
      for (auto it = room.pending.begin(); it != room.pending.end();) {
        if (it->second.deadline > now) {
          ++it;
          continue;
        }
        if (Peer* c = FindPeer(it->second.peer)) {
          c->role = Role::None;
          c->roomKey.clear();
          Send(*c, Channel::Reliable, net::Encode(net::JoinResultMsg{net::JoinStatus::Timeout}));
        }
        it = room.pending.erase(it);
      }
    }

    for (auto& [id, p] : peers) {
      if (p.role != Role::Lobby || dropSet.count(id)) continue;
      if (dir().Revision(p.region) != p.seenRevision &&
          now - p.lastPush >= options.lobbyPushIntervalSeconds)
        PushLobby(p);
    }
  }
};

RelayServer::RelayServer(RelayOutput& output, RelayOptions options,
                         std::shared_ptr<SessionDirectory> directory)
    : directory_(directory ? std::move(directory)
                           : std::shared_ptr<SessionDirectory>(MakeInMemorySessionDirectory())) {
  impl_ = std::make_unique<Impl>(*this, output, std::move(options));
}

RelayServer::~RelayServer() = default;

void RelayServer::OnPeerConnected(PeerId peer, double now) {
  impl_->now = now;
  if (impl_->peers.count(peer)) return;
  Peer p;
  p.id = peer;
  p.connectedAt = now;
  impl_->peers.emplace(peer, std::move(p));
  stats_.peersConnected = impl_->peers.size();
}

void RelayServer::OnPeerDisconnected(PeerId peer, double now) {
  impl_->now = now;
  if (impl_->dropSet.count(peer)) return;
  impl_->Forget(peer);
  impl_->ProcessDrops();
}

void RelayServer::OnPacket(PeerId peer, net::Channel channel, std::span<const uint8_t> data,
                           double now) {
  impl_->now = now;
  stats_.packetsIn++;
  stats_.bytesIn += data.size();
  if (!impl_->peers.count(peer)) OnPeerConnected(peer, now);
  Peer* p = impl_->FindPeer(peer);
  if (!p) return;
  p->bytesIn += data.size();
  impl_->OnPacket(*p, channel, data);
  impl_->ProcessDrops();
}

void RelayServer::Update(double now) {
  impl_->now = now;
  impl_->Update();
  impl_->ProcessDrops();
}

void RelayServer::DisconnectAll(net::DisconnectCode code) {
  std::vector<PeerId> ids;
  for (auto& [id, p] : impl_->peers) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  for (PeerId id : ids) impl_->ScheduleDrop(id, code);
  impl_->ProcessDrops();
}

size_t RelayServer::PeerCount() const {
  return impl_->peers.size();
}
size_t RelayServer::SessionCount() const {
  return impl_->rooms.size();
}

}  // namespace relay
