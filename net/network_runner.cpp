/*
 * Runs one peer of a session in which the host holds the state and a relay carries the traffic.
 * Impl does the work from four hooks in the App's frame: Receive drains the link, FixedTick
 * simulates, RenderFrame raises change notifications and Send passes queued payloads to the link.
 * During a tick the host appends records to `events`, and CloseTick makes them one stream message;
 * a client applies such a message record by record on arrival. A runner goes from Idle through
 * Starting to Running and ends in ShutDown, with no way back, so it serves one run.
 */
#include "net/network_runner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "engine/app.h"
#include "engine/scene_object.h"
#include "net/input_queue.h"
#include "net/protocol.h"
#include "net/warning_limiter.h"
#include "net/wire.h"

namespace net {

namespace {

// Session stream (host -> clients): a message per host tick that has something to carry (an
// idle host sends only some of its empty ticks, as heartbeats), or a snapshot for a joiner.
enum StreamKind : uint8_t { kStreamTick = 1, kStreamSnapshot = 2 };
// Records of a tick message, in the order the host issued them. Before each record that runs
// code on a client comes a delta record of the property changes made since the last one, so the
// client sees the state the host had when it issued the event; the changes at the end of the
// tick come last.
enum Record : uint8_t {
  // These are the bytes ApplyRecord switches on. Records carry no overall length, so a client
  // cannot step over a kind it does not know: it drops the rest of that tick message.
  kRecSpawn = 1,
  kRecDespawn = 2,
  kRecRpc = 3,
  kRecPlayerJoined = 4,
  kRecPlayerLeft = 5,
  kRecHostRtt = 6,
  kRecDeltas = 7,
};
// Client -> host payloads.
enum ClientKind : uint8_t { kCliRpc = 1, kCliInput = 2, kCliStatus = 3 };

// A client's input message carries at most this many inputs, the newest first; an input after
// the first that repeats the one before it (newer) goes as an empty one.
constexpr size_t kMaxInputsPerMessage = 3;
// Bounds the object count a client accepts from a delta record or a snapshot before it starts to
// loop over it.
constexpr uint32_t kMaxObjectsPerMessage = 1u << 20;

// A client's payloads fit what the relay takes from it: an RPC (kind, length, bytes), or an
// input message (kind, rtt, sequence, count, the inputs with their lengths).
static_assert(1 + 2 + kMaxRpcBytes <= kMaxClientPayloadBytes);
// The largest input message: a kind byte, up to 5 bytes for each of two variable-length numbers, a
// count byte, then three inputs of 128 bytes with 2-byte lengths. That is 12 + 390 = 402 bytes.
static_assert(1 + 5 + 5 + 1 + kMaxInputsPerMessage * (2 + NetworkInput::kMaxSize) <=
              kMaxClientPayloadBytes);

// Properties the relay protocol can carry.
bool ValidProperties(const SessionPropertyMap& props) {
  if (props.size() > kMaxProperties) return false;
  for (auto& [key, value] : props) {
    if (key.empty() || key.size() > kMaxPropertyKeyLength || !IsValidUtf8(key)) return false;
    if (value.IsString() &&
        (value.String().size() > kMaxPropertyStringLength || !IsValidUtf8(value.String())))
      return false;
  }
  // The limits per entry do not bound the whole map tightly enough: by the figures in
  // UpdateCustomProperties' message, 32 entries of 64 + 256 bytes would be 10240 bytes, against
  // 1024 allowed.
  return EncodedPropertiesSize(ToWire(props)) <= kMaxSessionPropertiesBytes;
}

// What the start of a runner that the relay disconnected reports.
std::string CloudClosed(const TransportEvent& ev) {
  std::string text = std::string("The cloud closed the connection: ") + ToString(ev.reason);
  if (ev.code != DisconnectCode::None) text += std::string(" (") + Describe(ev.code) + ")";
  return text;
}

// A host's reason for losing the cloud: a relay that shuts down or could not keep its queue
// says so; anything else is the transport's reason.
ShutdownReason HostShutdownReasonFor(const TransportEvent& ev) {
  switch (ev.code) {
    case DisconnectCode::ServerShutdown:
      return ShutdownReason::CloudConnectionLost;
    case DisconnectCode::QueueOverflow:
      return ShutdownReason::ConnectionTimeout;
    case DisconnectCode::RateLimited:
    case DisconnectCode::ProtocolError:
      return ShutdownReason::Error;
    default:
      return ShutdownReasonFor(ev.reason);
  }
}

uint32_t Millis(double seconds) {
  // Negative times become 0 and long ones stop at ten minutes, so the value fits the unsigned
  // field: 0.0427 s gives 43.
  return static_cast<uint32_t>(std::clamp(std::lround(seconds * 1000.0), 0L, 600000L));
}

}  // namespace

// The runner's state and logic. The frame hooks capture its `this` pointer, so they have to be
// removed before it is destroyed; NetworkRunner::OnDestroy sees to that.
struct NetworkRunner::Impl {
  enum class State { Idle, Starting, Running, ShutDown };
  enum class Mode { None, Host, Client, Lobby };
  // What a start is waiting for. The create, join and snapshot handlers ignore an answer that
  // comes in another step, so a late or repeated one cannot start the runner a second time.
  enum class Step { None, Connecting, AwaitCreate, AwaitJoin, AwaitSnapshot, AwaitList };

  struct PlayerInfo {
    std::vector<uint8_t> token;
    double reportedRtt = 0;
    NetworkInput input;  // the input for the current tick
    // Stays true from the first input on, because `input` is kept when a later one is late. Until
    // then TryGetInput answers false on the host.
    bool hasInput = false;
    InputQueue inputs;  // a client's inputs still to simulate
  };
  // A join or leave waiting for the next host tick. The packet handlers only queue it, so its
  // callbacks and its stream record happen inside a tick and in the order of arrival.
  struct PlayerEvent {
    bool joined;
    PlayerRef player;
    std::vector<uint8_t> token;
  };
  // Owns a copy of the call: the received packet it was decoded from is gone by the time the
  // host's tick runs it.
  struct PendingRpc {
    PlayerRef from;
    std::vector<uint8_t> bytes;
  };
  // One ping to one region over a link of its own. `ping` stays -1 when no answer came, and
  // FinishProbes leaves such a region out.
  struct Probe {
    std::unique_ptr<ClientLink> link;
    std::string region;
    double sentAt = 0;
    bool sent = false;
    bool done = false;
    int ping = -1;
  };

  NetworkRunner& self;
  State state = State::Idle;
  Mode mode = Mode::None;
  Step step = Step::None;
  std::unique_ptr<ClientLink> link;
  std::vector<INetworkRunnerCallbacks*> callbacks;
  // Set from Begin until the result is delivered. CompleteStart empties it, so a start reports one
  // result.
  std::optional<engine::TaskSource<StartGameResult>> startSource;
  double startDeadline = 0;
  StartGameArgs startArgs;
  JoinLobbyArgs lobbyArgs;
  // Ids of the frame hooks. Empty means not hooked, which EnsureHooked and Unhook both test.
  std::vector<int> systems;
  ShutdownReason lastReason = ShutdownReason::Ok;
  NetworkSessionInfo session;
  Stats stats;
  // Warnings about what peers send, per peer ("relay" for the cloud's own packets).
  WarningLimiter warnings;
  double lastWarningFlush = 0;
  bool sessionListTruncated = false;
  bool skipAuthorityCheck = false;
  std::function<void(NetworkInput&)> editInput;

  PlayerRef localPlayer;
  PlayerRef hostPlayer;
  int32_t tick = 0;
  // Includes the local player. The host fills in the PlayerInfo; on a client only the keys are
  // used.
  std::map<PlayerRef, PlayerInfo> players;

  // Host.
  std::set<PlayerRef> announced;  // players this host named, until they leave
  // BecomeHost sets this to one past the host's own id: a host with id 1 names its first client 2.
  int32_t nextPlayerId = 2;
  std::vector<PlayerEvent> playerEvents;
  std::vector<PendingRpc> pendingRpcs;
  // Starts at 1 because ReadSpawn rejects id 0.
  NetworkId nextId = 1;
  std::vector<uint8_t> events;     // records of the open tick
  std::vector<NetworkId> written;  // objects written since the last delta record
  // The body of the delta record being built. It is kept apart from `events` because the object
  // count comes before it and is known only at the end.
  std::vector<uint8_t> deltas;
  std::vector<std::pair<PlayerRef, std::vector<uint8_t>>> outgoing;  // None: to all
  int32_t lastSentTick = 0;
  bool idleSent = false;  // the last tick sent was empty: the clients count the ticks after it
  std::vector<PlayerRef> needSnapshot;
  // One object's state block, collected here so that its length can be written ahead of it.
  // WriteDelta and WriteSpawnBody clear it before use.
  std::vector<uint8_t> scratch;
  std::vector<std::pair<uint8_t, uint64_t>> masks;
  std::vector<std::pair<SimulationBehaviour*, NetworkObject*>> simList;

  // Client. While the host is idle (its last tick was empty) the client counts the empty
  // ticks it does not send, so `tick` may run a little ahead of the stream.
  bool haveSnapshot = false;
  int32_t streamTick = 0;    // the last tick or snapshot applied from the stream
  bool hostIdle = false;     // the last tick applied was empty
  bool tickArrived = false;  // a host message moved `tick` since the last fixed step
  // Set when a client writes a networked property. The next tick message makes ApplyStream undo
  // such writes before it applies the host's state.
  bool localWrites = false;
  // Payloads for the host, sent reliably and in this order by the next Send. Inputs do not pass
  // through here; SendInputs builds them from `inputHistory`.
  std::vector<std::vector<uint8_t>> toHost;
  std::deque<std::pair<uint32_t, NetworkInput>> inputHistory;  // the newest first
  uint32_t inputSeq = 0;
  size_t unsentInputs = 0;  // polled since the last send, as many as the host keeps
  size_t sentOnce = 0;      // new in the last send: they go once more with the next
  bool tickedSinceSend = false;
  double hostRtt = 0;
  double lastStatusSent = -1e9;

  // Ordered by id. The host hands out rising ids, so a walk goes in spawn order, and DoShutdown
  // walks it backwards to remove the newest objects first.
  std::map<NetworkId, NetworkObject*> objects;

  // Region probes.
  std::vector<Probe> probes;
  std::optional<engine::TaskSource<std::vector<RegionInfo>>> probeSource;
  double probeDeadline = 0;

  explicit Impl(NetworkRunner& r) : self(r) { session.runner_ = &r; }

  engine::App& App() const { return self.GetApp(); }
  engine::Log& Log() const { return self.GetApp().GetLog(); }
  double Now() const { return self.GetApp().GetTime().realtimeSinceStartup; }
  NetworkConfig& Config() const { return NetworkConfig::Of(self.GetApp()); }
  bool IsHost() const { return state == State::Running && mode == Mode::Host; }
  bool IsClient() const { return state == State::Running && mode == Mode::Client; }

  // --- Hooks into the App's frame

  void EnsureHooked() {
    // A region query may have hooked an Idle runner before it is started. Hooking again would run
    // each phase twice a frame.
    if (!systems.empty()) return;
    auto& app = App();
    systems.push_back(app.AddSystem(engine::FramePhase::NetworkReceive, [this] { Receive(); }));
    systems.push_back(app.AddSystem(engine::FramePhase::FixedTick, [this] { FixedTick(); }));
    systems.push_back(app.AddSystem(engine::FramePhase::LateUpdate, [this] { RenderFrame(); }));
    systems.push_back(app.AddSystem(engine::FramePhase::NetworkSend, [this] { Send(); }));
  }

  void Unhook() {
    if (systems.empty()) return;
    auto& app = App();
    for (int id : systems) app.RemoveSystem(id);
    systems.clear();
  }

  // A warning about what `source` sent, through the per-peer limiter.
  void PeerWarning(const std::string& source, const std::string& line) {
    if (warnings.Allow(source, Now()))
      Log().Warning(line);
    else
      stats.warningsSuppressed = warnings.Suppressed();
  }

