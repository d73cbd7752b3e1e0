/*
 * Ties a player's network object to the call. Spawning enters the player and, on the owner's side,
 * announces microphone and presence; despawning undoes this according to role. One object can be
 * both own and host, and then runs both parts. Later wishes arrive at the host by RPC and must
 * pass FromOwner before the shared call state changes.
 */
#include "call/veltro_live_target_replicator.h"

#include <string>

#include "call/local_video_call_controller.h"
#include "call/networked_video_call_controller.h"
#include "call/ui_call_control_panel.h"
#include "engine/log.h"
#include "net/network_object.h"
#include "net/network_runner.h"

namespace game {

void VeltroLiveTargetReplicator::Spawned() {
  Config();
}

void VeltroLiveTargetReplicator::Config() {
  net::NetworkRunner* runner = Runner();
  // Comes first, because the hub and the RPCs below take this id and FromOwner compares against
  // it.
  playerID = Object() ? Object()->InputAuthority().PlayerId() : 0;
  const bool own = HasInputAuthority();
  const bool host = runner && runner->IsServer();
  if (own) {
    if (auto* hub = LocalVideoCallController::I()) hub->localPlayerId = playerID;
    if (auto* panel = UI_CallControlPanel::I()) panel->ConfigAndOpenPanel(this, playerVoice);
  }
  NetworkedVideoCallController* call = NetworkedVideoCallController::I();
  if (host && call) call->PlayerJoinedToCall(*this);
  if (host && own && call) call->RPC_StartVideoCall();
  if (own) {
    RPC_OnMicStateChanged(playerID, true);
    RPC_OnInCallStateChange(playerID, true);
  }
}

// The end of the own object means the lobby is over for this phone, on host and client alike.
// Another player's object only takes that player out of the call, and only on the host; on a
// client it changes nothing.
void VeltroLiveTargetReplicator::Despawned(net::NetworkRunner* runner, bool) {
  const bool own = HasInputAuthority();
  const bool host = runner && runner->IsServer();
  auto* panel = UI_CallControlPanel::I();
  auto* hub = LocalVideoCallController::I();
  if (host && own) {
    if (panel) panel->ClosePanel();
    if (hub) hub->InvokeLobbyDisbanded();
  } else if (host) {
    if (auto* call = NetworkedVideoCallController::I()) call->PlayerLeftFromCall(*this);
  } else if (own) {
    if (hub) hub->InvokeLobbyDisbanded();
    if (panel) panel->ClosePanel();
  }
}

bool VeltroLiveTargetReplicator::FromOwner(int32_t senderId, const net::RpcInfo& info,
                                           const char* rpc) const {
  const net::PlayerRef owner = Object() ? Object()->InputAuthority() : net::PlayerRef::None();
  // A call made locally is judged by input authority, a remote one by its source. The id must
  // match too: on player 3's object, a request from player 3 naming player 5 is refused and
  // logged.
  const bool fromOwner = info.IsInvokeLocal ? HasInputAuthority() : info.Source == owner;
  if (fromOwner && senderId == playerID) return true;
  engine::LogWarning(std::string("[VeltroLiveTargetReplicator] ") + rpc + " for " +
                     std::to_string(senderId) + " from " + info.Source.ToString() +
                     " ignored: not the object's own player " + owner.ToString());
  return false;
}

void VeltroLiveTargetReplicator::OnMicStateChanged(int32_t senderId, bool on,
                                                   const net::RpcInfo& info) {
  if (!FromOwner(senderId, info, "RPC_OnMicStateChanged")) return;
  // Without a call controller the request is dropped.
  if (auto* call = NetworkedVideoCallController::I()) call->SetPlayerMicState(playerID, on);
}

void VeltroLiveTargetReplicator::OnInCallStateChange(int32_t senderId, bool inCall,
                                                     const net::RpcInfo& info) {
  if (!FromOwner(senderId, info, "RPC_OnInCallStateChange")) return;
  if (auto* call = NetworkedVideoCallController::I()) call->SetPlayerInCallState(playerID, inCall);
}

}  // namespace game
