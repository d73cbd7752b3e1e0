/*
 * Takes a snapshot of one player's call flags and voice level for display. A missing call
 * controller or tracker leaves the matching fields at their defaults.
 */
#include "call/call_picture_state.h"

#include "call/local_video_call_controller.h"
#include "call/networked_video_call_controller.h"
#include "call/player_voice_level_tracker.h"

namespace game {

CallPictureState ReadCallPictureState(int playerId) {
  CallPictureState s;
  const NetworkedVideoCallController* call = NetworkedVideoCallController::I();
  const LocalVideoCallController* hub = LocalVideoCallController::I();
  s.callLive = LocalVideoCallController::IsLivedCallLive();
  if (call) {
    s.inCall = call->GetInCallState(playerId);
    s.micOn = call->GetPlayerMicState(playerId);
    // Without a hub there is no local id to look up, so this stays false.
    s.localInCall = hub && call->GetInCallState(hub->localPlayerId);
  }
  if (const PlayerVoiceLevelTracker* tracker = PlayerVoiceLevelTracker::Find(playerId))
    s.level = tracker->SmoothedLevel;
  return s;
}

}  // namespace game
