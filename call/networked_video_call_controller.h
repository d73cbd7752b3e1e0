#pragma once

#include <cstdint>

#include "call/player_call_state.h"
#include "net/network_behaviour.h"
#include "net/network_collections.h"
#include "net/rpc.h"

namespace game {

class VeltroLiveTargetReplicator;

// The room's call state, kept by the host on the room manager object: whether the call is live
// and each player's flags. The host changes it and broadcasts every change; each broadcast
// becomes an event of the local hub on every peer.
class NetworkedVideoCallController : public net::NetworkBehaviour {
  using S = net::RpcSources;
  using T = net::RpcTargets;

 public:
  static constexpr size_t kPlayerStatesCapacity = 17;
  using PlayerStateMap = net::NetworkDictionary<int32_t, PlayerCallState, kPlayerStatesCapacity>;

  static NetworkedVideoCallController* I();

  net::Networked<bool> IsCallLive{this};
  net::Networked<PlayerStateMap> PlayerStates{this};

  // Host to all. Each peer also writes what the broadcast says into its own copy, so the
  // event's listeners read the new state before the host's next state arrives.
  net::Rpc<> RPC_StartVideoCall{this, "RPC_StartVideoCall", S::StateAuthority, T::All,
                                [this] { StartVideoCall(); }};
  net::Rpc<> RPC_StopVideoCall{this, "RPC_StopVideoCall", S::StateAuthority, T::All,
                               [this] { StopVideoCall(); }};
  net::Rpc<int32_t> RPC_PlayerJoinedToCall{this, "RPC_PlayerJoinedToCall", S::StateAuthority,
                                           T::All, [this](int32_t id) { JoinedToCall(id); }};
  net::Rpc<int32_t> RPC_PlayerLeftFromCall{this, "RPC_PlayerLeftFromCall", S::StateAuthority,
                                           T::All, [this](int32_t id) { LeftFromCall(id); }};
  net::Rpc<int32_t, bool> RPC_PlayerMicStateChanged{
      this, "RPC_PlayerMicStateChanged", S::StateAuthority, T::All,
      [this](int32_t id, bool on) { MicStateChanged(id, on); }};
  net::Rpc<int32_t, bool> RPC_PlayerVideoStateChanged{
      this, "RPC_PlayerVideoStateChanged", S::StateAuthority, T::All,
      [this](int32_t id, bool on) { VideoStateChanged(id, on); }};
  net::Rpc<int32_t, bool> RPC_PlayerInCallStateChanged{
      this, "RPC_PlayerInCallStateChanged", S::StateAuthority, T::All,
      [this](int32_t id, bool inCall) { InCallStateChanged(id, inCall); }};

  // Host only; nothing elsewhere.
  void PlayerJoinedToCall(const VeltroLiveTargetReplicator& player);
  void PlayerLeftFromCall(const VeltroLiveTargetReplicator& player);
  // Host only; nothing (no broadcast) for a player without an entry.
  void SetPlayerMicState(int playerId, bool on);
  void SetPlayerInCallState(int playerId, bool inCall);
  void SetPlayerVideoValue(int playerId, bool on);

  // False for a player without an entry.
  bool GetInCallState(int playerId) const;
  bool GetPlayerMicState(int playerId) const;
  bool GetPlayerVideoState(int playerId) const;

 protected:
  void Awake() override;
  void Despawned(net::NetworkRunner* runner, bool hasState) override;

 private:
  bool IsHost() const;
  // Writes one flag of an existing entry; false when there is none.
  template <class F>
  bool Change(int playerId, F&& change);
  void StartVideoCall();
  void StopVideoCall();
  void JoinedToCall(int32_t id);
  void LeftFromCall(int32_t id);
  void MicStateChanged(int32_t id, bool on);
  void VideoStateChanged(int32_t id, bool on);
  void InCallStateChanged(int32_t id, bool inCall);
};

}  // namespace game
