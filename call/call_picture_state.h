#pragma once

namespace game {

// A player's call state as a player picture shows it: the call icon, the closed-microphone
// mark and the speaking pulse.
struct CallPictureState {
  bool callLive = false;
  bool inCall = false;       // the shown player
  bool micOn = false;        // the shown player
  bool localInCall = false;  // the local player
  // The shown player's smoothed voice level (0 without a tracker).
  float level = 0;
};

// Read from the room's call controller, the local hub and the player's level tracker; all off
// outside a room.
CallPictureState ReadCallPictureState(int playerId);

}  // namespace game
