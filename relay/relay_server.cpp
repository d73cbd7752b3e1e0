/*
 * Relays packets between peers grouped into rooms, each run by one host peer, and keeps the rooms
 * listed in a session directory. A packet passes from OnPacket through Receive, which checks its
 * type, size and budget, to Dispatch, a handler and then Send. Handlers share the peer and room
 * maps and mark unwanted links for dropping; ProcessDrops ends those links when the outer call
 * finishes. Update must run regularly, as it releases held-back packets, enforces timeouts and
 * pushes lobby lists. Nothing here locks, so calls must not overlap.
 */
#include "relay/relay_server.h"

#include <algorithm>
#include <deque>
#include <map>
#include <unordered_set>

#include "engine/log.h"
#include "relay/address_book.h"
#include "relay/lobby_answer.h"
#include "relay/token_bucket.h"

namespace relay {

using net::Channel;
using net::DisconnectCode;
using net::MsgType;

namespace {

// Decides which messages a peer may use and which budget it gets. A join goes from None to
// PendingClient to Client, and falls back to None when it is refused or times out. No handler
// leads out of Host or Lobby, so a peer keeps either until its link ends.
enum class Role { None, Host, PendingClient, Client, Lobby };

// Why a packet goes to a peer, which decides what a full queue towards it means.
enum class Cause {
  Own,      // an answer to the peer's own request: a peer that does not read is dropped
  Stream,   // the host's stream to a client: a client that cannot take it is dropped
  Control,  // a short relay notice about the room: always queued
};

// Owns a copy of the bytes: a held packet is dispatched from a later Update, when the caller's
// buffer may be gone.
struct Held {
  Channel channel;
  std::vector<uint8_t> data;
};

// The state of one link, from Connected until Forget. Handlers keep references to it while they
// run, so the entry must not be erased before they return.
struct Peer {
  PeerId id = 0;
  // Empty when no address was given or the address book refused it; such a peer takes no part in
  // the per-address counts.
  std::string address;
  std::string label;  // "17 (127.0.0.1)", for the log
  double connectedAt = 0;
  bool helloDone = false;
  uint32_t failedHellos = 0;
  // Restarted when Hello is accepted and whenever the role returns to None, so a failed join gives
  // the peer a fresh idle period.
  double idleSince = 0;
  std::string region;
  // Until Hello is accepted, bytesOut may not pass this; see CanQueue.
  uint64_t bytesIn = 0;
  uint64_t bytesOut = 0;
  // Counts over the whole life of the link; good packets do not reset it.
  uint32_t malformed = 0;
  Role role = Role::None;
  // A key and not a pointer, so that looking up a room that has closed gives null instead of a
  // dangling pointer.
  std::string roomKey;
  uint32_t playerId = 0;
  // Meaningful while the role is PendingClient: it is then the peer's key in the room's pending
  // map.
  uint32_t requestId = 0;
  // Budgets.
  TokenBucket messages;
  TokenBucket bytes;
  TokenBucket voiceMessages;
  TokenBucket voiceBytes;
  TokenBucket lookups;
  uint32_t refusedLookups = 0;  // lookups refused in a row
  bool roomCounted = false;     // its room counts towards its address's cap
  std::deque<Held> held;
  size_t heldBytes = 0;
  // Lobby browsing.
  std::string includeSession;
  std::vector<net::PropertyCondition> prefer;
  bool lookupRefused = false;
  // A list was asked for and is still owed. Update sends it once nextPush is reached, even if the
  // directory has not changed.
  bool pushWanted = false;
  // The directory's revision for the region at the last push; when the current one differs, Update
  // pushes again.
  uint64_t seenRevision = 0;
  double nextPush = 0;
};

// The host is not in clients or fanout, so head counts add 1 for it. clients and fanout name the
// same peers and must change together, as in OnConnectAnswer and RemoveClient.
struct Room {
  std::string key;
  // The relay's own copy of what the directory shows; after a change, SyncListing has to pass it
  // on.
  net::SessionListing listing;
  PeerId host = 0;
  uint32_t hostPlayerId = 1;
  // Stays above the ids handed out so far. If the host picks 7 for a player, this becomes 8, so an
  // id the relay picks later cannot clash with it.
  uint32_t nextPlayerId = 2;
  std::map<uint32_t, PeerId> clients;  // player id -> peer
  std::vector<PeerId> fanout;          // client peers, kept in join order
  struct Pending {
    PeerId peer;
    double deadline;
  };
  // Each entry reserves a seat until the host answers, the deadline passes or the peer leaves.
  std::map<uint32_t, Pending> pending;  // request id -> requesting peer
  uint32_t nextRequestId = 1;
};

// The separator keeps pairs apart: joined directly, region "eu" with name "ast" and region "euas"
// with name "t" would both give "euast".
std::string RoomKey(const std::string& region, const std::string& name) {
  return region + '\n' + name;
}

constexpr double kSweepIntervalSeconds = 1.0;

}  // namespace

struct RelayServer::Impl {
  RelayServer& self;
  RelayOutput& out;
  RelayOptions options;
  AddressBook addresses;
  net::WarningLimiter warnings;
  std::unordered_map<PeerId, Peer> peers;
  std::unordered_map<std::string, Room> rooms;
  std::vector<std::pair<PeerId, DisconnectCode>> drops;
  // Peers marked for dropping but not yet disconnected. FindPeer hides them, so they are sent
  // nothing more and their packets go no further. Each public call that marks peers also empties
  // this set before it returns.
  std::unordered_set<PeerId> dropSet;
  std::unordered_set<PeerId> throttledPeers;  // peers with held-back traffic
  TokenBucket refusals;                       // refusal answers, for the whole relay
  // Set from the caller's time at the start of the public calls that take one; timeouts and
  // budgets are measured against it, not against a system clock.
  double now = 0;
  double lastSweep = 0;

