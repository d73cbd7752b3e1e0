/*
 * Simulates a relay and its clients inside one process, on a clock that moves only through
 * Advance. What either side sends becomes a Flight with an arrival time; Advance takes out those
 * that are due, and Deliver hands each to the RelayServer or to a link's ready queue, which the
 * client empties with Poll. The cloud, its transports and their links share one Core through
 * shared_ptr, so a link can outlive the cloud object. Nothing here locks, so callers must keep to
 * one thread or synchronise themselves.
 */
#include "relay/loopback_cloud.h"

#include <algorithm>
#include <deque>
#include <map>
#include <random>

namespace relay {

using net::Channel;
using net::NetDisconnectReason;
using net::TransportEvent;

// The shared state, and the relay's output. The relay's calls to Send and Disconnect only schedule
// flights, so they never re-enter Deliver. A link enters the links map at Connect, not when it is
// opened.
struct LoopbackCloud::Core : RelayOutput {
  struct RegionState {
    LoopbackRegion config;
    bool down = false;
  };

  struct Link {
    PeerId id = 0;
    std::string region;
    net::LinkState state = net::LinkState::Idle;
    bool closedByClient = false;
    std::deque<TransportEvent> ready;
    size_t queuedBytes = 0;  // towards the client, in flight or not yet polled
  };

  // The Relay kinds arrive at the relay, the Link kinds at the client.
  enum class Kind {
    RelayConnect,
    RelayPacket,
    RelayDisconnect,
    LinkConnected,
    LinkConnectFailed,
    LinkPacket,
    LinkDisconnected,
  };

  struct Flight {
    Kind kind;
    PeerId peer;
    Channel channel = Channel::Reliable;
    std::vector<uint8_t> data;
    NetDisconnectReason reason = NetDisconnectReason::Unknown;
    net::DisconnectCode code = net::DisconnectCode::None;
  };

  // Must stay declared before rng, which the constructor seeds from it.
  LoopbackOptions options;
  std::vector<RegionState> regions;
  std::map<PeerId, std::shared_ptr<Link>> links;
  // Ordered by arrival time, then by sequence number: flights due at the same moment arrive in the
  // order they were sent, and no two keys collide.
  std::map<std::pair<double, uint64_t>, Flight> flights;
  uint64_t nextSeq = 0;
  PeerId nextPeer = 1;
  double now = 0;
  std::mt19937_64 rng;
  Stats stats;
  // Declared last and so destroyed first, while the members its output calls use still exist.
  std::unique_ptr<RelayServer> relay;

  Core(std::vector<LoopbackRegion> rs, LoopbackOptions opts)
      : options(std::move(opts)), rng(options.seed) {
    for (auto& r : rs) regions.push_back({std::move(r), false});
    relay = std::make_unique<RelayServer>(*this, options.relay);
  }

  RegionState* FindRegion(const std::string& code) {
    for (auto& r : regions)
      if (r.config.code == code) return &r;
    return nullptr;
  }

  // pingMs is a round trip, so half of it in seconds: 100 ms gives 0.05.
  double OneWay(const std::string& region) {
    RegionState* r = FindRegion(region);
    return r ? r->config.pingMs / 2000.0 : 0;
  }

  // Draws from rng only when the region has loss, so traffic in lossless regions does not shift
  // the random sequence a seed produces.
  bool Lost(const std::string& region, Channel ch) {
    if (ch != Channel::Unreliable) return false;
    RegionState* r = FindRegion(region);
    if (!r || r->config.loss <= 0) return false;
    bool lost = std::uniform_real_distribution<double>(0, 1)(rng) < r->config.loss;
    if (lost) stats.lost++;
    return lost;
  }

  bool Down(const std::string& region) {
    RegionState* r = FindRegion(region);
    return !r || r->down;
  }

  void Schedule(double delay, Flight f) {
    flights.emplace(std::make_pair(now + delay, nextSeq++), std::move(f));
  }

  // --- RelayOutput

  void Send(PeerId peer, Channel channel, std::span<const uint8_t> data) override {
    auto it = links.find(peer);
    if (it == links.end()) return;
    Link& l = *it->second;
    // Lost comes last because it draws a random number and counts the loss; packets that would be
    // dropped anyway must not do either.
    if (l.state != net::LinkState::Connected || Down(l.region) || Lost(l.region, channel)) return;
    l.queuedBytes += data.size();
    stats.packetsToLinks++;
    stats.bytesToLinks += data.size();
    Schedule(OneWay(l.region),
             {Kind::LinkPacket, peer, channel, std::vector<uint8_t>(data.begin(), data.end())});
  }

  // The link's state changes only when the flight arrives. With an unchanged ping, packets sent
  // earlier still reach the client first.
  void Disconnect(PeerId peer, net::DisconnectCode code) override {
    auto it = links.find(peer);
    if (it == links.end() || Down(it->second->region)) return;
    Flight f{Kind::LinkDisconnected, peer};
    f.reason = net::ReasonForDisconnectCode(code);
    f.code = code;
    Schedule(OneWay(it->second->region), std::move(f));
  }

