#pragma once

#include <cstdint>

#include "net/network_behaviour.h"

namespace game::ZivuZazarave {

class ReplayDataSO;
struct RodidOziroInputData;

// Records its player's buttons tick by tick into a track, on the peer with input authority.
// Nothing in the game starts it: a development action does (the `record` console command).
class InputRecorder : public net::NetworkBehaviour {
 public:
  // The track written to.
  ReplayDataSO* replayData = nullptr;
  // This peer has input authority over the object (set when it spawns).
  bool isPlayerRecorder = false;

  bool IsRecording() const { return recording_; }
  void StartRecording();
  void StopRecording();
  // One simulated tick's input; a tick seen before (simulated again) is not recorded twice.
  void RecordTick(int32_t currentTick, const RodidOziroInputData& input);

 protected:
  void Spawned() override;
  void FixedUpdateNetwork() override;

 private:
  bool recording_ = false;
  int32_t startTick_ = 0;
  int lastRecordedTick_ = -1;
};

}  // namespace game::ZivuZazarave