  void FlushWarnings() {
    double now = Now();
    // Receive calls this each frame; the test holds the flush to once a second.
    if (now - lastWarningFlush < 1.0) return;
    lastWarningFlush = now;
    warnings.Flush(now, "[NetworkRunner] ",
                   [this](const std::string& line) { Log().Warning(line); });
  }

  static std::string SourceOf(PlayerRef from) {
    return from.IsNone() ? std::string("relay") : std::to_string(from.id);
  }

  // Counts a packet or payload that could not be decoded, while its log line goes through the
  // limiter. It returns void so that handlers can write `return Malformed(...)` and drop the input
  // in one step.
  void Malformed(const char* what, PlayerRef from = PlayerRef::None()) {
    stats.malformed++;
    PeerWarning(SourceOf(from), std::string("[NetworkRunner] Dropped a malformed ") + what +
                                    (from.IsNone() ? "" : " from " + from.ToString()));
  }

  template <class Fn>
  void ForCallbacks(Fn&& fn) {
    // A callback may add or remove callbacks. The copy keeps the loop valid, the lookup skips one
    // removed in the meantime, and one added in the meantime is first called for the next event.
    auto copy = callbacks;
    for (auto* cb : copy)
      if (std::find(callbacks.begin(), callbacks.end(), cb) != callbacks.end()) fn(cb);
  }

  // Runs `fn` on the runner's own simulation components, then on networked components (all of
  // them, or on a client's tick only those of objects it has input authority over).
  template <class Fn>
  void ForSimulation(Fn&& fn, bool simulatedOnly = false) {
    simList.clear();
    for (auto& c : self.GetObject().Components()) {
      auto* s = dynamic_cast<SimulationBehaviour*>(c.get());
      // A NetworkBehaviour is passed over here because networked components are taken from
      // `objects` below.
      if (!s || dynamic_cast<NetworkBehaviour*>(s) || !s->IsActiveAndEnabled()) continue;
      // Set on each pass, since components can be added to the runner's object at any time and
      // nothing else here binds them.
      s->runner_ = &self;
      simList.emplace_back(s, nullptr);
    }
    bool onlyOwned = simulatedOnly && mode == Mode::Client;
    for (auto& [id, obj] : objects) {
      if (onlyOwned && !obj->HasInputAuthority() && !obj->IsSimulatedOnClients()) continue;
      for (NetworkBehaviour* b : obj->Behaviours()) simList.emplace_back(b, obj);
    }
    // The list is moved out so that a nested call made by `fn` builds one of its own. The last
    // line hands the buffer back for reuse, unless a nested call has already left one there.
    auto list = std::move(simList);
    simList.clear();
    for (auto [s, obj] : list) {
      // An earlier `fn` may have shut the runner down, despawned this object or disabled this
      // component since the list was built, so each entry is tested again just before its turn.
      if (state != State::Running) break;
      if (obj && !obj->IsValid()) continue;
      if (s->IsDestroyed() || !s->IsActiveAndEnabled()) continue;
      fn(s);
    }
    if (simList.empty()) simList = std::move(list);
  }

  // --- Start

  engine::Task<StartGameResult> Begin(Mode m, double timeout) {
    if (state != State::Idle) {
      return engine::Task<StartGameResult>::FromResult(
          {false, state == State::ShutDown ? ShutdownReason::Error : ShutdownReason::AlreadyRunning,
           "The runner was already started"});
    }
    // Up to the point where the link opens, a failure leaves the runner Idle and it can be started
    // again. Once the state is Starting, a failure goes through FailStart and ends in ShutDown.
    Transport* t = Config().GetTransport();
    if (!t)
      return engine::Task<StartGameResult>::FromResult(
          {false, ShutdownReason::Error, "No transport is set for this peer"});
    std::string region = Config().StartRegion();
    if (region.empty())
      return engine::Task<StartGameResult>::FromResult(
          {false, ShutdownReason::Error, "The cloud has no region"});
    link = t->Open(region);
    if (!link)
      return engine::Task<StartGameResult>::FromResult(
          {false, ShutdownReason::InvalidRegion, "Unknown region " + region});
    state = State::Starting;
    mode = m;
    step = Step::Connecting;
    session.info_ = {};
    session.info_.Region = region;
    startSource.emplace();
    // One deadline covers the whole start: connecting, the create or join answer and, for a
    // client, the snapshot. Receive checks it.
    startDeadline = Now() + timeout;
    EnsureHooked();
    link->Connect();
    return startSource->GetTask();
  }

  void CompleteStart(StartGameResult result) {
    if (!startSource) return;
    // The member is emptied before the result is set, so code that runs from SetResult finds no
    // open start and cannot complete it again.
    auto src = std::move(*startSource);
    startSource.reset();
    src.SetResult(std::move(result));
  }

  void FailStart(ShutdownReason reason, const std::string& message,
                 std::optional<NetConnectFailedReason> connectFailed = std::nullopt) {
    // Only a start in progress can fail. This also lets OnPacket report a bad hello answer without
    // checking the state itself.
    if (state != State::Starting) return;
    if (connectFailed && mode == Mode::Client)
      ForCallbacks([&](auto* cb) { cb->OnConnectFailed(&self, *connectFailed); });
    // OnConnectFailed may have shut the runner down already. Then the source is empty here and
    // DoShutdown returns at once; otherwise the caller's message is delivered before DoShutdown
    // could put a general one in its place.
    if (startSource) CompleteStart({false, reason, message});
    DoShutdown(reason, true);
  }

  // Sends the hello and the actual request together, without waiting for the hello's answer, which
  // saves a round trip. A refused hello comes back later and fails the start through OnPacket.
  void OnLinkConnected() {
    std::string token;
    const auto& auth = mode == Mode::Lobby ? lobbyArgs.AuthValues : startArgs.AuthValues;
    if (auth) token = auth->AuthToken();
    SendRaw(Channel::Reliable, Encode(HelloMsg{kProtocolVersion, link->Region(), token}));
    switch (mode) {
      case Mode::Host: {
        CreateSessionMsg m;
        m.name = startArgs.SessionName;
        m.maxPlayers = static_cast<uint32_t>(startArgs.PlayerCount);
        m.isOpen = startArgs.IsOpen;
        m.isVisible = startArgs.IsVisible;
        m.properties = ToWire(startArgs.SessionProperties);
        SendRaw(Channel::Reliable, Encode(m));
        step = Step::AwaitCreate;
        break;
      }
      case Mode::Client:
        SendRaw(Channel::Reliable,
                Encode(JoinSessionMsg{startArgs.SessionName, startArgs.ConnectionToken}));
        step = Step::AwaitJoin;
        break;
      case Mode::Lobby:
        SendRaw(Channel::Reliable,
                Encode(JoinLobbyMsg{lobbyArgs.IncludeSession, lobbyArgs.PreferSessions}));
        step = Step::AwaitList;
        break;
      case Mode::None:
        break;
    }
    link->Flush();
  }

  // The way out for packets on the session link. Without a connected link the packet is dropped
  // silently, so callers need not check; one over its type's size limit is logged and dropped. The
  // statistics count what the link accepted.
  void SendRaw(Channel ch, const std::vector<uint8_t>& packet) {
    if (!link || link->State() != LinkState::Connected) return;
    MsgType type;
    if (PeekType(packet, type) && packet.size() > MaxPacketBytes(type)) {
      Log().Error("[NetworkRunner] A message of " + std::to_string(packet.size()) +
                  " bytes is over what the cloud takes; not sent");
      return;
    }
    if (link->Send(ch, packet)) {
      stats.packetsSent++;
      stats.bytesSent += packet.size();
    }
  }

  // --- Shutdown

  void DoShutdown(ShutdownReason reason, bool fireCallbacks) {
    if (state == State::ShutDown) return;
    bool wasActive = state == State::Starting || state == State::Running;
    // Set before anything else: the Despawned hooks and callbacks below can call back into the
    // runner, and with this state a nested DoShutdown returns at once and a spawn is refused.
    state = State::ShutDown;
    step = Step::None;
    lastReason = reason;
    // Reached with an open start when the runner is shut down from outside while Starting, so that
    // the caller's task still gets an answer.
    if (startSource) CompleteStart({false, reason, ToString(reason)});
    // `objects` is emptied before the hooks run, so a Despawned hook can no longer find or despawn
    // anything through the runner. The copy is walked from the newest object to the oldest.
    auto all = objects;
    objects.clear();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      NetworkObject* obj = it->second;
      auto behaviours = obj->Behaviours();
      for (NetworkBehaviour* b : behaviours) b->Despawned(&self, false);
      // Detach comes before Destroy so that the object's OnDestroy sees it as invalid and does not
      // report it to the runner.
      obj->Detach();
      if (!obj->GetObject().IsDestroyed()) App().Destroy(obj->GetObject());
    }
    if (link) {
      link->Disconnect();
      link.reset();
    }
    // Answers an open region query with the pings that have come in so far, so its task is not
    // left waiting.
    FinishProbes();
    Unhook();
    session.info_.IsValid = false;
    players.clear();
    pendingRpcs.clear();
    playerEvents.clear();
    outgoing.clear();
    toHost.clear();
    // Fired last, when objects, link and hooks are gone and LastShutdownReason already gives the
    // reason.
    if (wasActive && fireCallbacks) ForCallbacks([&](auto* cb) { cb->OnShutdown(&self, reason); });
  }

  // --- Receive

  void Receive() {
    if (Transport* t = Config().GetTransport()) t->Service();
    PollProbes();
    // Handling an event can reset the link, so the loop tests the pointer before each poll.
    TransportEvent ev;
    while (link && link->Poll(ev)) HandleLinkEvent(ev);
    FlushWarnings();
    // Checked after the events, so an answer that arrives in the same frame as the deadline still
    // counts. The step decides the message: no connection at all, or a connection without an
    // answer.
    if (state == State::Starting && Now() >= startDeadline) {
      if (step == Step::Connecting)
        FailStart(ShutdownReason::ConnectionTimeout, "Could not reach the cloud",
                  NetConnectFailedReason::Timeout);
      else
        FailStart(ShutdownReason::OperationTimeout, "The cloud did not answer in time",
                  NetConnectFailedReason::Timeout);
    }
  }

  void HandleLinkEvent(TransportEvent& ev) {
    switch (ev.type) {
      case TransportEvent::Type::Connected:
        if (state == State::Starting && step == Step::Connecting) OnLinkConnected();
        break;
      case TransportEvent::Type::ConnectFailed:
        // Reset first, so that the shutdown inside FailStart finds no link to disconnect.
        link.reset();
        FailStart(ev.reason == NetDisconnectReason::Timeout ? ShutdownReason::ConnectionTimeout
                                                            : ShutdownReason::ConnectionRefused,
                  "Could not connect to the cloud", NetConnectFailedReason::Timeout);
        break;
      case TransportEvent::Type::Disconnected:
        OnLinkLost(ev);
        break;
      case TransportEvent::Type::Received:
        stats.packetsReceived++;
        stats.bytesReceived += ev.data.size();
        OnPacket(ev.channel, ev.data);
        break;
    }
  }

