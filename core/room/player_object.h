#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/app/game_phase.h"
#include "core/room/room_text.h"
#include "engine/routine.h"
#include "net/network_behaviour.h"
#include "net/network_collections.h"
#include "net/player_ref.h"
#include "net/rpc.h"

namespace game {

class NetworkPlayerController;

// The networked record of one connected player: who the player is in the room (reference, slot,
// nickname, avatar), the lobby flags and the link to the player's current game controller. The
// host spawns one per player with that player as input authority ("owner") and holds its state.
class PlayerObject : public net::NetworkBehaviour {
  using S = net::RpcSources;
  using T = net::RpcTargets;

 public:
  // The record whose owner is the local peer, or null.
  static PlayerObject* Local();

  net::Networked<net::PlayerRef> Ref{this};
  net::Networked<uint8_t> Index{this};
  net::NetworkedRef<NetworkPlayerController> Controller{this};
  net::Networked<bool> IsSpectator{this};
  net::Networked<net::NetworkString<kNicknameMaxLength>> Nickname{this};
  net::Networked<int32_t> AvatarIndex{this};
  net::Networked<bool> isPlayerReadyForGame{this, &PlayerObject::OnReadyStateChanged};
  net::Networked<bool> isPlaying{this, &PlayerObject::OnReadyStateChanged};

  // Host only: the host kicked this player (chooses the leave notice).
  bool isKicked = false;

  // Owner to host.
  net::Rpc<> Rpc_ToggleReadyState{this, "Rpc_ToggleReadyState", S::InputAuthority,
                                  T::StateAuthority, [this] { ToggleReadyState(); }};
  net::Rpc<bool> Rpc_SetReadyState{this, "Rpc_SetReadyState", S::InputAuthority, T::StateAuthority,
                                   [this](bool ready) { SetReadyState(ready); }};
  net::Rpc<> RPC_OnPlayerReturnedLobbyWillingly{this, "RPC_OnPlayerReturnedLobbyWillingly",
                                                S::InputAuthority, T::StateAuthority,
                                                [this] { ReturnedLobbyWillingly(); }};
  net::Rpc<int32_t> Rpc_RequestAvatarIndex{
      this, "Rpc_RequestAvatarIndex", S::InputAuthority, T::StateAuthority,
      [this](int32_t desired) { RequestAvatarIndex(desired); }};
  // Host to all.
  net::Rpc<int32_t> Rpc_ServerSetAvatarIndex{
      this, "Rpc_ServerSetAvatarIndex", S::StateAuthority, T::All,
      [this](int32_t avatarIndex) { ServerSetAvatarIndex(avatarIndex); }};
  // Owner to all (the host sends on only what its own body took).
  net::Rpc<int32_t> Rpc_SetAvatarIndex{
      this, "Rpc_SetAvatarIndex", S::InputAuthority, T::All,
      [this](int32_t avatarIndex) { return SetAvatarIndex(avatarIndex); }};
  net::Rpc<std::string, bool> Rpc_SetNickname{
      this, "Rpc_SetNickname", S::InputAuthority, T::All,
      [this](const std::string& nick, bool isInit) { SetNickname(nick, isInit); }};
  net::Rpc<> RPC_SendMultiplayerPlayedWithFriendsEvent{
      this, "RPC_SendMultiplayerPlayedWithFriendsEvent", S::InputAuthority, T::All,
      [this] { return PlayedWithFriends(); }};

  // Host: called by the registry when it adds the record.
  void Server_Init(net::PlayerRef pRef, uint8_t index);
  // Host: an avatar for `desired` that no other registered player holds, when one is free.
  int Server_ResolveAvatarIndex(int desired) const;
  void OnReadyStateChanged();
  // Owner: sends the lobby's ready reset now when it still waits for its frame, so that a ready
  // request made in the lobby's first frames comes after it, not before.
  void FlushReadyReset();

  // The resolution rule itself: |desired| mod pool when free, else the smallest free value, else
  // |desired| mod pool; 0 for an empty pool. `taken` may hold any values.
  static int ResolveAvatarIndex(int desired, int pool, const std::vector<int>& taken);

  // The player this record belongs to (its input authority).
  net::PlayerRef Owner() const;

 protected:
  void Spawned() override;
  void Despawned(net::NetworkRunner* runner, bool hasState) override;
  void Start() override;
  void OnDestroy() override;

 private:
  void ToggleReadyState();
  void SetReadyState(bool ready);
  void ReturnedLobbyWillingly();
  void RequestAvatarIndex(int32_t desired);
  void ServerSetAvatarIndex(int32_t avatarIndex);
  net::RpcResult SetAvatarIndex(int32_t avatarIndex);
  void SetNickname(const std::string& nick, bool isInit);
  net::RpcResult PlayedWithFriends();

  void LogReady() const;
  // `from` sent it (none: the host).
  bool IsValidAvatar(int32_t avatarIndex, const char* rpcName, net::PlayerRef from) const;
  void OnGamePhaseChange(GamePhase phase);
  engine::Routine ResetReadyNextFrame();
  // Host: despawns the linked controller, if any, and clears the link.
  void DespawnController();
  void Unsubscribe();

  engine::RoutineHandle readyReset_ = 0;
  bool subscribed_ = false;
  // Host: the join notice was sent for this record.
  bool joinAnnounced_ = false;
  // The played-with-friends event was taken once for this record; repeats are refused.
  bool playedWithFriendsTaken_ = false;
};

}  // namespace game
