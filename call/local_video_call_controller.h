#pragma once

#include "engine/component.h"
#include "engine/event.h"

namespace game {

// Preference that holds the call volume (0..100), written by the settings panel.
inline constexpr const char* kCallVolumeKey = "CallVolume";
inline constexpr int kDefaultCallVolume = 100;

// The voice call's local event hub on every peer: the networked call state's broadcasts become
// these events, and the screens and the voice runtime listen to them.
class LocalVideoCallController : public engine::Component {
 public:
  static LocalVideoCallController* I();

  engine::Event<> OnVideoCallStarted;
  engine::Event<> OnVideoCallEnded;
  engine::Event<int> OnPlayerJoinedToCall;
  engine::Event<int> OnPlayerLeftTheCall;
  engine::Event<int, bool> OnPlayerMicStateChanged;
  engine::Event<int, bool> OnPlayerVideoStateChanged;
  engine::Event<int, bool> OnPlayerInCallStateChanged;
  engine::Event<float> OnCallMasterVolumeMultiplierChanged;
  engine::Event<> OnLobbyDisbanded;

  // The local player's network id; set when the local player's own call object spawns.
  int localPlayerId = 0;
  // Volume of the other players' voices, 0..1.
  float callVolumeMultiplier = 1;

  // The room's call controller exists and its call is live.
  static bool IsLivedCallLive();

  void InvokeMasterVolumeMultiplierChanged(float value);
  void InvokeLobbyDisbanded();
  void InvokeVideoCallStarted();
  void InvokeVideoCallEnded();
  void InvokePlayerJoinedTheCall(int playerId);
  void InvokePlayerLeftTheCall(int playerId);
  void InvokeMicStateChanged(int playerId, bool on);
  void InvokeVideoStateChanged(int playerId, bool on);
  void InvokeInCallStateChanged(int playerId, bool inCall);

 protected:
  void Awake() override;
  // Follows the stored call volume, so a value the settings save reaches the voices.
  void Update() override;

 private:
  int storedVolume_ = -1;
};

}  // namespace game