  size_t QueuedBytes(PeerId peer) const override {
    auto it = links.find(peer);
    return it == links.end() ? 0 : it->second->queuedBytes;
  }

  // --- Client side

  void Connect(const std::shared_ptr<Link>& l) {
    // Connecting takes a full ping: RelayConnect travels one way and Deliver sends LinkConnected
    // back, 0.05 + 0.05 s at 100 ms. A region that is down answers nothing, so the failure shows
    // after the timeout.
    l->state = net::LinkState::Connecting;
    links[l->id] = l;
    if (Down(l->region)) {
      Schedule(options.timeoutSeconds, {Kind::LinkConnectFailed, l->id});
      return;
    }
    Schedule(OneWay(l->region), {Kind::RelayConnect, l->id});
  }

  // False means the packet was refused, as the link is not connected or the data too large. True
  // does not promise arrival: a lost packet also returns true.
  bool ClientSend(Link& l, Channel ch, std::span<const uint8_t> data) {
    if (l.state != net::LinkState::Connected || data.size() > net::kMaxPacketBytes) return false;
    if (Down(l.region) || Lost(l.region, ch)) return true;  // gone on the way
    stats.packetsToRelay++;
    stats.bytesToRelay += data.size();
    Schedule(OneWay(l.region),
             {Kind::RelayPacket, l.id, ch, std::vector<uint8_t>(data.begin(), data.end())});
    return true;
  }

  void ClientClose(Link& l) {
    if (l.state == net::LinkState::Disconnected || l.closedByClient) return;
    // Read before the state is overwritten. A connected link stays in the map until
    // RelayDisconnect arrives, because Deliver ignores flights whose link is gone.
    bool reachedRelay = l.state == net::LinkState::Connected;
    l.closedByClient = true;
    l.state = net::LinkState::Disconnected;
    l.ready.clear();
    l.queuedBytes = 0;
    if (reachedRelay && !Down(l.region))
      Schedule(OneWay(l.region), {Kind::RelayDisconnect, l.id});
    else
      links.erase(l.id);
  }

  void Deliver(Flight& f) {
    auto it = links.find(f.peer);
    if (it == links.end()) return;
    // A copy of the pointer, so the Link lives on when a case below erases it from the map.
    std::shared_ptr<Link> l = it->second;
    switch (f.kind) {
      case Kind::RelayConnect:
        if (l->closedByClient || Down(l->region)) return;
        relay->OnPeerConnected(l->id, now, options.address);
        Schedule(OneWay(l->region), {Kind::LinkConnected, l->id});
        return;
      case Kind::RelayPacket:
        if (Down(l->region)) return;
        // closedByClient is not tested: what the client sent before closing is still handed to the
        // relay.
        relay->OnPacket(l->id, f.channel, f.data, now);
        return;
      case Kind::RelayDisconnect:
        // Done even if the region went down meanwhile, since TakeDown does not report a link the
        // client has already closed.
        relay->OnPeerDisconnected(l->id, now);
        links.erase(l->id);
        return;
      case Kind::LinkConnected:
        if (l->closedByClient || l->state != net::LinkState::Connecting) return;
        l->state = net::LinkState::Connected;
        l->ready.push_back({TransportEvent::Type::Connected});
        return;
      case Kind::LinkConnectFailed:
        if (l->closedByClient || l->state != net::LinkState::Connecting) return;
        l->state = net::LinkState::Disconnected;
        l->ready.push_back({TransportEvent::Type::ConnectFailed,
                            Channel::Reliable,
                            {},
                            NetDisconnectReason::Timeout});
        return;
      case Kind::LinkPacket:
        if (l->closedByClient || l->state != net::LinkState::Connected) return;
        l->ready.push_back({TransportEvent::Type::Received, f.channel, std::move(f.data)});
        return;
      case Kind::LinkDisconnected:
        if (l->closedByClient) {
          links.erase(l->id);
          return;
        }
        if (l->state == net::LinkState::Disconnected) return;
        l->state = net::LinkState::Disconnected;
        l->ready.push_back(
            {TransportEvent::Type::Disconnected, Channel::Reliable, {}, f.reason, f.code});
        links.erase(l->id);
        return;
    }
  }

  void Advance(double dt) {
    // The clock jumps to the end of the step before anything is delivered, so replies are timed
    // from there. At 100 ms ping, Advance(1) delivers a RelayConnect due at 0.05, but its
    // LinkConnected is due at 1.05 and needs another call. Small steps give truer timing. A
    // negative dt counts as zero.
    now += std::max(0.0, dt);
    // The margin absorbs rounding: ten steps of 0.1 add up to slightly less than 1.0.
    while (!flights.empty() && flights.begin()->first.first <= now + 1e-9) {
      Flight f = std::move(flights.begin()->second);
      // Removed before Deliver, which may add flights to the same map.
      flights.erase(flights.begin());
      Deliver(f);
    }
    relay->Update(now);
  }