  void OnLinkLost(const TransportEvent& ev) {
    link.reset();
    NetDisconnectReason reason = ev.reason;
    // For a host the relay's code can decide the reason. For a client only the transport's reason
    // is mapped here, and the codes that matter to it are handled separately below.
    ShutdownReason mapped =
        mode == Mode::Host ? HostShutdownReasonFor(ev) : ShutdownReasonFor(reason);
    if (state == State::Starting) {
      // A link dropped for the lookups it tried is refused for the rate, as an answer would be.
      if (ev.code == DisconnectCode::RateLimited) {
        FailStart(ShutdownReason::RateLimited,
                  "The cloud closed the connection: too many tried from here; try again in a "
                  "minute",
                  NetConnectFailedReason::ServerRefused);
        return;
      }
      FailStart(mapped, CloudClosed(ev), NetConnectFailedReason::Timeout);
      return;
    }
    if (state != State::Running) return;
    if (mode == Mode::Client && ev.code == DisconnectCode::SessionClosed) {
      // The host left (or its link died): the room is closed, not this player turned away.
      Log().Info("[NetworkRunner] The room's host left");
      DoShutdown(ShutdownReason::RoomClosed, true);
      return;
    }
    if (mode == Mode::Client && ev.code == DisconnectCode::ServerShutdown) {
      // The relay is stopping: the cloud is lost, as it is for the room's host.
      Log().Warning("[NetworkRunner] Lost the cloud connection: " + std::string(Describe(ev.code)));
      Config().CloudConnectionLost.Invoke(&self, ShutdownReason::CloudConnectionLost, false);
      // A subscriber of the event may have shut the runner down with a reason of its own, and that
      // one is kept.
      if (state == State::Running) DoShutdown(ShutdownReason::CloudConnectionLost, true);
      return;
    }
    if (mode == Mode::Client) {
      ForCallbacks([&](auto* cb) { cb->OnDisconnectedFromServer(&self, reason); });
    } else if (mode == Mode::Host) {
      std::string why = ToString(reason);
      if (ev.code != DisconnectCode::None) why += std::string(": ") + Describe(ev.code);
      Log().Warning("[NetworkRunner] Lost the cloud connection: " + why);
      Config().CloudConnectionLost.Invoke(&self, mapped, false);
    }
    // A runner in the lobby comes here without an event of its own and learns of the loss from
    // OnShutdown.
    if (state == State::Running) DoShutdown(mapped, true);
  }

  void OnPacket(Channel ch, std::span<const uint8_t> data) {
    MsgType type;
    if (!PeekType(data, type)) return Malformed("packet");
    switch (type) {
      // Only failures are acted on. After a good hello the start goes on with the answer to the
      // request that was sent along with it.
      case MsgType::HelloResult: {
        HelloResultMsg m;
        if (!Decode(data, m)) return Malformed("hello answer");
        if (m.status == HelloStatus::AuthFailed)
          FailStart(ShutdownReason::CustomAuthenticationFailed,
                    "The cloud refused the custom authentication");
        else if (m.status == HelloStatus::UnknownRegion)
          FailStart(ShutdownReason::InvalidRegion, "The cloud does not serve this region");
        else if (m.status == HelloStatus::VersionMismatch)
          FailStart(ShutdownReason::Error, "The cloud speaks another protocol version");
        return;
      }
      case MsgType::CreateResult: {
        CreateResultMsg m;
        if (!Decode(data, m)) return Malformed("create answer");
        // Without this test a repeated answer would run BecomeHost again and reset the tick and
        // the players of a running session.
        if (state != State::Starting || step != Step::AwaitCreate) return;
        if (m.status == CreateStatus::Ok && m.playerId > 0)
          BecomeHost(PlayerRef(static_cast<int32_t>(m.playerId)));
        else if (m.status == CreateStatus::NameExists)
          FailStart(ShutdownReason::RoomNameAlreadyExists, "The room name already exists");
        else if (m.status == CreateStatus::RateLimited)
          FailStart(ShutdownReason::RateLimited,
                    "The cloud refused the room name: too many tried from here; try again in a "
                    "minute");
        else if (m.status == CreateStatus::TooManyRooms)
          FailStart(ShutdownReason::RateLimited,
                    "The cloud refused the room: this address hosts as many rooms as it takes");
        else
          FailStart(ShutdownReason::InvalidArguments, "The cloud refused the room");
        return;
      }
      case MsgType::JoinResult:
        return OnJoinResult(data);
      case MsgType::SessionList:
        return OnSessionList(data);
      case MsgType::ConnectRequest:
        return OnConnectRequest(data);
      case MsgType::PlayerJoined: {
        PlayerJoinedMsg m;
        // Ids travel unsigned while PlayerRef holds an int32, so a larger value is rejected before
        // the cast could make it negative.
        if (!Decode(data, m) || m.playerId == 0 || m.playerId > INT32_MAX)
          return Malformed("player joined");
        if (!IsHost()) return;
        PlayerRef joined(static_cast<int32_t>(m.playerId));
        // Players this host named are in already.
        if (announced.count(joined) || players.count(joined)) return;
        playerEvents.push_back({true, joined, {}});
        return;
      }
      case MsgType::PlayerLeft: {
        PlayerLeftMsg m;
        if (!Decode(data, m) || m.playerId > INT32_MAX) return Malformed("player left");
        // Queued without asking whether the player is known, because its join may still be waiting
        // in the same queue. HostTick ignores a leave that matches no player.
        if (IsHost())
          playerEvents.push_back({false, PlayerRef(static_cast<int32_t>(m.playerId)), {}});
        return;
      }
      case MsgType::FromHost: {
        std::span<const uint8_t> payload;
        if (!DecodePayload(data, MsgType::FromHost, payload)) return Malformed("host message");
        if (mode == Mode::Client) ApplyStream(ch, payload);
        return;
      }
      case MsgType::FromClient: {
        uint32_t from;
        std::span<const uint8_t> payload;
        if (!DecodePayloadFor(data, MsgType::FromClient, from, payload) || from > INT32_MAX)
          return Malformed("client message");
        if (IsHost()) OnClientPayload(PlayerRef(static_cast<int32_t>(from)), ch, payload);
        return;
      }
      case MsgType::VoiceFrom: {
        uint32_t from;
        std::span<const uint8_t> payload;
        if (!DecodePayloadFor(data, MsgType::VoiceFrom, from, payload) || from > INT32_MAX)
          return Malformed("voice datagram");
        if (state == State::Running)
          self.OnVoiceReceived.Invoke(PlayerRef(static_cast<int32_t>(from)), payload);
        return;
      }
      // Probes read their pongs from their own links; one that comes over the session link has
      // nothing to update.
      case MsgType::Pong:
        return;
      default:
        return Malformed("packet");
    }
  }

  void BecomeHost(PlayerRef local) {
    state = State::Running;
    step = Step::None;
    localPlayer = local;
    hostPlayer = local;
    nextPlayerId = local.id + 1;
    tick = 0;
    players.clear();
    auto& info = session.info_;
    info.IsValid = true;
    info.Name = startArgs.SessionName;
    info.IsOpen = startArgs.IsOpen;
    info.IsVisible = startArgs.IsVisible;
    info.MaxPlayers = startArgs.PlayerCount;
    info.Properties = startArgs.SessionProperties;
    // The host's own join goes through the queue like a client's, so its callbacks and its record
    // come in tick 1, the first one HostTick runs. `players` is empty until then.
    playerEvents.push_back({true, local, startArgs.ConnectionToken});
    // Comes last, so that code resumed by the result finds a running host with its session info
    // filled in.
    CompleteStart({true, ShutdownReason::Ok, ""});
  }

  void OnJoinResult(std::span<const uint8_t> data) {
    JoinResultMsg m;
    if (!Decode(data, m)) return Malformed("join answer");
    if (state != State::Starting || step != Step::AwaitJoin) return;
    switch (m.status) {
      case JoinStatus::Ok:
        // An answer with bad ids is dropped without failing the start, which then ends at its
        // deadline.
        if (m.playerId == 0 || m.playerId > INT32_MAX || m.hostPlayerId > INT32_MAX)
          return Malformed("join answer");
        localPlayer = PlayerRef(static_cast<int32_t>(m.playerId));
        hostPlayer = PlayerRef(static_cast<int32_t>(m.hostPlayerId));
        session.info_.Name = startArgs.SessionName;
        session.info_.MaxPlayers = static_cast<int>(m.maxPlayers);
        session.info_.Properties = FromWire(m.properties);
        session.info_.IsOpen = true;
        session.info_.IsVisible = true;
        // Being let in is half of a join. The client stays in Starting until ApplySnapshot has the
        // host's state, and the same deadline keeps running.
        step = Step::AwaitSnapshot;
        return;
      case JoinStatus::NotFound:
        return FailStart(ShutdownReason::RoomNotFound, "The room was not found");
      case JoinStatus::Full:
        return FailStart(ShutdownReason::RoomIsFull, "The room is full",
                         NetConnectFailedReason::ServerFull);
      case JoinStatus::Closed:
        return FailStart(ShutdownReason::RoomClosed, "The room takes no joins",
                         NetConnectFailedReason::ServerRefused);
      case JoinStatus::Refused:
        return FailStart(ShutdownReason::ConnectionRefused, "The host refused the connection",
                         NetConnectFailedReason::ServerRefused);
      case JoinStatus::Timeout:
        return FailStart(ShutdownReason::ConnectionTimeout, "The host did not answer",
                         NetConnectFailedReason::Timeout);
      case JoinStatus::Invalid:
        return FailStart(ShutdownReason::InvalidArguments, "The cloud refused the join");
      case JoinStatus::RateLimited:
        return FailStart(ShutdownReason::RateLimited,
                         "The cloud refused the room code: too many tried from here; try again "
                         "in a minute",
                         NetConnectFailedReason::ServerRefused);
    }
  }

  void OnSessionList(std::span<const uint8_t> data) {
    SessionListMsg m;
    if (!Decode(data, m)) return Malformed("session list");
    if (mode != Mode::Lobby || state == State::ShutDown || state == State::Idle) return;
    // A refused lookup ends the start only if the caller asked for a named room. Once the lobby is
    // running, the list is taken as it comes.
    if (state == State::Starting && m.lookupRefused && !lobbyArgs.IncludeSession.empty())
      return FailStart(ShutdownReason::RateLimited,
                       "The cloud refused to look the room up: too many tried from here; try "
                       "again in a minute");
    // Warns when the list becomes truncated and not again with each update while it stays so.
    if (m.truncated && !sessionListTruncated)
      Log().Warning("[NetworkRunner] The region lists more rooms than one answer holds; " +
                    std::to_string(m.sessions.size()) + " listed");
    sessionListTruncated = m.truncated;
    std::vector<net::SessionInfo> list;
    list.reserve(m.sessions.size());
    for (auto& s : m.sessions) {
      net::SessionInfo info;
      info.IsValid = true;
      info.Name = s.name;
      info.Region = s.region;
      info.IsOpen = s.isOpen;
      info.IsVisible = s.isVisible;
      info.PlayerCount = static_cast<int>(s.playerCount);
      info.MaxPlayers = static_cast<int>(s.maxPlayers);
      info.Properties = FromWire(s.properties);
      list.push_back(std::move(info));
    }
    // The first list completes the start; later ones only reach the callback.
    if (state == State::Starting) {
      state = State::Running;
      step = Step::None;
      CompleteStart({true, ShutdownReason::Ok, ""});
    }
    ForCallbacks([&](auto* cb) { cb->OnSessionListUpdated(&self, list); });
  }

  void OnConnectRequest(std::span<const uint8_t> data) {
    ConnectRequestMsg m;
    if (!Decode(data, m)) return Malformed("connection request");
    // Stays false on a peer that is not a running host, so the relay gets a refusal and not
    // silence.
    bool accept = false;
    if (IsHost()) {
      ConnectRequest request;
      ForCallbacks([&](auto* cb) {
        // The first callback that decides settles the request, and the ones after it are not
        // asked. A request that nobody refused is accepted.
        if (!request.IsDecided()) cb->OnConnectRequest(&self, request, m.connectionToken);
      });
      accept = !request.IsRefused();
    }
    if (!accept) {
      SendRaw(Channel::Reliable, Encode(ConnectAnswerMsg{m.requestId, false}));
      return;
    }
    // The host names the player, so its join (and the client's first state) need not wait for
    // the relay's confirmation.
    PlayerRef player(nextPlayerId++);
    SendRaw(Channel::Reliable,
            Encode(ConnectAnswerMsg{m.requestId, true, static_cast<uint32_t>(player.id)}));
    // The join is queued here because only this message has the player's token. `announced` then
    // makes OnPacket ignore the relay's own PlayerJoined for the same id.
    playerEvents.push_back({true, player, std::move(m.connectionToken)});
    announced.insert(player);
  }

  // --- Objects

