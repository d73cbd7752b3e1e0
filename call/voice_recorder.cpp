/*
 * Turns microphone samples into numbered voice datagrams. Update reads the samples into pending_,
 * cuts them into whole frames and passes each one through the gate, which decides what reaches the
 * encoder. Encoded frames are paired through held_ and handed to the network runner. Closing the
 * gate sends a frame still waiting for its partner, so the end of a phrase is not kept until the
 * next one.
 */
#include "call/voice_recorder.h"

#include <algorithm>
#include <cmath>

#include "call/voice_packet.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "net/network_runner.h"

namespace game {

namespace {
// Captured sound kept at most while it waits to fill a frame.
constexpr size_t kMaxPendingSamples = engine::kVoiceFrameSamples * 10;
// A microphone that did not open is tried again after this long.
constexpr double kReopenSeconds = 3.0;
constexpr double kFrameSeconds =
    static_cast<double>(engine::kVoiceFrameSamples) / engine::kVoiceSampleRate;
}  // namespace

// Update calls this on each frame until it succeeds, so both waits must be cheap: refusedLogged_
// keeps the log to one warning until an open succeeds or the capture is restarted, and
// nextOpenAttempt_ spaces out the tries.
bool VoiceRecorder::Open() {
  engine::App& app = GetApp();
  if (!app.GetPlatform().Permissions().IsGranted(engine::Permission::Microphone)) {
    if (!refusedLogged_) engine::LogWarning("[VoiceRecorder] No microphone permission");
    refusedLogged_ = true;
    return false;
  }
  if (!microphone_) microphone_ = engine::CreateMicrophone(app);
  if (microphone_->IsOpen()) return true;
  const double now = app.GetTime().unscaledTime;
  if (now < nextOpenAttempt_) return false;
  if (!microphone_->Open(now)) {
    if (!refusedLogged_) engine::LogWarning("[VoiceRecorder] The microphone did not open");
    refusedLogged_ = true;
    nextOpenAttempt_ = now + kReopenSeconds;
    return false;
  }
  refusedLogged_ = false;
  // The numbers go on as if the closed time had been captured.
  if (closedAt_ >= 0 && now > closedAt_)
    sequence_ = static_cast<uint16_t>(
        sequence_ + static_cast<int64_t>((now - closedAt_) / kFrameSeconds) % 65536);
  closedAt_ = -1;
  engine::LogInfo("[VoiceRecorder] Recording from the " + microphone_->Name());
  return true;
}

// Can be called again when already closed: closedAt_ is set only when an open microphone closes,
// so the time of the first close stays.
void VoiceRecorder::Close() {
  if (microphone_ && microphone_->IsOpen()) {
    microphone_->Close();
    closedAt_ = GetApp().GetTime().unscaledTime;
    engine::LogInfo("[VoiceRecorder] Microphone closed");
  }
  pending_.clear();
  peak_ = 0;
  CloseGate();
  previous_.clear();
  if (encoder_) encoder_->Reset();
}

void VoiceRecorder::RestartRecording() {
  if (microphone_ && microphone_->IsOpen()) {
    microphone_->Close();
    closedAt_ = GetApp().GetTime().unscaledTime;
  }
  refusedLogged_ = false;
  nextOpenAttempt_ = 0;
}

void VoiceRecorder::ResetLocalCapture() {
  Close();
  microphone_.reset();  // opened anew, as the App's settings now say
  refusedLogged_ = false;
  nextOpenAttempt_ = 0;
}

void VoiceRecorder::OnDisable() {
  Close();
}

void VoiceRecorder::OnDestroy() {
  Close();
}

void VoiceRecorder::Update() {
  if (!recording_) {
    if (IsRecording()) Close();
    peak_ = 0;
    return;
  }
  // Past this point microphone_ is set, since Open returns true only with an open one.
  if (!IsRecording() && !Open()) {
    peak_ = 0;
    return;
  }
  const size_t before = pending_.size();
  microphone_->Read(GetApp().GetTime().unscaledTime, pending_);
  // A read that brings no new samples leaves the last peak in place, so the meter does not drop to
  // zero between captures.
  if (pending_.size() > before) {
    float peak = 0;
    for (size_t i = before; i < pending_.size(); ++i) peak = std::max(peak, std::abs(pending_[i]));
    peak_ = peak;
  }
  // The oldest sound goes first, so the delay cannot grow past ten frames (0.2 s) after a stall.
  if (pending_.size() > kMaxPendingSamples)
    pending_.erase(pending_.begin(),
                   pending_.end() - static_cast<std::ptrdiff_t>(kMaxPendingSamples));
  size_t at = 0;
  for (; at + engine::kVoiceFrameSamples <= pending_.size(); at += engine::kVoiceFrameSamples) {
    ++stats_.framesCaptured;
    const std::span<const float> frame(pending_.data() + at, engine::kVoiceFrameSamples);
    if (transmit_) {
      Gate(frame);
    } else {
      CloseGate();
      held_.clear();
    }
    // Must follow Gate, which reads previous_ as the frame before this one and sequence_ as this
    // one's number.
    previous_.assign(frame.begin(), frame.end());
    ++sequence_;
  }
  // Less than one frame is left over and waits for the next samples.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
}

// Compares the sum of squares with level² times the sample count, which is the root mean square
// test without a root or a division. The 15 quiet frames after a loud one still go out (0.3 s);
// the 16th closes the gate and is not sent.
void VoiceRecorder::Gate(std::span<const float> frame) {
  double energy = 0;
  for (float v : frame) energy += static_cast<double>(v) * v;
  const bool loud =
      energy >= static_cast<double>(kGateLevel) * kGateLevel * static_cast<double>(frame.size());
  if (loud) {
    quietFrames_ = 0;
    if (!gateOpen_) {
      gateOpen_ = true;
      // The frame before holds the very start of the sound.
      if (previous_.size() == frame.size()) Encode(previous_, static_cast<uint16_t>(sequence_ - 1));
    }
  } else if (gateOpen_ && ++quietFrames_ > kHangoverFrames) {
    CloseGate();
    return;
  }
  if (gateOpen_) Encode(frame, sequence_);
}

void VoiceRecorder::CloseGate() {
  if (gateOpen_) SendHeld();
  gateOpen_ = false;
  quietFrames_ = 0;
}

void VoiceRecorder::Encode(std::span<const float> frame, uint16_t sequence) {
  if (!encoder_) encoder_ = std::make_unique<engine::VoiceEncoder>();
  std::vector<uint8_t> encoded = encoder_->Encode(frame);
  if (encoded.empty()) return;
  // A datagram carries only its first number and the receiver counts on from it, so frames that do
  // not follow each other cannot share one. This happens when the numbers jump over a closed
  // microphone.
  if (!held_.empty() && static_cast<uint16_t>(heldSequence_ + 1) != sequence) SendHeld();
  if (held_.empty()) {
    held_ = std::move(encoded);
    heldSequence_ = sequence;
    return;
  }
  // The spans point into held_, so it is cleared only after the send.
  const std::span<const uint8_t> two[] = {held_, encoded};
  Send(heldSequence_, two);
  held_.clear();
}

void VoiceRecorder::SendHeld() {
  if (held_.empty()) return;
  const std::span<const uint8_t> one[] = {held_};
  Send(heldSequence_, one);
  held_.clear();
}

// Without a running runner the frames are dropped, not queued, and the counters stay as they are.
void VoiceRecorder::Send(uint16_t sequence, std::span<const std::span<const uint8_t>> frames) {
  net::NetworkRunner* runner = Runner();
  if (!runner || !runner->IsRunning()) return;
  std::vector<uint8_t> packet = EncodeVoicePacket(sequence, frames);
  if (packet.empty()) return;
  runner->SendVoice(packet);
  stats_.framesSent += frames.size();
  ++stats_.datagramsSent;
  stats_.bytesSent += packet.size();
}

}  // namespace game
