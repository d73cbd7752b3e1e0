#pragma once

// The session runner: one peer's connection to a room (as host or client) or to a region's
// session lobby, on a scene object of its own. It is made from a template and named, started
// once and shut down once; every start, lobby join and shutdown returns a task that always
// completes (with internal time-outs). While active it runs in the App's frame phases:
// network receive (links; clients apply the host's ticks as they arrive and run their tick
// hooks then), fixed tick (the host's 60 Hz simulation; clients poll input), late update
// (change notifications and Render hooks) and network send.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/task.h"
#include "engine/time.h"
#include "net/net_types.h"
#include "net/network_behaviour.h"
#include "net/network_config.h"
#include "net/network_input.h"
#include "net/network_object.h"
#include "net/player_ref.h"
#include "net/runner_callbacks.h"
#include "net/tick_timer.h"

namespace engine {
class App;
class SceneObject;
}  // namespace engine

namespace net {

class NetworkRunner;

// The running session as its runner sees it. The host may change visibility, the open flag and
// the custom properties; a client's copy is what it learned when it joined.
class NetworkSessionInfo {
 public:
  bool IsValid() const { return info_.IsValid; }
  const std::string& Name() const { return info_.Name; }
  const std::string& Region() const { return info_.Region; }
  const SessionPropertyMap& Properties() const { return info_.Properties; }
  bool IsOpen() const { return info_.IsOpen; }
  bool IsVisible() const { return info_.IsVisible; }
  int PlayerCount() const;
  int MaxPlayers() const { return info_.MaxPlayers; }
  // Host only; ignored elsewhere.
  void SetIsOpen(bool open);
  void SetIsVisible(bool visible);
  // Replaces every custom property. False when not the running host.
  bool UpdateCustomProperties(const SessionPropertyMap& properties);

 private:
  friend class NetworkRunner;
  NetworkRunner* runner_ = nullptr;
  SessionInfo info_;
};

// Called on the host before the spawned object is sent, to write its networked properties.
using OnBeforeSpawned = std::function<void(NetworkRunner& runner, NetworkObject& object)>;

class NetworkRunner : public engine::Component {
 public:
  static constexpr int kTickRate = engine::kSimulationTickRate;
  // An idle host sends the first empty tick of a run and then one every kHeartbeatTicks; the
  // clients count the empty ticks between, up to kCountAheadTicks past the newest they got.
  static constexpr int32_t kHeartbeatTicks = 6;
  static constexpr int32_t kCountAheadTicks = kHeartbeatTicks + 4;

  NetworkRunner();
  ~NetworkRunner() override;

  // --- Lifecycle
  engine::Task<StartGameResult> StartGame(const StartGameArgs& args);
  engine::Task<StartGameResult> JoinSessionLobby(SessionLobby lobby,
                                                 const JoinLobbyArgs& args = {});
  // Stops the runner: every networked object despawns (hasState false), the link closes, the
  // shutdown callback runs with `reason`. Completes at once; calling it again only completes
  // (and destroys the object when asked).
  engine::Task<ShutdownReason> Shutdown(bool destroyObject = true,
                                        ShutdownReason reason = ShutdownReason::Ok,
                                        bool forceShutdownProcedure = false);
  // The cloud's regions with their current pings (ms), measured on the transport; regions that
  // do not answer within the time-out are left out. Works on a runner that never starts.
  engine::Task<std::vector<RegionInfo>> GetAvailableRegions(double timeoutSeconds = 2.0);

  void AddCallbacks(INetworkRunnerCallbacks* callbacks);
  void RemoveCallbacks(INetworkRunnerCallbacks* callbacks);
  // Raised with the player callbacks (after them), for listeners that are not callback targets.
  engine::Event<NetworkRunner*, PlayerRef> OnPlayerJoinedEvent;
  engine::Event<NetworkRunner*, PlayerRef> OnPlayerLeftEvent;
  // Peers that provide input are asked for it once per tick (OnInput).
  bool ProvideInput = false;

  // --- State
  bool IsRunning() const;
  bool IsStarting() const;
  bool IsShutdown() const;
  bool IsServer() const;
  bool IsClient() const;
  bool IsInSessionLobby() const;
  PlayerRef LocalPlayer() const;
  // Connected players, the host included, by id.
  std::vector<PlayerRef> ActivePlayers() const;
  bool IsPlayerActive(PlayerRef player) const;
  bool CanSpawn() const { return IsServer(); }
  // The current tick: the host's simulation tick, or on a client the last host tick applied
  // and, while the host is idle, the empty ticks counted since.
  int32_t Tick() const;
  // The host tick of the state this peer holds: the host's own tick, or on a client the last
  // host tick applied.
  int32_t StateTick() const;
  float DeltaTime() const { return 1.0f / kTickRate; }
  int TickRate() const { return kTickRate; }
  // Clients only simulate forward: no prediction, no re-simulation.
  bool IsForward() const { return true; }
  bool IsResimulation() const { return false; }
  // A client runs the tick hooks of objects it has input authority over; this adds others (level
  // objects whose tick work every peer does). The host simulates everything anyway.
  void SetIsSimulated(NetworkObject* object, bool simulated);
  NetworkSessionInfo& SessionInfo();
  const NetworkSessionInfo& SessionInfo() const;
  ShutdownReason LastShutdownReason() const;
  ClientPhysicsSimulation ClientPhysics = ClientPhysicsSimulation::SimulateForward;