  NetworkObject* CreateObject(NetworkPrefabId templateId, NetworkId id, PlayerRef ia, glm::vec3 pos,
                              glm::quat rot) {
    const NetworkObjectTemplate* tmpl = Config().FindTemplate(templateId);
    if (!tmpl) {
      Log().Error("[NetworkRunner] No networked object template with id " +
                  std::to_string(templateId));
      return nullptr;
    }
    auto& so = App().CreateObject(tmpl->name);
    // Keeps the object when scenes change; it goes with a despawn or with the runner's shutdown.
    so.SetKeepOnLoad(true);
    so.GetTransform().localPosition = pos;
    so.GetTransform().localRotation = rot;
    auto& no = so.AddComponent<NetworkObject>();
    if (tmpl->build) tmpl->build(so);
    // Comes after build, because Attach collects the components that build added. The indexes it
    // gives out go over the wire, so the template has to add the same components in the same order
    // on each peer.
    no.Attach(&self, id, templateId, ia);
    return &no;
  }

  // Writes the number of behaviours that follow, then for each its index, a mask of the properties
  // sent and their values in bit order. With properties 0 and 3 of behaviour 2 changed, that is 1,
  // then 2, mask 9 and two values. One bit per property means a behaviour can have 64 at most.
  void WriteState(WireWriter& w, NetworkObject& obj, bool full) {
    masks.clear();
    const auto& bs = obj.Behaviours();
    for (size_t i = 0; i < bs.size(); ++i) {
      uint64_t mask = 0;
      const auto& props = bs[i]->Properties();
      for (size_t j = 0; j < props.size(); ++j)
        if (full || props[j]->ChangedSinceSync()) mask |= uint64_t{1} << j;
      if (mask) masks.emplace_back(static_cast<uint8_t>(i), mask);
    }
    w.VarU(masks.size());
    for (auto [i, mask] : masks) {
      w.U8(i);
      w.VarU(mask);
      const auto& props = bs[i]->Properties();
      for (size_t j = 0; j < props.size(); ++j) {
        if (!(mask >> j & 1)) continue;
        props[j]->Write(w);
        // The property counts as sent from here on, before the bytes have left. A snapshot marks
        // properties too, so CloseTick must record the tick's deltas before it builds one, or the
        // clients already in the session would miss those changes.
        props[j]->MarkSynced();
      }
    }
  }

  // The counterpart of WriteState. False means that the block does not fit this object's
  // components; properties read before the mismatch was found keep their new values.
  bool ReadState(std::span<const uint8_t> block, NetworkObject& obj) {
    WireReader r(block);
    const auto& bs = obj.Behaviours();
    uint32_t n;
    if (!r.VarU32(n, static_cast<uint32_t>(bs.size()))) return false;
    for (uint32_t k = 0; k < n; ++k) {
      uint8_t i;
      uint64_t mask;
      if (!r.U8(i) || i >= bs.size() || !r.VarU(mask)) return false;
      const auto& props = bs[i]->Properties();
      // A bit beyond the last property means the sender's template differs: with 3 properties,
      // mask 9 leaves 1 after the shift and is refused. At 64 properties the shift is left out,
      // because shifting by the full width is undefined.
      if (props.size() < 64 && (mask >> props.size()) != 0) return false;
      for (size_t j = 0; j < props.size(); ++j)
        if ((mask >> j & 1) && !props[j]->Read(r)) return false;
    }
    // Bytes left over are a mismatch as well.
    return r.AtEnd();
  }

  static bool HasChanges(const NetworkObject& obj) {
    for (NetworkBehaviour* b : obj.Behaviours())
      for (NetworkedPropertyBase* p : b->Properties())
        if (p->ChangedSinceSync()) return true;
    return false;
  }

  // One object's changed properties into a delta record's body; they count as sent.
  void WriteDelta(WireWriter& d, NetworkObject& obj) {
    scratch.clear();
    WireWriter block(scratch);
    WriteState(block, obj, false);
    d.VarU(obj.Id());
    // The length written ahead of the block lets a client that lacks this object step over it to
    // the next one.
    d.Bytes(scratch);
  }

  void WriteDeltaRecord(uint32_t count) {
    // An empty record must not be written: CloseTick would take the tick for one that has
    // something to carry, and idle ticks would no longer be left out.
    if (!count) return;
    WireWriter w(events);
    w.U8(kRecDeltas);
    w.VarU(count);
    w.Raw(deltas);
  }

  // Host: the changes to the objects written since the last delta record (but `skip`, not yet
  // sent), as a record that comes before the next event.
  void RecordWrites(const NetworkObject* skip = nullptr) {
    if (written.empty()) return;
    deltas.clear();
    WireWriter d(deltas);
    uint32_t count = 0;
    for (NetworkId id : written) {
      // Looked up by id and not kept as a pointer, since the object may have been despawned after
      // it was written.
      auto it = objects.find(id);
      if (it == objects.end()) continue;
      NetworkObject& obj = *it->second;
      obj.written_ = false;
      // `skip` is an object about to get its spawn record, which holds its full state, or one that
      // was just destroyed. A delta for the first would reach clients before they know the object.
      if (&obj == skip || !HasChanges(obj)) continue;
      WriteDelta(d, obj);
      ++count;
    }
    written.clear();
    WriteDeltaRecord(count);
  }

  void NoteWrite(NetworkObject& obj) {
    // The flag puts an object in the list once, however many of its properties change before the
    // next delta record. RecordWrites clears it.
    if (obj.written_ || !obj.IsValid()) return;
    obj.written_ = true;
    written.push_back(obj.Id());
  }

  // Takes the current values as already shown, so the state an object is spawned with raises no
  // change notifications in RenderFrame.
  static void MarkRendered(NetworkObject& obj) {
    for (NetworkBehaviour* b : obj.Behaviours())
      for (NetworkedPropertyBase* p : b->Properties()) p->MarkRendered();
  }

  void WriteSpawnBody(WireWriter& w, NetworkObject& obj) {
    w.VarU(obj.Id());
    w.VarU(obj.TemplateId());
    w.VarI(obj.InputAuthority().id);
    // Read from the transform at the time of writing, so a player who joins late gets the object
    // where it is now and not where it was spawned.
    const auto& t = obj.GetTransform();
    NetCodec<glm::vec3>::Write(w, t.localPosition);
    NetCodec<glm::quat>::Write(w, t.localRotation);
    scratch.clear();
    WireWriter block(scratch);
    WriteState(block, obj, true);
    w.Bytes(scratch);
  }

  // Creates, initialises and records the object before its Spawned hooks run. The values `init`
  // sets therefore travel inside the spawn record, and whatever the Spawned hooks write or send
  // follows it in the stream.
  NetworkObject* HostSpawn(NetworkPrefabId templateId, glm::vec3 pos, glm::quat rot, PlayerRef ia,
                           const OnBeforeSpawned& init) {
    if (!IsHost()) {
      Log().Error("[NetworkRunner] Only the running host can spawn networked objects");
      return nullptr;
    }
    NetworkId id = nextId;
    NetworkObject* obj = CreateObject(templateId, id, ia, pos, rot);
    if (!obj) return nullptr;
    // A template that is not found uses up no id.
    nextId++;
    objects[id] = obj;
    if (init) init(self, *obj);
    // Such a despawn has left a record for an id the clients never saw; ApplyRecord lets unknown
    // ids pass.
    if (!obj->IsValid()) return nullptr;  // despawned by its initialiser
    for (NetworkBehaviour* b : obj->Behaviours()) b->BeforeStateSend();
    // Writes `init` made to other objects go ahead of the spawn, so clients see them before the
    // new object's Spawned hooks run.
    RecordWrites(obj);
    WireWriter w(events);
    w.U8(kRecSpawn);
    WriteSpawnBody(w, *obj);
    MarkRendered(*obj);
    // A Spawned hook may despawn the object, hence the copy and the test on each round. The caller
    // then gets null.
    auto behaviours = obj->Behaviours();
    for (NetworkBehaviour* b : behaviours) {
      if (!obj->IsValid()) break;
      b->Spawned();
    }
    return obj->IsValid() ? obj : nullptr;
  }

  void LocalDespawn(NetworkObject* obj, bool hasState) {
    // Erased before the hooks run, so a Despawned hook that despawns the same object again is
    // stopped by HostDespawn's lookup.
    objects.erase(obj->Id());
    auto behaviours = obj->Behaviours();
    for (NetworkBehaviour* b : behaviours) b->Despawned(&self, hasState);
    obj->Detach();
    if (!obj->GetObject().IsDestroyed()) App().Destroy(obj->GetObject());
  }

  void HostDespawn(NetworkObject* obj) {
    if (!obj || !obj->IsValid() || obj->Runner() != &self || !objects.count(obj->Id())) return;
    if (!IsHost()) {
      Log().Error("[NetworkRunner] Only the running host can despawn networked objects");
      return;
    }
    // The last writes and the despawn record go out ahead of the Despawned hooks. A client's hooks
    // thus see the final state, and what the host's hooks send comes after the despawn.
    RecordWrites();
    WireWriter w(events);
    w.U8(kRecDespawn);
    w.VarU(obj->Id());
    LocalDespawn(obj, true);
  }

  // --- RPCs

  struct RpcTarget {
    NetworkObject* object = nullptr;
    RpcBase* rpc = nullptr;
    std::string unknown;  // what the call names that does not exist, when rpc is null
  };

  // Finds the RPC an encoded call names; `r` is left after the header.
  RpcTarget Resolve(WireReader& r) {
    uint32_t objId;
    uint8_t behaviour, flags;
    uint16_t index;
    // A header that is too short gives an empty target. Callers tell it from an unknown name by
    // the reader: Ok() is false for the first and true for the second.
    if (!r.U32(objId) || !r.U8(behaviour) || !r.U8(flags) || !r.U16(index)) return {};
    auto it = objects.find(objId);
    if (it == objects.end() || !it->second->IsValid())
      return {nullptr, nullptr, "unknown networked object " + std::to_string(objId)};
    const auto& bs = it->second->Behaviours();
    if (behaviour >= bs.size())
      return {
          nullptr, nullptr,
          "unknown behaviour " + std::to_string(behaviour) + " of object " + std::to_string(objId)};
    const auto& rpcs = bs[behaviour]->Rpcs();
    if (index >= rpcs.size())
      return {nullptr, nullptr,
              "unknown RPC " + std::to_string(index) + " of behaviour " +
                  std::to_string(behaviour) + " of object " + std::to_string(objId)};
    return {it->second, rpcs[index], {}};
  }

  // Where a record sits in the open tick's `events`.
  struct RecordSpan {
    size_t begin = 0;
    size_t end = 0;
  };

  // The writes made before the RPC go first (a refused RPC's span leaves them in).
  RecordSpan RecordRpc(PlayerRef source, PlayerRef target, std::span<const uint8_t> encoded) {
    RecordWrites();
    RecordSpan span{events.size(), 0};
    WireWriter w(events);
    w.U8(kRecRpc);
    // A source of None stands for the host, a target of None for all clients.
    w.VarI(source.id);
    w.VarI(target.id);
    w.Bytes(encoded);
    span.end = events.size();
    return span;
  }

  // Takes a record back out of the open tick (what was recorded after it moves up).
  void UnrecordRpc(RecordSpan span) {
    // The span's offsets stay right because records are only appended between RecordRpc and this
    // call, while the RPC's body runs.
    if (span.end > events.size() || span.begin >= span.end) return;
    events.erase(events.begin() + static_cast<std::ptrdiff_t>(span.begin),
                 events.begin() + static_cast<std::ptrdiff_t>(span.end));
  }