  void TakeDown(RegionState& r) {
    // Set first, so that whatever the relay sends to this region in response to the disconnects
    // below is dropped.
    r.down = true;
    std::vector<PeerId> ids;
    for (auto& [id, l] : links)
      if (l->region == r.config.code) ids.push_back(id);
    for (PeerId id : ids) {
      auto l = links[id];
      // The relay learns of the loss at once, the client only after timeoutSeconds. Packets
      // already on their way to the client still arrive in between.
      if (l->state == net::LinkState::Connected) relay->OnPeerDisconnected(id, now);
      Flight f{
          l->state == net::LinkState::Connected ? Kind::LinkDisconnected : Kind::LinkConnectFailed,
          id};
      f.reason = NetDisconnectReason::Timeout;
      Schedule(options.timeoutSeconds, std::move(f));
    }
  }
};

namespace {

class LoopbackLink final : public net::ClientLink {
 public:
  LoopbackLink(std::shared_ptr<LoopbackCloud::Core> core,
               std::shared_ptr<LoopbackCloud::Core::Link> link)
      : core_(std::move(core)), link_(std::move(link)) {}
  ~LoopbackLink() override { Disconnect(); }

  void Connect() override {
    // Works once per link; after a disconnect the client has to open a new one.
    if (link_->state == net::LinkState::Idle) core_->Connect(link_);
  }
  bool Send(Channel channel, std::span<const uint8_t> data) override {
    return core_->ClientSend(*link_, channel, data);
  }
  bool Poll(TransportEvent& out) override {
    if (link_->ready.empty()) return false;
    out = std::move(link_->ready.front());
    link_->ready.pop_front();
    if (out.type == TransportEvent::Type::Received)
      link_->queuedBytes -= std::min(link_->queuedBytes, out.data.size());
    return true;
  }
  void Disconnect() override { core_->ClientClose(*link_); }
  net::LinkState State() const override { return link_->state; }
  double RttSeconds() const override {
    if (link_->state != net::LinkState::Connected) return 0;
    auto* r = core_->FindRegion(link_->region);
    return r ? r->config.pingMs / 1000.0 : 0;
  }
  const std::string& Region() const override { return link_->region; }

 private:
  std::shared_ptr<LoopbackCloud::Core> core_;
  std::shared_ptr<LoopbackCloud::Core::Link> link_;
};

class LoopbackTransport final : public net::Transport {
 public:
  explicit LoopbackTransport(std::shared_ptr<LoopbackCloud::Core> core) : core_(std::move(core)) {}

  std::vector<std::string> Regions() const override {
    std::vector<std::string> out;
    for (auto& r : core_->regions) out.push_back(r.config.code);
    return out;
  }

  // Null for an unknown region. The new link is idle and unknown to the core's map until Connect,
  // so OpenLinks does not count it yet.
  std::unique_ptr<net::ClientLink> Open(const std::string& region) override {
    if (!core_->FindRegion(region)) return nullptr;
    auto link = std::make_shared<LoopbackCloud::Core::Link>();
    link->id = core_->nextPeer++;
    link->region = region;
    return std::make_unique<LoopbackLink>(core_, std::move(link));
  }

 private:
  std::shared_ptr<LoopbackCloud::Core> core_;
};

}  // namespace

LoopbackCloud::LoopbackCloud(std::vector<LoopbackRegion> regions, LoopbackOptions options)
    : core_(std::make_shared<Core>(std::move(regions), std::move(options))) {}

LoopbackCloud::~LoopbackCloud() = default;

// Each call returns a new object, but all of them share this cloud's regions, clock and relay.
std::shared_ptr<net::Transport> LoopbackCloud::Transport() const {
  return std::make_shared<LoopbackTransport>(core_);
}

void LoopbackCloud::Advance(double dt) {
  core_->Advance(dt);
}
double LoopbackCloud::Now() const {
  return core_->now;
}
RelayServer& LoopbackCloud::Relay() {
  return *core_->relay;
}

// Flights already scheduled keep their arrival time; a shorter ping can therefore let later
// packets overtake them.
void LoopbackCloud::SetRegionPing(const std::string& region, double pingMs) {
  if (auto* r = core_->FindRegion(region)) r->config.pingMs = pingMs;
}

void LoopbackCloud::SetRegionLoss(const std::string& region, double loss) {
  if (auto* r = core_->FindRegion(region)) r->config.loss = loss;
}

void LoopbackCloud::SetRegionDown(const std::string& region, bool down) {
  auto* r = core_->FindRegion(region);
  // A repeated call does nothing, so TakeDown does not report the same links twice. Bringing a
  // region back only clears the flag: links cut by the outage still get their failure.
  if (!r || r->down == down) return;
  if (down)
    core_->TakeDown(*r);
  else
    r->down = false;
}

const LoopbackCloud::Stats& LoopbackCloud::GetStats() const {
  return core_->stats;
}
// Includes links still connecting and closed ones whose RelayDisconnect is on its way.
size_t LoopbackCloud::OpenLinks() const {
  return core_->links.size();
}

}  // namespace relay