  // Members are initialized in the order they are declared, so options must stay declared before
  // addresses, warnings and refusals, which read it here.
  Impl(RelayServer& s, RelayOutput& o, RelayOptions opts)
      : self(s),
        out(o),
        options(std::move(opts)),
        addresses({options.maxPeersPerAddress, options.maxRoomsPerAddress,
                   options.addressLookupBurst, options.addressLookupsPerMinute / 60.0,
                   options.maxTrackedAddresses}),
        warnings(options.warnings),
        refusals(TokenBucket::Full(RefusalBurst(), 0)) {}

  // Two seconds' worth of answers, but at least one: 5 per second gives 10, while 0.2 gives 1
  // instead of 0.4, which could not pay for a single answer.
  double RefusalBurst() const { return std::max(1.0, 2 * options.refusalsPerSecond); }

  RelayStats& stats() { return self.stats_; }
  SessionDirectory& dir() { return *self.directory_; }

  // Null for an unknown peer and for one marked for dropping. The pointer survives inserts into
  // the map and goes bad when Forget erases the peer.
  Peer* FindPeer(PeerId id) {
    auto it = peers.find(id);
    return it == peers.end() || dropSet.count(id) ? nullptr : &it->second;
  }

  Room* FindRoom(const std::string& key) {
    auto it = rooms.find(key);
    return it == rooms.end() ? nullptr : &it->second;
  }

  bool ByAddress(const Peer& p) const { return options.limitPerAddress && !p.address.empty(); }

  // --- Warnings

  void Write(const std::string& line) {
    if (options.warn)
      options.warn(line);
    else
      engine::LogWarning(line);
  }

  void Warn(const Peer& p, const std::string& what) {
    // Peers that share an address share one warning allowance, so opening more links from it does
    // not bring more log lines.
    const std::string& source = p.address.empty() ? p.label : p.address;
    if (warnings.Allow(source, now))
      Write("[Relay] Peer " + p.label + ": " + what);
    else
      stats().warningsSuppressed = warnings.Suppressed();
  }

  // --- Peers

  void ScheduleDrop(PeerId id, DisconnectCode code) {
    if (!peers.count(id) || dropSet.count(id)) return;
    dropSet.insert(id);
    drops.emplace_back(id, code);
  }

  // Going to None also clears the room key, so a caller moving a peer into a room sets roomKey
  // after this call.
  void SetRole(Peer& p, Role role) {
    p.role = role;
    if (role == Role::None) {
      p.roomKey.clear();
      p.idleSince = now;
    }
  }