  // Checks an RPC called on this peer, passes it on where it has to go and returns whether its
  // body is to run here as well. On false the call was either refused with a log line or meant for
  // another peer.
  bool Dispatch(RpcBase& rpc, std::vector<uint8_t>& encoded, RpcInfo& info) {
    NetworkObject* obj = rpc.Owner()->Object();
    if (state != State::Running || (mode != Mode::Host && mode != Mode::Client)) {
      Log().Warning("[NetworkRunner] RPC " + rpc.Name() + " not sent: the runner is not running");
      return false;
    }
    if (encoded.size() > kMaxRpcBytes) {
      Log().Error("[NetworkRunner] RPC " + rpc.Name() + " is " + std::to_string(encoded.size()) +
                  " bytes, over the " + std::to_string(kMaxRpcBytes) +
                  "-byte limit; not sent and not run");
      return false;
    }
    bool host = mode == Mode::Host;
    PlayerRef ia = obj->InputAuthority();
    // The local player also has to be a real one: an object without input authority must not match
    // a local player that is not set.
    bool hasIa = ia.IsRealPlayer() && ia == localPlayer;
    bool allowed = rpc.Sources() == RpcSources::All ||
                   (rpc.Sources() == RpcSources::StateAuthority && host) ||
                   (rpc.Sources() == RpcSources::InputAuthority && hasIa);
    bool forced = !allowed && !host && skipAuthorityCheck;
    if (!allowed && !forced) {
      Log().Warning("[NetworkRunner] RPC " + rpc.Name() +
                    " not sent: this peer lacks the source authority");
      return false;
    }
    info.Source = host ? PlayerRef::None() : localPlayer;
    info.IsInvokeLocal = true;
    info.Tick = tick;
    // The host makes the decision on such a call, in RunClientRpc; the body does not run here.
    if (forced) {
      QueueToHost(encoded);
      return false;
    }
    switch (rpc.Targets()) {
      // A client's call runs at once on the client and goes to the host, which runs it and puts it
      // in the stream for everyone. RunStreamRpc drops the copy that comes back to the sender.
      case RpcTargets::All:
        if (host)
          RecordRpc(PlayerRef::None(), PlayerRef::None(), encoded);
        else
          QueueToHost(encoded);
        return true;
      case RpcTargets::StateAuthority:
        if (host) return true;
        QueueToHost(encoded);
        return false;
      case RpcTargets::InputAuthority:
        // The holder of input authority runs the call itself and sends nothing. A client without
        // it goes through the host, and the host sends it on only while that player is in the
        // session.
        if (hasIa) return true;
        if (!host)
          QueueToHost(encoded);
        else if (players.count(ia))
          RecordRpc(PlayerRef::None(), ia, encoded);
        return false;
    }
    return false;
  }

  void QueueToHost(std::span<const uint8_t> encoded) {
    std::vector<uint8_t> payload;
    WireWriter w(payload);
    w.U8(kCliRpc);
    w.Bytes(encoded);
    toHost.push_back(std::move(payload));
  }

  // A client's RPC, run on the host in its tick.
  void RunClientRpc(const PendingRpc& call) {
    WireReader r(call.bytes);
    RpcTarget t = Resolve(r);
    if (!t.rpc) {
      if (!r.Ok()) return Malformed("RPC", call.from);
      // The object may have gone a moment ago; an id never seen is worth a (limited) line too.
      stats.unknownIds++;
      PeerWarning(SourceOf(call.from), "[NetworkRunner] Dropped an RPC from " +
                                           call.from.ToString() + ": it names " + t.unknown);
      return;
    }
    PlayerRef ia = t.object->InputAuthority();
    // The host repeats the source check that Dispatch made on the sender, using the sender id the
    // relay supplied. An RPC reserved for the state authority is refused from any client, since
    // only the host holds that.
    if (t.rpc->Sources() == RpcSources::StateAuthority ||
        (t.rpc->Sources() == RpcSources::InputAuthority && ia != call.from)) {
      stats.unauthorisedRpcs++;
      PeerWarning(SourceOf(call.from), "[NetworkRunner] Dropped RPC " + t.rpc->Name() + " from " +
                                           call.from.ToString() +
                                           ": the sender lacks the source authority");
      return;
    }
    {
      // Checked on a copy of the reader, so `r` still stands at the arguments for InvokeFromWire.
      // It has to come before the switch below, or a malformed call would already be on its way to
      // the clients.
      WireReader check = r;
      if (!t.rpc->CheckArgs(check)) return Malformed("RPC", call.from);
    }
    RpcInfo info;
    info.Source = call.from;
    info.Tick = tick;
    // A call to everyone takes its place in the stream before its body runs here (what the body
    // sends follows it), and is taken out again when the body refuses it.
    std::optional<RecordSpan> forwarded;
    switch (t.rpc->Targets()) {
      case RpcTargets::All:
        forwarded = RecordRpc(call.from, PlayerRef::None(), call.bytes);
        break;
      case RpcTargets::StateAuthority:
        break;
      case RpcTargets::InputAuthority:
        // The host is not the target: it passes the call on without running it, and drops it if
        // the target has left. A sender that is itself the target already ran it in Dispatch.
        if (ia != localPlayer) {
          if (ia != call.from && players.count(ia)) RecordRpc(call.from, ia, call.bytes);
          return;
        }
        break;
    }
    RpcResult result = RpcResult::Accepted;
    t.rpc->InvokeFromWire(r, info, result);
    if (result == RpcResult::Refused) {
      stats.refusedRpcs++;
      // Only a call to All has a span to take back. The state is tested because the body may have
      // shut the runner down.
      if (forwarded && state == State::Running) UnrecordRpc(*forwarded);
    }
  }

  // An RPC from the host's stream, run on a client.
  void RunStreamRpc(PlayerRef source, PlayerRef target, std::span<const uint8_t> bytes) {
    // A tick message is the same for all clients, so an RPC meant for one player reaches each of
    // them and is filtered here.
    if (!target.IsNone() && target != localPlayer) return;
    if (!source.IsNone() && source == localPlayer) return;  // ran here when sent
    WireReader r(bytes);
    RpcTarget t = Resolve(r);
    if (!t.rpc) {
      if (!r.Ok()) return Malformed("RPC");
      stats.unknownIds++;
      PeerWarning("host", "[NetworkRunner] Dropped an RPC from the host: it names " + t.unknown);
      return;
    }
    RpcInfo info;
    info.Source = source;
    // The tick of the message and not `tick`, which may be ahead after a stretch of counted idle
    // ticks.
    info.Tick = streamTick;
    RpcResult result = RpcResult::Accepted;
    if (!t.rpc->InvokeFromWire(r, info, result)) Malformed("RPC");
  }

  void OnClientPayload(PlayerRef from, Channel, std::span<const uint8_t> payload) {
    auto pit = players.find(from);
    // A client sends only once it has its snapshot, which is built after its join was handled, so
    // a sender not found here has as a rule left already.
    if (pit == players.end()) return;
    WireReader r(payload);
    uint8_t kind;
    if (!r.U8(kind)) return Malformed("client message", from);
    switch (kind) {
      case kCliRpc: {
        std::span<const uint8_t> bytes;
        if (!r.BytesView(bytes, kMaxRpcBytes) || !r.AtEnd() || bytes.size() < kRpcHeaderBytes)
          return Malformed("client RPC", from);
        // Kept for the next host tick, so RPC bodies run inside a tick and in the order in which
        // they arrived.
        pendingRpcs.push_back({from, std::vector<uint8_t>(bytes.begin(), bytes.end())});
        return;
      }
      case kCliInput: {
        uint32_t rttMs, seq;
        uint8_t count;
        if (!r.VarU32(rttMs) || !r.VarU32(seq) || !r.U8(count) || count == 0 ||
            count > kMaxInputsPerMessage)
          return Malformed("input", from);
        // Sequences start at 1, so a message never carries more inputs than its newest one.
        if (count > seq) return Malformed("input", from);
        std::array<std::span<const uint8_t>, kMaxInputsPerMessage> carried;
        for (uint8_t i = 0; i < count; ++i) {
          if (!r.BytesView(carried[i], NetworkInput::kMaxSize)) return Malformed("input", from);
          // An empty entry after the first repeats the newer one before it: lengths 12, 0 and 0
          // stand for three equal inputs of 12 bytes. Filling them in on the way makes a run of
          // repeats work.
          if (i > 0 && carried[i].empty()) carried[i] = carried[i - 1];
        }
        if (!r.AtEnd()) return Malformed("input", from);
        PlayerInfo& p = pit->second;
        if (p.inputs.Add(seq, std::span(carried).first(count))) p.reportedRtt = rttMs / 1000.0;
        return;
      }
      case kCliStatus: {
        uint32_t rttMs;
        if (!r.VarU32(rttMs) || !r.AtEnd()) return Malformed("status", from);
        pit->second.reportedRtt = rttMs / 1000.0;
        return;
      }
      default:
        return Malformed("client message", from);
    }
  }

  // --- Host tick

  void FixedTick() {
    // The host simulates here. A client runs its tick hooks when a host message arrives in
    // Receive, and uses the fixed step to count idle ticks and to poll its input.
    if (IsHost()) {
      HostTick();
      return;
    }
    if (IsClient()) CountIdleTick();
    if (IsClient() && self.ProvideInput) {
      tickedSinceSend = true;
      NetworkInput input;
      ForCallbacks([&](auto* cb) { cb->OnInput(&self, input); });
      if (editInput) editInput(input);
      if (input.IsSet()) {
        // The sequence is raised before use, so the first input has number 1, as OnClientPayload's
        // check of count against sequence needs.
        inputHistory.emplace_front(++inputSeq, input);
        // Capped at what the host's queue can hold. The history keeps twice that, because a send
        // covers the new inputs plus those the last send carried for the first time.
        unsentInputs = std::min(unsentInputs + 1, InputQueue::kCapacity);
        while (inputHistory.size() > 2 * InputQueue::kCapacity) inputHistory.pop_back();
      }
    }
  }

  // One host tick in a fixed order: joins and leaves, client RPCs, inputs, the tick hooks, then
  // the message. Callbacks, RPC bodies and hooks may each shut the runner down, hence the repeated
  // state tests.
  void HostTick() {
    ++tick;
    // Moved out first, so an event queued while these callbacks run waits for the next tick and
    // does not disturb the loop.
    auto evs = std::move(playerEvents);
    playerEvents.clear();
    for (auto& ev : evs) {
      if (state != State::Running) return;
      if (ev.joined) {
        if (players.count(ev.player)) continue;
        players[ev.player].token = std::move(ev.token);
        // The join goes into the stream before the callbacks run, so what they spawn or send for
        // the new player reaches the clients after the join itself.
        RecordWrites();
        WireWriter w(events);
        w.U8(kRecPlayerJoined);
        w.VarI(ev.player.id);
        // Only noted here: the snapshot is built when the tick closes and so includes what the
        // callbacks and hooks of this tick do. The host needs none for itself.
        if (ev.player != localPlayer) needSnapshot.push_back(ev.player);
        ForCallbacks([&](auto* cb) { cb->OnPlayerJoined(&self, ev.player); });
        self.OnPlayerJoinedEvent.Invoke(&self, ev.player);
        ForSimulation([&](SimulationBehaviour* s) { s->PlayerJoined(ev.player); });
      } else {
        announced.erase(ev.player);
        // Unknown players get no callbacks and no record. The erase also comes before the
        // callbacks, which then see a session without the player.
        if (!players.erase(ev.player)) continue;
        // A player who joins and leaves within one tick is not sent a snapshot.
        std::erase(needSnapshot, ev.player);
        RecordWrites();
        WireWriter w(events);
        w.U8(kRecPlayerLeft);
        w.VarI(ev.player.id);
        ForCallbacks([&](auto* cb) { cb->OnPlayerLeft(&self, ev.player); });
        self.OnPlayerLeftEvent.Invoke(&self, ev.player);
        ForSimulation([&](SimulationBehaviour* s) { s->PlayerLeft(ev.player); });
      }
    }
    auto rpcs = std::move(pendingRpcs);
    pendingRpcs.clear();
    for (auto& call : rpcs) {
      if (state != State::Running) return;
      // Calls from a player whose leave was handled just above are dropped.
      if (players.count(call.from)) RunClientRpc(call);
    }
    if (state != State::Running) return;
    if (self.ProvideInput) {
      NetworkInput input;
      ForCallbacks([&](auto* cb) { cb->OnInput(&self, input); });
      if (input.IsSet()) {
        PlayerInfo& p = players[localPlayer];
        p.input = input;
        p.hasInput = true;
      }
    }
    // Each client's next input; a client whose input is late keeps its last one.
    for (auto& [player, p] : players)
      if (player != localPlayer && p.inputs.Next(p.input)) p.hasInput = true;
    ForSimulation([](SimulationBehaviour* s) { s->FixedUpdateNetwork(); });
    if (state != State::Running) return;
    // Objects() returns a copy, so a hook that spawns or despawns does not break the loop; objects
    // that have gone are skipped by the validity test.
    for (NetworkObject* obj : self.Objects())
      for (NetworkBehaviour* b : obj->Behaviours())
        if (obj->IsValid()) b->BeforeStateSend();
    CloseTick();
  }

