/*
 * Holds the room's call state on the host and carries each change to every peer. A host operation
 * first writes the networked dictionary and then sends an RPC, whose body runs on all peers and
 * raises the matching hub event. Peers other than the host also write the change into their own
 * copy before the event, so listeners that query this controller see the new value. The host skips
 * that second write, having done it already.
 */
#include "call/networked_video_call_controller.h"

#include "call/local_video_call_controller.h"
#include "call/veltro_live_target_replicator.h"
#include "engine/app.h"
#include "net/network_runner.h"

namespace game {

namespace {

LocalVideoCallController* Hub() {
  return LocalVideoCallController::I();
}

}  // namespace

NetworkedVideoCallController* NetworkedVideoCallController::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<NetworkedVideoCallController>() : nullptr;
}

void NetworkedVideoCallController::Awake() {
  // The first instance takes the slot; a later one stays alive but is not reachable through I().
  engine::App& app = GetApp();
  if (!app.Singleton<NetworkedVideoCallController>())
    app.SetSingleton<NetworkedVideoCallController>(this);
}

void NetworkedVideoCallController::Despawned(net::NetworkRunner*, bool) {
  engine::App& app = GetApp();
  // Only the registered instance clears the slot, so the despawn of another one can't remove the
  // controller in use.
  if (app.Singleton<NetworkedVideoCallController>() == this)
    app.SetSingleton<NetworkedVideoCallController>(nullptr);
}

bool NetworkedVideoCallController::IsHost() const {
  // The runner is tested first because it may be null; an object that is no longer valid also
  // doesn't count as hosted.
  return Runner() && Runner()->IsServer() && IsValid();
}

// Copies the entry out, edits the copy and stores it whole, so the flags that the callback leaves
// alone keep their values. It makes no host check of its own: the setters call it on the host, the
// broadcast bodies on the other peers.
template <class F>
bool NetworkedVideoCallController::Change(int playerId, F&& change) {
  PlayerCallState state;
  if (!PlayerStates->TryGet(playerId, state)) return false;
  change(state);
  PlayerStates.Mutable().Set(playerId, state);
  return true;
}

// --- Host operations

void NetworkedVideoCallController::PlayerJoinedToCall(const VeltroLiveTargetReplicator& player) {
  if (!IsHost()) return;
  // The three true values are microphone, video and in-call, in field order, so a player joins
  // with everything on. The write must come before the RPC, because the host's own broadcast body
  // doesn't store anything.
  PlayerStates.Mutable().Set(player.playerID, {player.playerID, true, true, true});
  RPC_PlayerJoinedToCall(player.playerID);
}

void NetworkedVideoCallController::PlayerLeftFromCall(const VeltroLiveTargetReplicator& player) {
  if (!IsHost()) return;
  // Removing the entry makes all three queries return false for this player. The broadcast goes
  // out whether or not there was an entry.
  PlayerStates.Mutable().Remove(player.playerID);
  RPC_PlayerLeftFromCall(player.playerID);
}

void NetworkedVideoCallController::SetPlayerMicState(int playerId, bool on) {
  if (!IsHost()) return;
  // The broadcast depends on Change succeeding, so peers hear nothing about a player who is not in
  // the dictionary. Setting the value a flag already has still broadcasts.
  if (Change(playerId, [on](PlayerCallState& s) { s.IsMicActive = on; }))
    RPC_PlayerMicStateChanged(playerId, on);
}

void NetworkedVideoCallController::SetPlayerInCallState(int playerId, bool inCall) {
  if (!IsHost()) return;
  if (Change(playerId, [inCall](PlayerCallState& s) { s.isInCall = inCall; }))
    RPC_PlayerInCallStateChanged(playerId, inCall);
}

void NetworkedVideoCallController::SetPlayerVideoValue(int playerId, bool on) {
  if (!IsHost()) return;
  if (Change(playerId, [on](PlayerCallState& s) { s.IsVideoActive = on; }))
    RPC_PlayerVideoStateChanged(playerId, on);
}

// --- Queries

bool NetworkedVideoCallController::GetInCallState(int playerId) const {
  PlayerCallState s;
  // The lookup result is tested first, so the flag counts only when an entry was found.
  return PlayerStates->TryGet(playerId, s) && s.isInCall;
}

bool NetworkedVideoCallController::GetPlayerMicState(int playerId) const {
  PlayerCallState s;
  return PlayerStates->TryGet(playerId, s) && s.IsMicActive;
}

bool NetworkedVideoCallController::GetPlayerVideoState(int playerId) const {
  PlayerCallState s;
  return PlayerStates->TryGet(playerId, s) && s.IsVideoActive;
}

// --- Broadcast bodies (every peer)

void NetworkedVideoCallController::StartVideoCall() {
  // Set before the event, so a listener that asks IsLivedCallLive() already gets true.
  IsCallLive = true;
  if (auto* hub = Hub()) hub->OnVideoCallStarted.Invoke();
}

void NetworkedVideoCallController::StopVideoCall() {
  IsCallLive = false;
  if (auto* hub = Hub()) hub->OnVideoCallEnded.Invoke();
}

void NetworkedVideoCallController::JoinedToCall(int32_t id) {
  // Mirrors the entry that PlayerJoinedToCall stored on the host; both must keep the same starting
  // flags, or peers would briefly disagree with the host.
  if (!IsHost()) PlayerStates.Mutable().Set(id, {id, true, true, true});
  if (auto* hub = Hub()) hub->OnPlayerJoinedToCall.Invoke(id);
}

void NetworkedVideoCallController::LeftFromCall(int32_t id) {
  if (!IsHost()) PlayerStates.Mutable().Remove(id);
  if (auto* hub = Hub()) hub->OnPlayerLeftTheCall.Invoke(id);
}

void NetworkedVideoCallController::MicStateChanged(int32_t id, bool on) {
  // The result of Change is ignored: on a peer that has no entry for this id yet nothing is
  // stored, but the event is still raised with the broadcast's value.
  if (!IsHost()) Change(id, [on](PlayerCallState& s) { s.IsMicActive = on; });
  if (auto* hub = Hub()) hub->OnPlayerMicStateChanged.Invoke(id, on);
}

void NetworkedVideoCallController::VideoStateChanged(int32_t id, bool on) {
  if (!IsHost()) Change(id, [on](PlayerCallState& s) { s.IsVideoActive = on; });
  if (auto* hub = Hub()) hub->OnPlayerVideoStateChanged.Invoke(id, on);
}

void NetworkedVideoCallController::InCallStateChanged(int32_t id, bool inCall) {
  if (!IsHost()) Change(id, [inCall](PlayerCallState& s) { s.isInCall = inCall; });
  if (auto* hub = Hub()) hub->OnPlayerInCallStateChanged.Invoke(id, inCall);
}

}  // namespace game