  // Round-trip time to a player in seconds (the local player: to the host); 0 when unknown.
  double GetPlayerRtt(PlayerRef player) const;
  // Host: the connection token the player sent; empty when unknown.
  std::vector<uint8_t> GetPlayerConnectionToken(PlayerRef player) const;
  // Host: disconnects a player (the client sees the transport reason Requested).
  void Disconnect(PlayerRef player);

  // --- Objects
  // Host only. `templateId` must be registered (NetworkConfig) on every peer. Null on failure.
  NetworkObject* Spawn(NetworkPrefabId templateId, glm::vec3 position = glm::vec3(0.0f),
                       glm::quat rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
                       PlayerRef inputAuthority = PlayerRef::None(),
                       OnBeforeSpawned onBeforeSpawned = {});
  // Host only.
  void Despawn(NetworkObject* object);
  NetworkObject* FindObject(NetworkId id) const;
  NetworkBehaviour* FindBehaviour(NetworkBehaviourId id) const;
  // Spawned objects in spawn order.
  std::vector<NetworkObject*> Objects() const;

  // Host: a player's input for the current tick (its own too, when it provides input): each
  // client input once, in order, the last one held while none is waiting. Client: only its own
  // latest input.
  bool TryGetInput(PlayerRef player, NetworkInput& out) const;

  // --- Voice: unreliable datagrams relayed to the rest of the room.
  void SendVoice(std::span<const uint8_t> frame);
  engine::Event<PlayerRef, std::span<const uint8_t>> OnVoiceReceived;

  // Lines about what a peer sent that was refused go through the runner's warning limits (a
  // few a peer, topic and window, then a summary), so no peer can fill another's log. `from` is
  // the sender (none: the host); a topic keeps one kind of line from using up another's.
  // WarnAboutPeer writes a warning; AllowPeerLine only says whether a line of the caller's own
  // level may be written.
  void WarnAboutPeer(PlayerRef from, const std::string& line, const std::string& topic = "game");
  bool AllowPeerLine(PlayerRef from, const std::string& topic = "game");

  struct Stats {
    uint64_t malformed = 0;
    uint64_t unauthorisedRpcs = 0;  // host: RPCs from a peer without the source authority
    uint64_t refusedRpcs = 0;       // host: clients' RPCs their bodies refused (not sent on)
    uint64_t unknownIds = 0;        // host: RPCs naming an object, behaviour or RPC not there
    uint64_t warningsSuppressed = 0;
    uint64_t packetsReceived = 0;
    uint64_t bytesReceived = 0;
    uint64_t packetsSent = 0;
    uint64_t bytesSent = 0;
  };
  const Stats& GetStats() const;
  // Lobby: the last list the cloud sent was cut short (the region lists more rooms).
  bool SessionListTruncated() const;

  // Tests: let a client send RPCs it has no authority for (the host must drop them).
  void SkipLocalRpcAuthorityCheckForTesting(bool skip);
  // Tests and fuzzing, on a client: send a call of `rpc` with raw argument bytes to the host
  // (false past the size rule or when not running), and let `edit` rewrite this peer's input
  // structure every tick after the callbacks gave it (empty: no rewrite).
  bool SendRawRpcForTesting(const RpcBase& rpc, std::span<const uint8_t> args);
  void EditInputForTesting(std::function<void(NetworkInput&)> edit);

  // --- Internal: used by NetworkBehaviour, Networked<T> and Rpc.
  bool DispatchRpc(RpcBase& rpc, std::vector<uint8_t>& encoded, RpcInfo& info);
  // A networked property of `object` was written here.
  void NoteLocalWrite(NetworkObject& object);

 protected:
  void OnDestroy() override;

 private:
  friend class NetworkSessionInfo;
  friend class NetworkObject;
  // A networked object's scene object was destroyed from outside.
  void ObjectDestroyed(NetworkObject* object);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A runner factory: the runner's scene object with what the build adds (simulation components
// such as a host-away informer).
struct NetworkRunnerTemplate {
  std::function<void(engine::SceneObject&)> build;
  // A new runner on a new root object named `name`, kept across scene loads.
  NetworkRunner& Instantiate(engine::App& app, const std::string& name) const;
};

template <class T>
NetworkBehaviourRef<T>& NetworkBehaviourRef<T>::operator=(const T* behaviour) {
  Id = {};
  if (behaviour && behaviour->Object()) {
    Id.Object = behaviour->Object()->Id();
    Id.Behaviour = static_cast<uint8_t>(behaviour->BehaviourIndex());
  }
  return *this;
}

template <class T>
T* NetworkBehaviourRef<T>::Get(const NetworkRunner* runner) const {
  if (!runner || !Id.IsValid()) return nullptr;
  return dynamic_cast<T*>(runner->FindBehaviour(Id));
}

}  // namespace net