  void CloseTick() {
    // The tick's last changes: those of the objects written since the last record, and any
    // other change a scan finds.
    RecordWrites();
    deltas.clear();
    WireWriter d(deltas);
    uint32_t count = 0;
    for (auto& [id, obj] : objects) {
      if (!HasChanges(*obj)) continue;
      WriteDelta(d, *obj);
      ++count;
    }
    WriteDeltaRecord(count);
    std::vector<uint8_t> msg;
    msg.reserve(events.size() + 64);
    WireWriter w(msg);
    w.U8(kStreamTick);
    w.VarU(static_cast<uint32_t>(tick));
    // Measured after the kind and the tick number, so anything longer holds at least one record. A
    // client reads the same thing from the other side: nothing after the tick number means an idle
    // host.
    const size_t emptySize = msg.size();
    w.Raw(events);
    events.clear();
    // Once every kTickRate ticks the host's round trip goes along. It makes that tick non-empty,
    // so the next empty one counts as the first of a new run and is sent.
    if (tick % kTickRate == 0) {
      w.U8(kRecHostRtt);
      w.VarU(Millis(link ? link->RttSeconds() : 0));
    }
    if (msg.size() > emptySize) {
      outgoing.emplace_back(PlayerRef::None(), std::move(msg));
      lastSentTick = tick;
      idleSent = false;
    } else if (!idleSent || tick - lastSentTick >= NetworkRunner::kHeartbeatTicks) {
      // An empty tick: the first of a run and then every few go out as heartbeats; the
      // clients count the rest.
      outgoing.emplace_back(PlayerRef::None(), std::move(msg));
      // After an empty tick 100 is sent, empty ticks from 101 on stay unsent until the tick is
      // kHeartbeatTicks past 100.
      lastSentTick = tick;
      idleSent = true;
    }
    // Queued behind this tick's message and with the same tick number. The joiner has no snapshot
    // yet and ignores that message, then takes the snapshot, which already contains the tick's
    // changes.
    for (PlayerRef p : needSnapshot) outgoing.emplace_back(p, BuildSnapshot());
    needSnapshot.clear();
  }

  // Uses the same object bodies as spawn records, so ReadSpawn serves both. The order of the
  // fields has to match ApplySnapshot.
  std::vector<uint8_t> BuildSnapshot() {
    std::vector<uint8_t> msg;
    WireWriter w(msg);
    w.U8(kStreamSnapshot);
    w.VarU(static_cast<uint32_t>(tick));
    w.VarU(Millis(link ? link->RttSeconds() : 0));
    w.VarU(players.size());
    for (auto& [p, info] : players) w.VarI(p.id);
    w.VarU(objects.size());
    for (auto& [id, obj] : objects) WriteSpawnBody(w, *obj);
    return msg;
  }

  // --- Client stream

  void ApplyStream(Channel ch, std::span<const uint8_t> payload) {
    WireReader r(payload);
    uint8_t kind;
    // The stream is ordered: it travels reliably only.
    if (ch != Channel::Reliable || !r.U8(kind)) return Malformed("host message");
    if (kind == kStreamSnapshot) {
      if (!haveSnapshot) ApplySnapshot(r);
      return;
    }
    if (kind != kStreamTick) return Malformed("host message");
    uint32_t t;
    if (!r.VarU32(t, INT32_MAX)) return Malformed("tick");
    // Skips what the snapshot already covers: after a snapshot of tick 50, a message for tick 50
    // is dropped and the one for 51 is applied.
    if (!haveSnapshot || static_cast<int32_t>(t) <= streamTick) return;
    // A delta carries only what changed on the host, so the other properties must hold the host's
    // last values when it is applied. Local writes left in place would stay.
    if (localWrites) RevertLocalWrites();
    streamTick = static_cast<int32_t>(t);
    hostIdle = r.AtEnd();
    // A tick the client has already counted while the host was idle runs no tick hooks again.
    bool advances = streamTick > tick;
    // Say the host went idle at tick 100 and the client has counted to 102. A message for tick 101
    // then brings its state in, while `tick` stays at 102 and no tick hooks run.
    if (advances) {
      tick = streamTick;
      tickArrived = true;
    }
    while (!r.AtEnd()) {
      // A record's callbacks may shut the runner down, and then the objects that later records
      // name are gone.
      if (state != State::Running) return;
      uint8_t rec;
      if (!r.U8(rec) || !ApplyRecord(rec, r)) return Malformed("tick record");
    }
    if (!r.Ok()) return;
    StateApplied(advances);
  }

  // A client step with no host message: while the host is idle the client counts the empty
  // tick it did not send, a few past the newest it got at most, so a host that stops is still
  // noticed. No state arrived, so the tick runs the tick hooks only.
  void CountIdleTick() {
    if (!haveSnapshot || state != State::Running) return;
    bool arrived = tickArrived;
    tickArrived = false;
    // A step in which a message already moved `tick` counts nothing, or the client would run two
    // ticks for one. The limit follows streamTick, so each heartbeat lets the count go further.
    if (arrived || !hostIdle || tick >= streamTick + NetworkRunner::kCountAheadTicks) return;
    ++tick;
    ForSimulation([](SimulationBehaviour* s) { s->FixedUpdateNetwork(); }, true);
  }

  void StateApplied(bool runTickHooks) {
    // AfterStateApplied runs on the objects before the first tick hook, so tick hooks work on the
    // whole message's state.
    for (NetworkObject* obj : self.Objects())
      for (NetworkBehaviour* b : obj->Behaviours())
        if (obj->IsValid()) b->AfterStateApplied();
    if (runTickHooks) ForSimulation([](SimulationBehaviour* s) { s->FixedUpdateNetwork(); }, true);
  }

  // Without a list the Spawned hooks run at once, as a spawn record needs. The snapshot passes a
  // list and runs them later, when its objects all exist and can find each other.
  bool ReadSpawn(WireReader& r, std::vector<NetworkObject*>* spawned) {
    uint32_t id, templateId;
    int32_t ia;
    glm::vec3 pos;
    glm::quat rot;
    std::span<const uint8_t> block;
    if (!r.VarU32(id) || !r.VarU32(templateId) || !r.VarI32(ia) ||
        !NetCodec<glm::vec3>::Read(r, pos) || !NetCodec<glm::quat>::Read(r, rot) ||
        !r.BytesView(block, kMaxPacketBytes))
      return false;
    if (id == 0) return r.Fail();
    // A repeated spawn is harmless: its body has been read in full, so the reader already stands
    // at what follows.
    if (objects.count(id)) return true;
    NetworkObject* obj = CreateObject(templateId, id, PlayerRef(ia), pos, rot);
    if (!obj) return true;  // unknown template: logged, its records are skipped
    objects[id] = obj;
    // A mismatch is logged and the object is kept with the values read up to that point, so later
    // records that name it still find it.
    if (!ReadState(block, *obj))
      Log().Error("[NetworkRunner] The state of networked object " + std::to_string(id) +
                  " does not match its template " + std::to_string(templateId));
    MarkRendered(*obj);
    if (spawned) {
      spawned->push_back(obj);
    } else {
      auto behaviours = obj->Behaviours();
      for (NetworkBehaviour* b : behaviours)
        if (obj->IsValid()) b->Spawned();
    }
    return true;
  }

  // Applies one record. False means that it could not be decoded, which ends the message; ids that
  // are unknown or already present are passed over and give true.
  bool ApplyRecord(uint8_t rec, WireReader& r) {
    switch (rec) {
      case kRecSpawn:
        return ReadSpawn(r, nullptr);
      case kRecDespawn: {
        uint32_t id;
        if (!r.VarU32(id)) return false;
        auto it = objects.find(id);
        if (it != objects.end()) LocalDespawn(it->second, true);
        return true;
      }
      case kRecRpc: {
        int32_t source, target;
        std::span<const uint8_t> bytes;
        if (!r.VarI32(source) || !r.VarI32(target) || !r.BytesView(bytes, kMaxRpcBytes))
          return false;
        RunStreamRpc(PlayerRef(source), PlayerRef(target), bytes);
        return true;
      }
      case kRecPlayerJoined: {
        int32_t id;
        if (!r.VarI32(id) || id <= 0) return r.Fail();
        PlayerRef p(id);
        // The snapshot may have listed this player already, and it must not be announced twice.
        if (players.count(p)) return true;
        players[p];
        ForCallbacks([&](auto* cb) { cb->OnPlayerJoined(&self, p); });
        self.OnPlayerJoinedEvent.Invoke(&self, p);
        ForSimulation([&](SimulationBehaviour* s) { s->PlayerJoined(p); });
        return true;
      }
      case kRecPlayerLeft: {
        int32_t id;
        if (!r.VarI32(id)) return false;
        PlayerRef p(id);
        if (!players.erase(p)) return true;
        ForCallbacks([&](auto* cb) { cb->OnPlayerLeft(&self, p); });
        self.OnPlayerLeftEvent.Invoke(&self, p);
        ForSimulation([&](SimulationBehaviour* s) { s->PlayerLeft(p); });
        return true;
      }
      case kRecHostRtt: {
        uint32_t ms;
        if (!r.VarU32(ms)) return false;
        hostRtt = ms / 1000.0;
        return true;
      }
      case kRecDeltas: {
        uint32_t count;
        if (!r.VarU32(count, kMaxObjectsPerMessage)) return false;
        for (uint32_t i = 0; i < count; ++i) {
          uint32_t id;
          std::span<const uint8_t> block;
          if (!r.VarU32(id) || !r.BytesView(block, kMaxPacketBytes)) return false;
          auto it = objects.find(id);
          // Not an error: the object may come from a template this peer does not have. Its block
          // has been read, so the loop can go on.
          if (it == objects.end()) continue;
          if (!ReadState(block, *it->second))
            Log().Error("[NetworkRunner] The state of networked object " + std::to_string(id) +
                        " does not match its template");
        }
        return true;
      }
      default:
        return r.Fail();
    }
  }

  void ApplySnapshot(WireReader& r) {
    // A snapshot counts only after a good join answer, which has set the local player that the
    // spawned objects are compared with.
    if (state != State::Starting || step != Step::AwaitSnapshot) return;
    uint32_t t, rttMs, playerCount;
    // Nothing has changed up to the point where `haveSnapshot` is set. A bad header therefore
    // leaves the client waiting, and the start ends at its deadline.
    if (!r.VarU32(t, INT32_MAX) || !r.VarU32(rttMs) ||
        !r.VarU32(playerCount, kMaxPlayersPerSession))
      return Malformed("snapshot");
    std::vector<PlayerRef> list;
    for (uint32_t i = 0; i < playerCount; ++i) {
      int32_t id;
      if (!r.VarI32(id) || id <= 0) return Malformed("snapshot");
      list.emplace_back(id);
    }
    uint32_t objectCount;
    if (!r.VarU32(objectCount, kMaxObjectsPerMessage)) return Malformed("snapshot");
    haveSnapshot = true;
    state = State::Running;
    step = Step::None;
    tick = static_cast<int32_t>(t);
    streamTick = tick;
    hostRtt = rttMs / 1000.0;
    session.info_.IsValid = true;
    // The player list is complete before the first object is made, so Spawned hooks can ask who is
    // in the session.
    for (PlayerRef p : list) players[p];
    std::vector<NetworkObject*> spawned;
    for (uint32_t i = 0; i < objectCount; ++i)
      if (!ReadSpawn(r, &spawned)) {
        Malformed("snapshot");
        break;
      }
    // A Spawned hook may despawn its object or shut the runner down, so both are tested before
    // each call.
    for (NetworkObject* obj : spawned) {
      auto behaviours = obj->Behaviours();
      for (NetworkBehaviour* b : behaviours)
        if (obj->IsValid() && state == State::Running) b->Spawned();
    }
    if (state != State::Running) return;
    // The order callbacks can rely on: the objects exist and were spawned, then the connection is
    // announced, then each player in the list, the start's result last.
    ForCallbacks([&](auto* cb) { cb->OnConnectedToServer(&self); });
    for (PlayerRef p : list) {
      ForCallbacks([&](auto* cb) { cb->OnPlayerJoined(&self, p); });
      self.OnPlayerJoinedEvent.Invoke(&self, p);
    }
    CompleteStart({true, ShutdownReason::Ok, ""});
  }

