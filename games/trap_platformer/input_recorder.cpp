/*
 * Appends the local player's buttons to a ReplayDataSO while recording is on. FixedUpdateNetwork
 * fetches the input and RecordTick stores it, counted from the tick at which StartRecording ran.
 * StartRecording empties the track first, so an earlier take in the same object is lost.
 */
#include "games/trap_platformer/input_recorder.h"

#include <string>

#include "engine/log.h"
#include "engine/text.h"
#include "games/trap_platformer/input_data.h"
#include "games/trap_platformer/replay_data.h"
#include "net/network_runner.h"

namespace game::ZivuZazarave {

void InputRecorder::Spawned() {
  isPlayerRecorder = HasInputAuthority();
}

void InputRecorder::StartRecording() {
  if (!replayData) {
    engine::LogError("ReplayData atanmamış!");
    return;
  }
  net::NetworkRunner* runner = Runner();
  if (!runner || !runner->IsRunning()) {
    engine::LogError("Runner aktif değil!");
    return;
  }
  replayData->Inputs.clear();
  replayData->ResetTrim();
  startTick_ = runner->Tick();
  // One below the first offset, so that the start tick itself, offset 0, is still accepted.
  lastRecordedTick_ = -1;
  recording_ = true;
  engine::LogInfo(engine::text::Format("Recording başladı - StartTick: {0}, ReplayData: {1}",
                                       startTick_, replayData->name));
}

void InputRecorder::StopRecording() {
  if (!recording_) return;
  recording_ = false;
  const size_t count = replayData ? replayData->Inputs.size() : 0;
  engine::LogInfo(engine::text::Format("Recording durduruldu - Toplam input: {0}", count));
}

void InputRecorder::RecordTick(int32_t currentTick, const RodidOziroInputData& input) {
  if (!recording_ || !replayData) return;
  const int t = currentTick - startTick_;
  // Keeps the offsets strictly rising. Started at tick 100, tick 105 is stored as 5; if 103 is
  // then simulated again, its 3 is dropped and the first entry stands.
  if (t <= lastRecordedTick_) return;
  lastRecordedTick_ = t;
  replayData->Inputs.push_back({t, input.JumpHeld(), input.LeftHeld(), input.RightHeld()});
}

void InputRecorder::FixedUpdateNetwork() {
  if (!recording_ || !replayData || !HasInputAuthority() || !Runner()) return;
  RodidOziroInputData input;
  if (GetInput(input)) RecordTick(Runner()->Tick(), input);
}

}  // namespace game::ZivuZazarave
