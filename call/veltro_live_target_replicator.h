#pragma once

#include <cstdint>

#include "net/network_behaviour.h"
#include "net/rpc.h"

namespace game {

class PlayerVoiceLevelTracker;

// The per-player end of the call, on every player's room object: its spawn enters the player
// into the call (and the host's own makes the call live), the local player's own opens the
// call control panel and tells the host its microphone is on and it is in the call; its
// despawn takes the player out again. The player's wishes travel through its two RPCs.
class VeltroLiveTargetReplicator : public net::NetworkBehaviour {
  using S = net::RpcSources;
  using T = net::RpcTargets;

 public:
  // The network id of the object's input-authority player.
  int playerID = 0;
  PlayerVoiceLevelTracker* playerVoice = nullptr;

  // Owner to host. The host takes a request only from the object's own player, for that player.
  net::Rpc<int32_t, bool> RPC_OnMicStateChanged{
      this, "RPC_OnMicStateChanged", S::InputAuthority, T::StateAuthority,
      [this](int32_t senderId, bool on, const net::RpcInfo& info) {
        OnMicStateChanged(senderId, on, info);
      }};
  net::Rpc<int32_t, bool> RPC_OnInCallStateChange{
      this, "RPC_OnInCallStateChange", S::InputAuthority, T::StateAuthority,
      [this](int32_t senderId, bool inCall, const net::RpcInfo& info) {
        OnInCallStateChange(senderId, inCall, info);
      }};

 protected:
  void Spawned() override;
  void Despawned(net::NetworkRunner* runner, bool hasState) override;

 private:
  void Config();
  // The request came from this object's input authority and names its player.
  bool FromOwner(int32_t senderId, const net::RpcInfo& info, const char* rpc) const;
  void OnMicStateChanged(int32_t senderId, bool on, const net::RpcInfo& info);
  void OnInCallStateChange(int32_t senderId, bool inCall, const net::RpcInfo& info);
};

}  // namespace game