  void RevertLocalWrites() {
    localWrites = false;
    // The flag says only that something was written, not what, so the objects are scanned for
    // properties that differ from their synced value.
    for (auto& [id, obj] : objects)
      for (NetworkBehaviour* b : obj->Behaviours())
        for (NetworkedPropertyBase* p : b->Properties())
          if (p->ChangedSinceSync()) p->RevertToSynced();
  }

  // --- Frame: change notifications and Render hooks

  void RenderFrame() {
    if (state != State::Running || (mode != Mode::Host && mode != Mode::Client)) return;
    // Works on a copy because notifications and Render hooks may despawn objects. All
    // notifications come before the first Render hook, which can then rely on their effects.
    std::vector<NetworkObject*> list;
    list.reserve(objects.size());
    for (auto& [id, obj] : objects) list.push_back(obj);
    for (NetworkObject* obj : list) {
      for (NetworkBehaviour* b : obj->Behaviours()) {
        for (NetworkedPropertyBase* p : b->notifying_) {
          if (!obj->IsValid()) break;
          // Asked once a frame, so a property that changed in several ticks of one frame notifies
          // at most once.
          if (p->TakeRenderChange()) p->Notify();
        }
      }
    }
    for (NetworkObject* obj : list)
      for (NetworkBehaviour* b : obj->Behaviours())
        if (obj->IsValid() && b->IsActiveAndEnabled()) b->Render();
  }

  // --- Send

  void Send() {
    if (mode == Mode::Host) {
      // `players` includes the host itself, so a client is present only from a count of two.
      // Without one the tick messages are dropped here, and a later joiner starts from a snapshot.
      bool anyone = players.size() > 1;
      for (auto& [target, payload] : outgoing) {
        if (target.IsNone()) {
          if (anyone) SendRaw(Channel::Reliable, EncodePayload(MsgType::ToAll, payload));
        } else if (players.count(target)) {
          SendRaw(Channel::Reliable,
                  EncodePayloadFor(MsgType::ToPlayer, static_cast<uint32_t>(target.id), payload));
        }
      }
      outgoing.clear();
    } else if (mode == Mode::Client && state == State::Running) {
      for (auto& payload : toHost)
        SendRaw(Channel::Reliable, EncodePayload(MsgType::ToHost, payload));
      toHost.clear();
      uint32_t rttMs = Millis(link ? link->RttSeconds() : 0);
      // New inputs go out at once. With none, the last ones are repeated only after another tick
      // has run, which sets the two datagrams apart in time.
      if (unsentInputs > 0 || (sentOnce > 0 && tickedSinceSend)) {
        SendInputs(rttMs);
        // An input message reports the round trip as well, so it puts off the next status message.
        lastStatusSent = Now();
      } else if (Now() - lastStatusSent >= 1.0) {
        std::vector<uint8_t> payload;
        WireWriter w(payload);
        w.U8(kCliStatus);
        w.VarU(rttMs);
        SendRaw(Channel::Unreliable, EncodePayload(MsgType::ToHost, payload));
        lastStatusSent = Now();
      }
      tickedSinceSend = false;
    }
    if (link) link->Flush();
  }

  // Every input polled since the last send and, once more against a lost datagram, those the
  // last send carried for the first time: oldest first, in messages of the newest input and the
  // ones before it. A frame that ran several ticks loses none of them.
  void SendInputs(uint32_t rttMs) {
    // Send calls this only with inputs to send, so `total` is at least 1; the `total - 1` below
    // relies on it.
    const size_t total = std::min(unsentInputs + sentOnce, inputHistory.size());
    // Message k carries history[k] (its newest) and the older ones after it.
    for (size_t k = (total - 1) / kMaxInputsPerMessage * kMaxInputsPerMessage;;
         k -= kMaxInputsPerMessage) {
      // With 7 inputs k starts at (7 - 1) / 3 * 3 = 6 and goes on to 3 and 0, giving messages of
      // 1, 3 and 3 inputs with the oldest first.
      size_t count = std::min(kMaxInputsPerMessage, total - k);
      std::vector<uint8_t> payload;
      WireWriter w(payload);
      w.U8(kCliInput);
      w.VarU(rttMs);
      w.VarU(inputHistory[k].first);
      w.U8(static_cast<uint8_t>(count));
      for (size_t i = k; i < k + count; ++i) {
        std::span<const uint8_t> bytes = inputHistory[i].second.Bytes();
        // Compared with the newer neighbour in the same message. The first input is written in
        // full because each message has to be readable without the others. The history holds no
        // empty input, so an empty entry can only mean a repeat.
        bool repeats = i > k && std::ranges::equal(bytes, inputHistory[i - 1].second.Bytes());
        w.Bytes(repeats ? std::span<const uint8_t>() : bytes);
      }
      SendRaw(Channel::Unreliable, EncodePayload(MsgType::ToHost, payload));
      // k is unsigned, so the loop has to stop here, before the subtraction wraps around.
      if (k == 0) break;
    }
    // What was new now is due once more. With 3 new inputs and no others after them, the next send
    // repeats those 3 and then leaves nothing to repeat.
    sentOnce = unsentInputs;
    unsentInputs = 0;
  }

  // --- Region probes

  void PollProbes() {
    if (!probeSource) return;
    double now = Now();
    bool allDone = true;
    for (auto& p : probes) {
      if (p.done) continue;
      TransportEvent ev;
      while (!p.done && p.link->Poll(ev)) {
        if (ev.type == TransportEvent::Type::Connected) {
          p.link->Send(Channel::Unreliable, Encode(PingMsg{1, 0}));
          p.link->Flush();
          p.sent = true;
          p.sentAt = now;
        } else if (ev.type == TransportEvent::Type::Received) {
          MsgType type;
          // Other packets on a probe's link are skipped, and the loop goes on until the pong, a
          // lost link or the deadline.
          if (!PeekType(ev.data, type) || type != MsgType::Pong) continue;
          double rtt = p.link->RttSeconds();
          // The link's own measurement is preferred. If it has none yet, the time since the ping
          // was sent serves, which is only as fine as the frames in which events are polled.
          if (rtt <= 0) rtt = now - p.sentAt;
          p.ping = static_cast<int>(std::lround(rtt * 1000.0));
          p.done = true;
        } else {
          p.done = true;  // could not reach it
        }
      }
      if (!p.done) allDone = false;
    }
    // The deadline ends the query with the regions that have answered by then.
    if (allDone || now >= probeDeadline) FinishProbes();
  }

  void FinishProbes() {
    if (!probeSource) return;
    std::vector<RegionInfo> result;
    for (auto& p : probes) {
      if (p.ping >= 0) result.push_back({p.region, p.ping});
      if (p.link) p.link->Disconnect();
    }
    probes.clear();
    // NetworkConfig::StartRegion picks from this list. It is replaced as a whole, so a region that
    // did not answer this time is no longer in it.
    Config().CachedRegions = result;
    auto src = std::move(*probeSource);
    probeSource.reset();
    // An Idle runner was hooked only for the probes. A runner that is starting or running still
    // needs its hooks.
    if (state == State::Idle) Unhook();
    src.SetResult(std::move(result));
  }
};

// --- NetworkSessionInfo

int NetworkSessionInfo::PlayerCount() const {
  // A room from a session list has no runner and shows the count the cloud gave; the session of a
  // runner counts its own active players.
  if (!runner_) return info_.PlayerCount;
  return static_cast<int>(runner_->ActivePlayers().size());
}

// Does nothing on a peer that is not a running host. The message sets just the field that changes,
// as do the ones of the two methods below.
void NetworkSessionInfo::SetIsOpen(bool open) {
  if (!runner_ || !runner_->IsServer()) return;
  info_.IsOpen = open;
  UpdateSessionMsg m;
  m.isOpen = open;
  runner_->impl_->SendRaw(Channel::Reliable, Encode(m));
}

void NetworkSessionInfo::SetIsVisible(bool visible) {
  if (!runner_ || !runner_->IsServer()) return;
  info_.IsVisible = visible;
  UpdateSessionMsg m;
  m.isVisible = visible;
  runner_->impl_->SendRaw(Channel::Reliable, Encode(m));
}

// Checked before anything changes, so refused properties leave both the local copy and the cloud's
// as they were. The new map replaces the old one as a whole and is not merged.
bool NetworkSessionInfo::UpdateCustomProperties(const SessionPropertyMap& properties) {
  if (!runner_ || !runner_->IsServer()) return false;
  if (!ValidProperties(properties)) {
    runner_->GetApp().GetLog().Error(
        "[NetworkRunner] Session properties refused: at most 32, keys up to 64 bytes, text "
        "values up to 256 bytes, 1024 bytes in all");
    return false;
  }
  info_.Properties = properties;
  UpdateSessionMsg m;
  m.properties = ToWire(properties);
  runner_->impl_->SendRaw(Channel::Reliable, Encode(m));
  return true;
}

// --- NetworkRunner

NetworkRunner::NetworkRunner() : impl_(std::make_unique<Impl>(*this)) {}
// Defined here because the unique_ptr needs the complete Impl to delete it.
NetworkRunner::~NetworkRunner() = default;

engine::Task<StartGameResult> NetworkRunner::StartGame(const StartGameArgs& args) {
  engine::App::Scope scope(GetApp());
  bool host = args.Mode == GameMode::Host;
  if (!IsValidName(args.SessionName, kMaxSessionNameLength) ||
      (host &&
       (args.PlayerCount < 1 || args.PlayerCount > static_cast<int>(kMaxPlayersPerSession))) ||
      args.ConnectionToken.size() > kMaxConnectionTokenLength ||
      !ValidProperties(args.SessionProperties))
    return engine::Task<StartGameResult>::FromResult(
        {false, ShutdownReason::InvalidArguments, "Invalid start arguments"});
  impl_->startArgs = args;
  return impl_->Begin(host ? Impl::Mode::Host : Impl::Mode::Client, args.TimeoutSeconds);
}

engine::Task<StartGameResult> NetworkRunner::JoinSessionLobby(SessionLobby,
                                                              const JoinLobbyArgs& args) {
  engine::App::Scope scope(GetApp());
  if (args.IncludeSession.size() > kMaxSessionNameLength || !IsValidUtf8(args.IncludeSession))
    return engine::Task<StartGameResult>::FromResult(
        {false, ShutdownReason::InvalidArguments, "Invalid session name"});
  impl_->lobbyArgs = args;
  return impl_->Begin(Impl::Mode::Lobby, args.TimeoutSeconds);
}

engine::Task<ShutdownReason> NetworkRunner::Shutdown(bool destroyObject, ShutdownReason reason,
                                                     bool) {
  engine::App::Scope scope(GetApp());
  // A runner that was not started has no objects, link or session to end. Only an open region
  // query and its hooks are cleared up, and OnShutdown is not fired.
  if (impl_->state == Impl::State::Idle) {
    impl_->FinishProbes();
    impl_->state = Impl::State::ShutDown;
    impl_->lastReason = reason;
    impl_->Unhook();
  } else {
    impl_->DoShutdown(reason, true);
  }
  // Read back and not taken from the argument: if the runner had shut down earlier, the result is
  // the reason it had then.
  ShutdownReason done = impl_->lastReason;
  if (destroyObject && !GetObject().IsDestroyed()) GetApp().Destroy(GetObject());
  return engine::Task<ShutdownReason>::FromResult(done);
}