  // Room and lobby clean-up for a peer that is gone.
  void Forget(PeerId id) {
    auto it = peers.find(id);
    if (it == peers.end()) return;
    // The peer is moved out and erased first, so the room clean-up below can no longer find it or
    // send to it.
    Peer peer = std::move(it->second);
    peers.erase(it);
    throttledPeers.erase(id);
    if (ByAddress(peer)) {
      if (peer.roomCounted) addresses.RemoveRoom(peer.address);
      addresses.RemovePeer(peer.address);
    }
    Room* room = FindRoom(peer.roomKey);
    switch (peer.role) {
      case Role::Host:
        // Closing the room schedules drops for its clients, which the loop in ProcessDrops picks
        // up on its next round.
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
    // Forgetting a host adds its clients to drops, so batches are taken until none is left.
    // Example: dropping a host with two clients takes one round for the host and a second for both
    // clients.
    while (!drops.empty()) {
      auto batch = std::move(drops);
      drops.clear();
      for (auto [id, code] : batch) {
        Forget(id);
        out.Disconnect(id, code);
        // Unmarked after Disconnect, so that if the output reports the disconnect back from inside
        // that call, OnPeerDisconnected sees the mark and returns.
        dropSet.erase(id);
      }
    }
  }

  void Connected(PeerId id, std::string_view address) {
    Peer p;
    p.id = id;
    p.address = std::string(address);
    p.label = std::to_string(id) + (address.empty() ? "" : " (" + p.address + ")");
    p.connectedAt = now;
    p.messages = TokenBucket::Full(options.memberBudget.messageBurst, now);
    p.bytes = TokenBucket::Full(options.memberBudget.byteBurst, now);
    p.voiceMessages = TokenBucket::Full(options.voiceBudget.messageBurst, now);
    p.voiceBytes = TokenBucket::Full(options.voiceBudget.byteBurst, now);
    p.lookups = TokenBucket::Full(options.lookupBurst, now);
    // The peer is stored before its address is checked, because a refused one still needs an entry
    // for ScheduleDrop to find.
    Peer& added = peers.emplace(id, std::move(p)).first->second;
    stats().peersConnected = peers.size();
    if (!ByAddress(added)) return;
    AddressBook::Admit admit = addresses.AddPeer(added.address, now);
    if (admit == AddressBook::Admit::Ok) return;
    added.address.clear();  // not counted, so not uncounted
    stats().peersRefused++;
    Warn(added, admit == AddressBook::Admit::TooManyPeers
                    ? "refused: its address has " + std::to_string(options.maxPeersPerAddress) +
                          " peers already"
                    : "refused: too many addresses are remembered");
    ScheduleDrop(id, DisconnectCode::TooManyPeers);
  }

  // --- Output

  bool CanQueue(Peer& p, size_t size, Cause cause) {
    // Example: a peer that has sent 40 bytes and been sent 30 can get 10 more before its Hello is
    // accepted. A longer answer is left out, without a drop.
    if (!p.helloDone && p.bytesOut + size > p.bytesIn) return false;  // no amplification
    if (cause == Cause::Control) return true;
    // For the other causes, a packet that would push the queue past the cap is not sent and the
    // peer is dropped with QueueOverflow.
    if (out.QueuedBytes(p.id) + size > options.maxQueuedBytesPerPeer) {
      stats().droppedForOverflow++;
      Warn(p, "dropped: it does not read what it is sent");
      ScheduleDrop(p.id, DisconnectCode::QueueOverflow);
      return false;
    }
    return true;
  }

  // Asks the same question as CanQueue but drops no one, for callers that can wait or skip the
  // packet instead.
  bool Congested(PeerId id, size_t size) const {
    return out.QueuedBytes(id) + size > options.maxQueuedBytesPerPeer;
  }

  void Send(Peer& p, Channel ch, std::span<const uint8_t> data, Cause cause = Cause::Own) {
    if (dropSet.count(p.id) || !CanQueue(p, data.size(), cause)) return;
    p.bytesOut += data.size();
    stats().packetsOut++;
    stats().bytesOut += data.size();
    out.Send(p.id, ch, data);
  }

  void Send(PeerId id, Channel ch, std::span<const uint8_t> data, Cause cause = Cause::Own) {
    if (Peer* p = FindPeer(id)) Send(*p, ch, data, cause);
  }

  void SendMany(const std::vector<PeerId>& ids, Channel ch, std::span<const uint8_t> data,
                Cause cause, PeerId except = 0) {
    std::vector<PeerId> targets;
    targets.reserve(ids.size());
    for (PeerId id : ids) {
      if (id == except) continue;
      // Each target is checked alone: one that is full is dropped and left out, while the rest
      // still get the packet in a single transport call.
      Peer* p = FindPeer(id);
      if (!p || !CanQueue(*p, data.size(), cause)) continue;
      p->bytesOut += data.size();
      targets.push_back(id);
    }
    if (targets.empty()) return;
    stats().packetsOut += targets.size();
    stats().bytesOut += data.size() * targets.size();
    out.SendToMany(targets, ch, data);
  }

  void Malformed(Peer& p, const std::string& what = "a malformed packet") {
    stats().malformed++;
    Warn(p, "sent " + what);
    // With a limit of 3, the fourth malformed packet drops the peer.
    if (++p.malformed > options.maxMalformedPerPeer) {
      Warn(p, "dropped: too many malformed packets");
      ScheduleDrop(p.id, DisconnectCode::ProtocolError);
    }
  }

  // --- Budgets

  const SenderBudget& BudgetOf(const Peer& p) const {
    return p.role == Role::Host ? options.hostBudget : options.memberBudget;
  }

  void Refill(Peer& p) {
    const SenderBudget& b = BudgetOf(p);
    p.messages.Refill(now, b.messagesPerSecond, b.messageBurst);
    p.bytes.Refill(now, b.bytesPerSecond, b.byteBurst);
  }

  // Both buckets must cover the packet. Nothing is taken before Charge, so a packet that has to
  // wait costs nothing yet.
  bool WithinBudget(Peer& p, size_t size) {
    Refill(p);
    return p.messages.Has(1) && p.bytes.Has(static_cast<double>(size));
  }

  void Charge(Peer& p, size_t size) {
    const SenderBudget& b = BudgetOf(p);
    p.messages.Take(1, b.messageBurst);
    p.bytes.Take(static_cast<double>(size), b.byteBurst);
  }

  // Client traffic waits while its host cannot take it.
  bool Blocked(Peer& p, MsgType type, size_t size) {
    if (type != MsgType::ToHost || p.role != Role::Client) return false;
    Room* room = FindRoom(p.roomKey);
    // The 4 extra bytes leave room for the player id that OnToHost puts in the forwarded packet.
    return room && Congested(room->host, size + 4);
  }

  void Hold(Peer& p, Channel ch, std::span<const uint8_t> data) {
    const SenderBudget& b = BudgetOf(p);
    // Dropping the peer is the way out here, since discarding one reliable packet would leave a
    // gap in its stream. With heldMessages at 3, a fourth waiting packet gives 3 + 1 > 3 and ends
    // the link.
    if (p.held.size() + 1 > b.heldMessages || p.heldBytes + data.size() > b.heldBytes) {
      stats().droppedForRate++;
      Warn(p, "dropped: it kept sending past its budget");
      ScheduleDrop(p.id, DisconnectCode::RateLimited);
      return;
    }
    // Warns when the queue starts to fill, not for each packet that joins it.
    if (p.held.empty()) Warn(p, "throttled: over its budget");
    stats().throttled++;
    p.held.push_back({ch, std::vector<uint8_t>(data.begin(), data.end())});
    p.heldBytes += data.size();
    throttledPeers.insert(p.id);
  }

  // Takes a packet in: refused over its kind's limit, held back or dropped over budget.
  void Receive(Peer& p, Channel ch, std::span<const uint8_t> data) {
    MsgType type;
    if (!net::PeekType(data, type)) return Malformed(p);
    // Before Hello is accepted, anything but Hello and Ping counts as malformed, so the handlers
    // for rooms and lobbies can rely on p.region being set.
    if (!p.helloDone && type != MsgType::Hello && type != MsgType::Ping) return Malformed(p);
    if (data.size() > net::MaxPacketBytes(type)) {
      stats().oversized++;
      // The packet is refused but its bytes are still charged, so oversized packets use up the
      // sender's budget too.
      p.bytes.Take(static_cast<double>(data.size()), BudgetOf(p).byteBurst);
      return Malformed(p, "a packet over its kind's size limit");
    }
    // Voice leaves here, before the shared budget and the held queue: it neither waits behind held
    // packets nor uses up the budget for other traffic.
    if (type == MsgType::Voice) return OnVoice(p, data);
    bool reliable = ch == Channel::Reliable;
    // Once something is held, later reliable packets must queue behind it even if the budget would
    // cover them, or they would overtake it. Unreliable ones are dropped instead of waiting.
    if (!p.held.empty() || !WithinBudget(p, data.size()) || Blocked(p, type, data.size())) {
      if (reliable) return Hold(p, ch, data);
      stats().droppedOverBudget++;
      return;
    }
    Charge(p, data.size());
    Dispatch(p, ch, type, data);
  }

  // Held-back traffic goes on as budgets refill and hosts drain.
  void DrainHeld() {
    if (throttledPeers.empty()) return;
    // Works on a copy because the loop erases ids from throttledPeers.
    std::vector<PeerId> ids(throttledPeers.begin(), throttledPeers.end());
    for (PeerId id : ids) {
      Peer* p = FindPeer(id);
      while (p && !p->held.empty()) {
        Held& front = p->held.front();
        MsgType type;
        net::PeekType(front.data, type);
        // Stops at the first packet that cannot go yet, which keeps the peer's packets in order.
        // Receive has already checked the type of each held packet.
        if (!WithinBudget(*p, front.data.size()) || Blocked(*p, type, front.data.size())) break;
        // Moved out before the pop, since the handler reads the bytes through a span that must
        // outlive the queue entry.
        Held h = std::move(front);
        p->held.pop_front();
        p->heldBytes -= h.data.size();
        Charge(*p, h.data.size());
        Dispatch(*p, h.channel, type, h.data);
        // Looked up again because the handler may have marked the peer for dropping; its remaining
        // packets are then not handled.
        p = FindPeer(id);
      }
      if (!p || p->held.empty()) throttledPeers.erase(id);
    }
  }

  // --- Lookups

  enum class Lookup { Allowed, Refused, Dropped };

  // A room-name lookup may go ahead when its link and its address have one left. A refused one
  // costs once more and is answered while the relay's refusal answers last; a link refused
  // twice in a row, or past them, is dropped instead.
  Lookup CheckLookup(Peer& p) {
    p.lookups.Refill(now, options.lookupsPerMinute / 60.0, options.lookupBurst);
    // The address is asked when the link itself has a lookup left, so opening more links does not
    // get around the limit per address.
    bool ok = p.lookups.Has(1) && (!ByAddress(p) || addresses.LookupAllowed(p.address, now));
    if (ok) {
      p.refusedLookups = 0;
      return Lookup::Allowed;
    }
    ChargeLookup(p, 1);
    stats().lookupsRefused++;
    refusals.Refill(now, options.refusalsPerSecond, RefusalBurst());
    // The first refusal in a row makes the count 1 and is answered if the relay has an answer
    // left; the second makes it 2 and drops the link. A lookup that is allowed sets the count back
    // to 0.
    if (++p.refusedLookups > 1 || !refusals.Has(1)) {
      stats().refusalsUnanswered++;
      Warn(p, p.refusedLookups > 1 ? "dropped: it kept looking room names up after a refusal"
                                   : "dropped: refused a room-name lookup past the relay's "
                                     "refusal answers");
      ScheduleDrop(p.id, DisconnectCode::RateLimited);
      return Lookup::Dropped;
    }
    refusals.Take(1, RefusalBurst());
    Warn(p, "refused a room-name lookup: too many tried");
    return Lookup::Refused;
  }

  // Charges the link and, where addresses are limited, its address as well. A cost of 0, for a
  // name that was found, touches neither.
  void ChargeLookup(Peer& p, double cost) {
    if (cost <= 0) return;
    p.lookups.Take(cost, options.lookupBurst);
    if (ByAddress(p)) addresses.ChargeLookup(p.address, cost);
  }

  // What a brute force produces is misses: a name found costs nothing.
  static double LookupCost(bool found) { return found ? 0 : 2; }

  // --- Rooms

  void SyncListing(Room& room) {
    // The host counts as a player: three clients give a playerCount of 4.
    room.listing.playerCount = 1 + static_cast<uint32_t>(room.clients.size());
    dir().Update(room.listing);
  }

  void CloseRoom(Room& room) {
    // Copied because room.key is destroyed together with the room by the erase below.
    std::string key = room.key;
    for (auto& [pid, peerId] : room.clients) {
      // With the role at None, the client's own Forget later skips the room clean-up. Peers
      // waiting for an answer are not dropped: they are told Closed and may try another room.
      if (Peer* p = FindPeer(peerId)) SetRole(*p, Role::None);
      ScheduleDrop(peerId, DisconnectCode::SessionClosed);
    }
    for (auto& [rid, pending] : room.pending) {
      if (Peer* p = FindPeer(pending.peer)) {
        SetRole(*p, Role::None);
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
    // Sent as Control so that the host hears of it even with a full queue; otherwise its player
    // list would drift from the relay's.
    if (notifyHost)
      Send(room.host, Channel::Reliable, net::Encode(net::PlayerLeftMsg{playerId}), Cause::Control);
  }

  // --- Message handlers

  void OnHello(Peer& p, std::span<const uint8_t> data) {
    net::HelloMsg m;
    net::HelloResultMsg res;
    if (!net::Decode(data, m)) {
      // A Hello whose only reported trouble is a token that is too long gets an AuthFailed answer,
      // so the peer learns the reason; other undecodable ones count as malformed.
      if (p.helloDone || !net::IsHelloWithOversizedToken(data)) return Malformed(p);
      res.status = net::HelloStatus::AuthFailed;
      stats().authRefused++;
      Warn(p, "custom authentication refused: the token is too long");
      return HelloRefused(p, res);
    }
    // A repeated Hello is ignored, so a peer cannot change its region on a live link.
    if (p.helloDone) return;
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
      Warn(p, "custom authentication refused: " + options.auth->LastRefusal());
    }
    if (res.status != net::HelloStatus::Ok) return HelloRefused(p, res);
    // Sent before helloDone is set, so this answer still falls under the limit on bytes sent to an
    // unconfirmed peer.
    Send(p, Channel::Reliable, net::Encode(res));
    p.helloDone = true;
    p.region = m.region;
    p.idleSince = now;
  }

  // A refused peer stays unconfirmed and may try again, a few times; the answer still fits its
  // budget.
  void HelloRefused(Peer& p, const net::HelloResultMsg& res) {
    Send(p, Channel::Reliable, net::Encode(res));
    // With maxFailedHellos at 3, two refusals leave the link open and the third drops it. The drop
    // code follows the latest refusal.
    if (++p.failedHellos < options.maxFailedHellos) return;
    stats().helloFailuresDropped++;
    Warn(p, "dropped: its Hello was refused " + std::to_string(p.failedHellos) + " times");
    ScheduleDrop(p.id, res.status == net::HelloStatus::AuthFailed ? DisconnectCode::AuthFailed
                                                                  : DisconnectCode::ProtocolError);
  }

  void OnCreate(Peer& p, std::span<const uint8_t> data) {
    net::CreateSessionMsg m;
    net::CreateResultMsg res;
    if (!net::Decode(data, m)) {
      // Properties past their cap come here too: say no rather than nothing.
      res.status = net::CreateStatus::Invalid;
      Send(p, Channel::Reliable, net::Encode(res));
      return Malformed(p, "a room it cannot create");
    }
    // Checked before the lookup, so a bad name or a wrong role costs none of the lookup budget.
    if (p.role != Role::None || !net::IsValidName(m.name, net::kMaxSessionNameLength) ||
        m.maxPlayers < 1) {
      res.status = net::CreateStatus::Invalid;
      return Send(p, Channel::Reliable, net::Encode(res));
    }
    // A name taken answers that it exists, so creating is a lookup too.
    switch (CheckLookup(p)) {
      case Lookup::Dropped:
        return;
      case Lookup::Refused:
        res.status = net::CreateStatus::RateLimited;
        return Send(p, Channel::Reliable, net::Encode(res));
      case Lookup::Allowed:
        break;
    }
    // Creating costs 1 for a free name and 2 for a taken one, where the next charge is added.
    ChargeLookup(p, 1);
    net::SessionListing listing;
    listing.name = m.name;
    listing.region = p.region;
    listing.isOpen = m.isOpen;
    listing.isVisible = m.isVisible;
    listing.playerCount = 1;
    listing.maxPlayers = m.maxPlayers;
    listing.properties = std::move(m.properties);
    std::string key = RoomKey(p.region, m.name);
    // The directory is asked as well because it can be passed in from outside and may list rooms
    // this relay does not hold.
    if (rooms.count(key) || dir().Find(listing.region, listing.name)) {
      ChargeLookup(p, 1);  // it found a room: as much as a miss in all
      res.status = net::CreateStatus::NameExists;
      return Send(p, Channel::Reliable, net::Encode(res));
    }
    if (ByAddress(p) && !addresses.AddRoom(p.address)) {
      stats().roomsRefused++;
      Warn(p, "refused a room: its address hosts " + std::to_string(options.maxRoomsPerAddress) +
                  " already");
      res.status = net::CreateStatus::TooManyRooms;
      return Send(p, Channel::Reliable, net::Encode(res));
    }
    p.roomCounted = ByAddress(p);
    if (!dir().Add(listing)) {
      res.status = net::CreateStatus::NameExists;
      return Send(p, Channel::Reliable, net::Encode(res));
    }
    Room& room = rooms[key];
    room.key = key;
    room.listing = std::move(listing);
    room.host = p.id;
    SetRole(p, Role::Host);
    p.roomKey = key;
    p.playerId = room.hostPlayerId;
    // The host's budget starts full.
    p.messages = TokenBucket::Full(options.hostBudget.messageBurst, now);
    p.bytes = TokenBucket::Full(options.hostBudget.byteBurst, now);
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
    switch (CheckLookup(p)) {
      case Lookup::Dropped:
        return;
      case Lookup::Refused:
        res.status = net::JoinStatus::RateLimited;
        return Send(p, Channel::Reliable, net::Encode(res));
      case Lookup::Allowed:
        break;
    }
    Room* room = FindRoom(RoomKey(p.region, m.name));
    ChargeLookup(p, LookupCost(room != nullptr));
    if (!room) {
      res.status = net::JoinStatus::NotFound;
    } else if (!room->listing.isOpen) {
      // Closed is told apart from NotFound, and the lookup cost nothing because the name exists.
      // Visibility is not checked: a hidden room can be joined by name.
      res.status = net::JoinStatus::Closed;
    } else if (1 + room->clients.size() + room->pending.size() >= room->listing.maxPlayers) {
      res.status = net::JoinStatus::Full;
    } else {
      uint32_t rid = room->nextRequestId++;
      room->pending[rid] = {p.id, now + options.connectRequestTimeoutSeconds};
      SetRole(p, Role::PendingClient);
      p.roomKey = room->key;
      p.requestId = rid;
      net::ConnectRequestMsg req{rid, std::move(m.connectionToken)};
      // The peer gets no answer yet: it comes from OnConnectAnswer, from the timeout in Update or
      // from CloseRoom.
      Send(room->host, Channel::Reliable, net::Encode(req), Cause::Control);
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
        Send(host, Channel::Reliable, net::Encode(net::PlayerLeftMsg{m.playerId}), Cause::Control);
    };
    auto it = room->pending.find(m.requestId);
    if (it == room->pending.end()) return undo();  // timed out or gone
    PeerId clientId = it->second.peer;
    room->pending.erase(it);
    Peer* client = FindPeer(clientId);
    // The client may have left while the host was deciding, so its role is checked again before it
    // is given a seat.
    if (!client || client->role != Role::PendingClient) return undo();
    net::JoinResultMsg res;
    // Clears the room key too, so a refused client is free to join elsewhere; an accepted one has
    // both set again below.
    SetRole(*client, Role::None);
    if (!m.accept) {
      res.status = net::JoinStatus::Refused;
      return Send(*client, Channel::Reliable, net::Encode(res));
    }
    // An id of 0 leaves the choice to the relay. Any other must be neither the host's nor one in
    // use.
    bool badId =
        m.playerId && (m.playerId == room->hostPlayerId || room->clients.count(m.playerId));
    if (badId || 1 + room->clients.size() >= room->listing.maxPlayers) {
      res.status = badId ? net::JoinStatus::Invalid : net::JoinStatus::Full;
      Send(*client, Channel::Reliable, net::Encode(res));
      // No undo for a bad id: it belongs to someone already in the room, and a PlayerLeft would
      // make the host remove that player.
      return badId ? void() : undo();
    }
    uint32_t playerId = m.playerId ? m.playerId : room->nextPlayerId++;
    // With nextPlayerId at 3, a host's choice of 5 raises it to 6, while a choice of 2 leaves it
    // alone.
    if (playerId >= room->nextPlayerId) room->nextPlayerId = playerId + 1;
    SetRole(*client, Role::Client);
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
    // If the client's queue is full, this marks it for dropping, yet the host still gets
    // PlayerJoined first and PlayerLeft when the drop is processed, so the two stay paired.
    Send(*client, Channel::Reliable, net::Encode(res));
    Send(host, Channel::Reliable, net::Encode(net::PlayerJoinedMsg{m.requestId, playerId}),
         Cause::Control);
  }

  void PushLobby(Peer& p) {
    LobbyAnswer answer =
        BuildLobbyAnswer(dir(), p.region, {p.includeSession, p.prefer}, options.lobbyListBytes);
    answer.message.lookupRefused = p.lookupRefused;
    if (answer.message.truncated) stats().listsTruncated++;
    auto packet = net::Encode(answer.message);
    p.seenRevision = dir().Revision(p.region);
    p.pushWanted = false;
    p.lookupRefused = false;
    double spacing = options.lobbyBytesPerSecond > 0
                         ? static_cast<double>(packet.size()) / options.lobbyBytesPerSecond
                         : 0;
    // Large lists are spaced further apart: 6000 bytes at 2000 bytes per second wait 3 seconds,
    // even when the push interval is 1. A byte rate of 0 leaves just the interval.
    p.nextPush = now + std::max(options.lobbyPushIntervalSeconds, spacing);
    Send(p, Channel::Reliable, packet);
  }

  void OnJoinLobby(Peer& p, std::span<const uint8_t> data) {
    net::JoinLobbyMsg m;
    if (!net::Decode(data, m)) return Malformed(p);
    // A peer already in the lobby may send this again to change what it asks for.
    if (p.role != Role::None && p.role != Role::Lobby) return;
    SetRole(p, Role::Lobby);
    p.includeSession.clear();
    p.prefer = std::move(m.prefer);
    p.lookupRefused = false;
    // Naming a session looks it up, as a join does.
    if (!m.includeSession.empty()) {
      switch (CheckLookup(p)) {
        case Lookup::Dropped:
          return;
        case Lookup::Refused:
          p.lookupRefused = true;
          break;
        case Lookup::Allowed:
          ChargeLookup(p, LookupCost(dir().Find(p.region, m.includeSession).has_value()));
          p.includeSession = std::move(m.includeSession);
          break;
      }
    }
    p.pushWanted = true;
    // nextPush is kept between requests, so asking repeatedly does not bring lists faster. A
    // request that comes too early stays in pushWanted until Update serves it.
    if (now >= p.nextPush) PushLobby(p);
  }

  void OnUpdateSession(Peer& p, std::span<const uint8_t> data) {
    net::UpdateSessionMsg m;
    if (!net::Decode(data, m)) return Malformed(p);
    Room* room = p.role == Role::Host ? FindRoom(p.roomKey) : nullptr;
    if (!room) return;
    // Fields the host left out keep their values, while properties, if present, replace the whole
    // set.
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
    // Encoded once and shared by all clients, on the channel the host used.
    auto packet = net::EncodePayload(MsgType::FromHost, payload);
    SendMany(room->fanout, ch, packet, Cause::Stream);
  }

  void OnToPlayer(Peer& p, Channel ch, std::span<const uint8_t> data) {
    uint32_t playerId;
    std::span<const uint8_t> payload;
    if (!net::DecodePayloadFor(data, MsgType::ToPlayer, playerId, payload)) return Malformed(p);
    Room* room = p.role == Role::Host ? FindRoom(p.roomKey) : nullptr;
    if (!room) return;
    auto it = room->clients.find(playerId);
    // An unknown id is ignored without a penalty, since the player may have left while the packet
    // was on its way.
    if (it == room->clients.end()) return;
    Send(it->second, ch, net::EncodePayload(MsgType::FromHost, payload), Cause::Stream);
  }

  void OnToHost(Peer& p, Channel ch, std::span<const uint8_t> data) {
    std::span<const uint8_t> payload;
    if (!net::DecodePayload(data, MsgType::ToHost, payload)) return Malformed(p);
    Room* room = p.role == Role::Client ? FindRoom(p.roomKey) : nullptr;
    if (!room) return;
    // Reliable traffic waited (Blocked) until the host could take it; unreliable traffic
    // towards a congested host is dropped.
    auto packet = net::EncodePayloadFor(MsgType::FromClient, p.playerId, payload);
    if (ch != Channel::Reliable && Congested(room->host, packet.size())) {
      stats().droppedOverBudget++;
      return;
    }
    // Sent as Control because any other cause would drop the host over a full queue, and with it
    // the room, for what its clients sent.
    Send(room->host, ch, packet, Cause::Control);
  }

  void OnKick(Peer& p, std::span<const uint8_t> data) {
    net::KickMsg m;
    if (!net::Decode(data, m)) return Malformed(p);
    Room* room = p.role == Role::Host ? FindRoom(p.roomKey) : nullptr;
    if (!room) return;
    auto it = room->clients.find(m.playerId);
    if (it == room->clients.end()) return;
    PeerId clientId = it->second;
    // The role is cleared first, so when the drop is processed, Forget does not try to remove the
    // player a second time.
    if (Peer* c = FindPeer(clientId)) SetRole(*c, Role::None);
    RemoveClient(*room, m.playerId, /*notifyHost=*/true);
    ScheduleDrop(clientId, DisconnectCode::Kicked);
  }

  // Voice has a budget of its own; past it, and towards a congested member, it is dropped.
  void OnVoice(Peer& p, std::span<const uint8_t> data) {
    std::span<const uint8_t> payload;
    if (!net::DecodePayload(data, MsgType::Voice, payload)) return Malformed(p);
    if (p.role != Role::Host && p.role != Role::Client) return;
    Room* room = FindRoom(p.roomKey);
    if (!room) return;
    const SenderBudget& b = options.voiceBudget;
    p.voiceMessages.Refill(now, b.messagesPerSecond, b.messageBurst);
    p.voiceBytes.Refill(now, b.bytesPerSecond, b.byteBurst);
    if (!p.voiceMessages.Has(1) || !p.voiceBytes.Has(static_cast<double>(data.size()))) {
      stats().droppedOverBudget++;
      return;
    }
    p.voiceMessages.Take(1, b.messageBurst);
    p.voiceBytes.Take(static_cast<double>(data.size()), b.byteBurst);
    auto packet = net::EncodePayloadFor(MsgType::VoiceFrom, p.playerId, payload);
    std::vector<PeerId> members;
    members.reserve(room->fanout.size() + 1);
    for (PeerId id : room->fanout)
      if (id != p.id) members.push_back(id);
    if (room->host != p.id) members.push_back(room->host);
    std::erase_if(members, [&](PeerId id) {
      // Voice may use only half of a member's queue, leaving the rest to other traffic: with a cap
      // of 1000 bytes, it is skipped once queue and packet pass 500.
      bool congested = out.QueuedBytes(id) + packet.size() > options.maxQueuedBytesPerPeer / 2;
      if (congested) stats().voiceSkipped++;
      return congested;
    });
    SendMany(members, Channel::Unreliable, packet, Cause::Control);
  }

  void OnPing(Peer& p, std::span<const uint8_t> data) {
    net::PingMsg m;
    if (!net::Decode(data, m)) return Malformed(p);
    Send(p, Channel::Unreliable, net::Encode(net::PongMsg{m.nonce}));
  }

  void Dispatch(Peer& p, Channel ch, MsgType type, std::span<const uint8_t> data) {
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
    // Runs before the timeouts, so a Hello or join that was held back can still count in time.
    DrainHeld();

    std::vector<std::pair<PeerId, bool>> late;  // (peer, said Hello)
    for (auto& [id, p] : peers) {
      if (dropSet.count(id)) continue;
      // Measured from the connection, so refused Hellos and pings do not extend it. Connected at
      // 10 with a timeout of 5, the peer is dropped by the first Update after 15.
      if (!p.helloDone && now - p.connectedAt > options.helloTimeoutSeconds)
        late.emplace_back(id, false);
      else if (p.helloDone && p.role == Role::None &&
               now - p.idleSince > options.idleTimeoutSeconds)
        late.emplace_back(id, true);
    }
    for (auto [id, saidHello] : late) {
      if (saidHello) {
        stats().idleDropped++;
        Warn(peers[id], "dropped: it said Hello and joined nothing");
      }
      ScheduleDrop(id, DisconnectCode::Timeout);
    }

    for (auto& [key, room] : rooms) {
      for (auto it = room.pending.begin(); it != room.pending.end();) {
        // Once the entry is gone, a late answer from the host finds nothing in OnConnectAnswer,
        // and a player id the host had picked is taken back with PlayerLeft.
        if (it->second.deadline > now) {
          ++it;
          continue;
        }
        if (Peer* c = FindPeer(it->second.peer)) {
          SetRole(*c, Role::None);
          Send(*c, Channel::Reliable, net::Encode(net::JoinResultMsg{net::JoinStatus::Timeout}));
        }
        it = room.pending.erase(it);
      }
    }

    for (auto& [id, p] : peers) {
      // A peer whose next push is not due is skipped and its change is not lost: the revision
      // still differs on a later Update.
      if (p.role != Role::Lobby || dropSet.count(id) || now < p.nextPush) continue;
      if (p.pushWanted || dir().Revision(p.region) != p.seenRevision) PushLobby(p);
    }

    if (now - lastSweep >= kSweepIntervalSeconds) {
      lastSweep = now;
      addresses.Sweep(now);
      warnings.Flush(now, "[Relay] ", [this](const std::string& line) { Write(line); });
      stats().warningsSuppressed = warnings.Suppressed();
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

void RelayServer::OnPeerConnected(PeerId peer, double now, std::string_view address) {
  impl_->now = now;
  // A second report of the same peer is ignored, so its state and its address count are not set up
  // twice.
  if (impl_->peers.count(peer)) return;
  impl_->Connected(peer, address);
  impl_->ProcessDrops();
}

void RelayServer::OnPeerDisconnected(PeerId peer, double now) {
  impl_->now = now;
  // A marked peer is cleaned up by ProcessDrops, so nothing is left to do here.
  if (impl_->dropSet.count(peer)) return;
  impl_->Forget(peer);
  impl_->ProcessDrops();
}

void RelayServer::OnPacket(PeerId peer, net::Channel channel, std::span<const uint8_t> data,
                           double now) {
  impl_->now = now;
  stats_.packetsIn++;
  stats_.bytesIn += data.size();
  // A packet can arrive for a peer that was not announced; it is then added without an address
  // being passed.
  if (!impl_->peers.count(peer)) OnPeerConnected(peer, now);
  Peer* p = impl_->FindPeer(peer);
  if (!p) return;
  // Counted before Receive, so that an answer to this packet may use its bytes in the limit before
  // Hello.
  p->bytesIn += data.size();
  impl_->Receive(*p, channel, data);
  impl_->ProcessDrops();
}

void RelayServer::OnOversizedPacket(PeerId peer, size_t bytes, double now) {
  impl_->now = now;
  Peer* p = impl_->FindPeer(peer);
  if (!p) return;
  stats_.oversized++;
  impl_->Malformed(
      *p, "a packet of " + std::to_string(bytes) + " bytes, over the largest the relay takes");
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
  // The map has no fixed order; sorting makes the links end in the order of their ids.
  std::sort(ids.begin(), ids.end());
  // All peers are marked before any is processed, so clients end with this code and not with
  // SessionClosed when their host's room closes.
  for (PeerId id : ids) impl_->ScheduleDrop(id, code);
  impl_->ProcessDrops();
}

size_t RelayServer::PeerCount() const {
  return impl_->peers.size();
}
size_t RelayServer::SessionCount() const {
  return impl_->rooms.size();
}
size_t RelayServer::TrackedAddresses() const {
  return impl_->addresses.Size();
}

}  // namespace relay