engine::Task<std::vector<RegionInfo>> NetworkRunner::GetAvailableRegions(double timeoutSeconds) {
  engine::App::Scope scope(GetApp());
  // A query made while one is open shares its task, and the new timeout is not used.
  if (impl_->probeSource) return impl_->probeSource->GetTask();
  Transport* t = impl_->Config().GetTransport();
  if (!t || impl_->state == Impl::State::ShutDown)
    return engine::Task<std::vector<RegionInfo>>::FromResult({});
  impl_->probeSource.emplace();
  // Taken now because FinishProbes, called below when no link could be opened, empties the source.
  auto task = impl_->probeSource->GetTask();
  for (auto& region : t->Regions()) {
    Impl::Probe p;
    p.region = region;
    p.link = t->Open(region);
    if (!p.link) continue;
    p.link->Connect();
    impl_->probes.push_back(std::move(p));
  }
  impl_->probeDeadline = impl_->Now() + timeoutSeconds;
  if (impl_->probes.empty()) {
    impl_->FinishProbes();
    return task;
  }
  impl_->EnsureHooked();
  return task;
}

void NetworkRunner::AddCallbacks(INetworkRunnerCallbacks* callbacks) {
  if (!callbacks) return;
  auto& list = impl_->callbacks;
  if (std::find(list.begin(), list.end(), callbacks) == list.end()) list.push_back(callbacks);
}

void NetworkRunner::RemoveCallbacks(INetworkRunnerCallbacks* callbacks) {
  std::erase(impl_->callbacks, callbacks);
}

bool NetworkRunner::IsRunning() const {
  return impl_->state == Impl::State::Running &&
         (impl_->mode == Impl::Mode::Host || impl_->mode == Impl::Mode::Client);
}
bool NetworkRunner::IsStarting() const {
  return impl_->state == Impl::State::Starting;
}
bool NetworkRunner::IsShutdown() const {
  return impl_->state == Impl::State::ShutDown;
}
bool NetworkRunner::IsServer() const {
  return impl_->IsHost();
}
bool NetworkRunner::IsClient() const {
  return impl_->IsClient();
}
bool NetworkRunner::IsInSessionLobby() const {
  return impl_->state == Impl::State::Running && impl_->mode == Impl::Mode::Lobby;
}
PlayerRef NetworkRunner::LocalPlayer() const {
  return impl_->localPlayer;
}

std::vector<PlayerRef> NetworkRunner::ActivePlayers() const {
  std::vector<PlayerRef> out;
  if (!IsRunning()) return out;
  for (auto& [p, info] : impl_->players) out.push_back(p);
  return out;
}

bool NetworkRunner::IsPlayerActive(PlayerRef player) const {
  return IsRunning() && impl_->players.count(player);
}

void NetworkRunner::SetIsSimulated(NetworkObject* object, bool simulated) {
  // The flag is in no stream record, so it takes effect on the peer where it is set; a client that
  // should simulate the object has to set it itself.
  if (object && object->Runner() == this) object->simulatedOnClients_ = simulated;
}

int32_t NetworkRunner::Tick() const {
  return impl_->tick;
}
// On a client this is the last tick whose state arrived, while Tick() may be ahead of it when the
// host is idle.
int32_t NetworkRunner::StateTick() const {
  return impl_->mode == Impl::Mode::Client ? impl_->streamTick : impl_->tick;
}
NetworkSessionInfo& NetworkRunner::SessionInfo() {
  return impl_->session;
}
const NetworkSessionInfo& NetworkRunner::SessionInfo() const {
  return impl_->session;
}
ShutdownReason NetworkRunner::LastShutdownReason() const {
  return impl_->lastReason;
}

double NetworkRunner::GetPlayerRtt(PlayerRef player) const {
  if (!IsRunning()) return 0;
  // Traffic passes through the relay, so a round trip between two peers is the sum of both legs:
  // 20 ms from here to the relay and 35 ms reported by the other side give 55 ms.
  double own = impl_->link ? impl_->link->RttSeconds() : 0;
  if (IsServer()) {
    if (player == impl_->localPlayer) return 0;
    auto it = impl_->players.find(player);
    return it == impl_->players.end() ? 0 : own + it->second.reportedRtt;
  }
  // A client knows only its own way to the host and gives 0 for other players.
  return player == impl_->localPlayer ? own + impl_->hostRtt : 0;
}

std::vector<uint8_t> NetworkRunner::GetPlayerConnectionToken(PlayerRef player) const {
  if (!IsServer()) return {};
  auto it = impl_->players.find(player);
  return it == impl_->players.end() ? std::vector<uint8_t>() : it->second.token;
}

void NetworkRunner::Disconnect(PlayerRef player) {
  engine::App::Scope scope(GetApp());
  if (!IsServer() || player == impl_->localPlayer || !impl_->players.count(player)) return;
  // Asks the relay to remove the player. It stays in `players` until the relay's PlayerLeft has
  // been handled in a tick, so OnPlayerLeft fires as for any other leave.
  impl_->SendRaw(Channel::Reliable, Encode(KickMsg{static_cast<uint32_t>(player.id)}));
}

NetworkObject* NetworkRunner::Spawn(NetworkPrefabId templateId, glm::vec3 position,
                                    glm::quat rotation, PlayerRef inputAuthority,
                                    OnBeforeSpawned onBeforeSpawned) {
  engine::App::Scope scope(GetApp());
  return impl_->HostSpawn(templateId, position, rotation, inputAuthority, onBeforeSpawned);
}

void NetworkRunner::Despawn(NetworkObject* object) {
  engine::App::Scope scope(GetApp());
  impl_->HostDespawn(object);
}

// Called by an object's OnDestroy while it is already being destroyed, so it runs no Despawned
// hooks and does not destroy it again. The host still tells the clients; on a client the object is
// only forgotten locally.
void NetworkRunner::ObjectDestroyed(NetworkObject* object) {
  auto it = impl_->objects.find(object->Id());
  if (it == impl_->objects.end() || it->second != object) return;
  if (impl_->IsHost()) {
    // The object is passed as `skip` because a delta for something that goes in the very next
    // record would be wasted.
    impl_->RecordWrites(object);
    WireWriter w(impl_->events);
    w.U8(kRecDespawn);
    w.VarU(object->Id());
  }
  impl_->objects.erase(it);
  object->Detach();
}

NetworkObject* NetworkRunner::FindObject(NetworkId id) const {
  auto it = impl_->objects.find(id);
  return it == impl_->objects.end() ? nullptr : it->second;
}

NetworkBehaviour* NetworkRunner::FindBehaviour(NetworkBehaviourId id) const {
  NetworkObject* obj = FindObject(id.Object);
  if (!obj || id.Behaviour >= obj->Behaviours().size()) return nullptr;
  return obj->Behaviours()[id.Behaviour];
}

std::vector<NetworkObject*> NetworkRunner::Objects() const {
  std::vector<NetworkObject*> out;
  for (auto& [id, obj] : impl_->objects) out.push_back(obj);
  return out;
}

bool NetworkRunner::TryGetInput(PlayerRef player, NetworkInput& out) const {
  if (IsClient()) {
    // A client simulates its own objects forward with the input it polled last.
    if (player != impl_->localPlayer || impl_->inputHistory.empty()) return false;
    out = impl_->inputHistory.front().second;
    return true;
  }
  if (!IsServer()) return false;
  auto it = impl_->players.find(player);
  if (it == impl_->players.end() || !it->second.hasInput) return false;
  out = it->second.input;
  return true;
}

// Goes out at once and not through a queue, on the unreliable channel, where a lost frame is not
// sent again. A frame over the limit is logged and dropped.
void NetworkRunner::SendVoice(std::span<const uint8_t> frame) {
  if (!IsRunning()) return;
  if (frame.size() > kMaxVoicePayloadBytes) {
    GetApp().GetLog().Error("[NetworkRunner] A voice frame of " + std::to_string(frame.size()) +
                            " bytes is over the " + std::to_string(kMaxVoicePayloadBytes) +
                            "-byte limit; not sent");
    return;
  }
  impl_->SendRaw(Channel::Unreliable, EncodePayload(MsgType::Voice, frame));
}

const NetworkRunner::Stats& NetworkRunner::GetStats() const {
  return impl_->stats;
}

bool NetworkRunner::SessionListTruncated() const {
  return impl_->sessionListTruncated;
}

void NetworkRunner::SkipLocalRpcAuthorityCheckForTesting(bool skip) {
  impl_->skipAuthorityCheck = skip;
}

void NetworkRunner::WarnAboutPeer(PlayerRef from, const std::string& line,
                                  const std::string& topic) {
  if (AllowPeerLine(from, topic)) impl_->Log().Warning(line);
}

bool NetworkRunner::AllowPeerLine(PlayerRef from, const std::string& topic) {
  // The topic is part of the limiter's key, so one kind of warning does not use up the allowance
  // of another for the same peer: player 3 with topic "voice" counts as "3 (voice)".
  std::string source =
      (from.IsNone() ? std::string("host") : std::to_string(from.id)) + " (" + topic + ")";
  if (impl_->warnings.Allow(source, impl_->Now())) return true;
  impl_->stats.warningsSuppressed = impl_->warnings.Suppressed();
  return false;
}

bool NetworkRunner::SendRawRpcForTesting(const RpcBase& rpc, std::span<const uint8_t> args) {
  NetworkObject* obj = rpc.Owner() ? rpc.Owner()->Object() : nullptr;
  if (!IsClient() || !IsRunning() || !obj || kRpcHeaderBytes + args.size() > kMaxRpcBytes)
    return false;
  std::vector<uint8_t> encoded;
  WireWriter w(encoded);
  // Order and widths have to match what Resolve reads: 4 bytes of object id, 1 of behaviour, 1 of
  // flags and 2 of RPC index.
  w.U32(obj->Id());
  w.U8(static_cast<uint8_t>(rpc.Owner()->BehaviourIndex()));
  w.U8(0);
  w.U16(rpc.Index());
  w.Raw(args);
  impl_->QueueToHost(encoded);
  return true;
}

void NetworkRunner::EditInputForTesting(std::function<void(NetworkInput&)> edit) {
  impl_->editInput = std::move(edit);
}

bool NetworkRunner::DispatchRpc(RpcBase& rpc, std::vector<uint8_t>& encoded, RpcInfo& info) {
  engine::App::Scope scope(GetApp());
  return impl_->Dispatch(rpc, encoded, info);
}

// A client notes only that something was written, to be undone by the next tick message. The host
// notes which object, so that the change goes into the next delta record.
void NetworkRunner::NoteLocalWrite(NetworkObject& object) {
  if (impl_->mode == Impl::Mode::Client)
    impl_->localWrites = true;
  else if (impl_->IsHost())
    impl_->NoteWrite(object);
}

// Shuts a runner down that is destroyed without a Shutdown call, and without firing OnShutdown.
// The hooks point into Impl, so none may outlive it.
void NetworkRunner::OnDestroy() {
  if (impl_->state != Impl::State::ShutDown) impl_->DoShutdown(ShutdownReason::Ok, false);
  impl_->Unhook();
}

NetworkRunner& NetworkRunnerTemplate::Instantiate(engine::App& app, const std::string& name) const {
  engine::App::Scope scope(app);
  auto& so = app.CreateObject(name);
  so.SetKeepOnLoad(true);
  if (build) build(so);
  // `build` may have added a runner of its own; a second one on the same object would be a
  // separate peer.
  if (auto* runner = so.GetComponent<NetworkRunner>()) return *runner;
  return so.AddComponent<NetworkRunner>();
}

}  // namespace net
