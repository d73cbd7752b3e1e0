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
}  // namespace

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
  engine::LogInfo("[VoiceRecorder] Recording from the " + microphone_->Name());
  return true;
}

void VoiceRecorder::Close() {
  if (microphone_ && microphone_->IsOpen()) {
    microphone_->Close();
    engine::LogInfo("[VoiceRecorder] Microphone closed");
  }
  pending_.clear();
  peak_ = 0;
  if (encoder_) encoder_->Reset();
}

void VoiceRecorder::RestartRecording() {
  if (microphone_ && microphone_->IsOpen()) microphone_->Close();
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
  if (!IsRecording() && !Open()) {
    peak_ = 0;
    return;
  }
  const size_t before = pending_.size();
  microphone_->Read(GetApp().GetTime().unscaledTime, pending_);
  if (pending_.size() > before) {
    float peak = 0;
    for (size_t i = before; i < pending_.size(); ++i) peak = std::max(peak, std::abs(pending_[i]));
    peak_ = peak;
  }
  if (pending_.size() > kMaxPendingSamples)
    pending_.erase(pending_.begin(),
                   pending_.end() - static_cast<std::ptrdiff_t>(kMaxPendingSamples));
  size_t at = 0;
  for (; at + engine::kVoiceFrameSamples <= pending_.size(); at += engine::kVoiceFrameSamples) {
    ++stats_.framesCaptured;
    if (transmit_)
      SendFrame(std::span<const float>(pending_).subspan(at, engine::kVoiceFrameSamples));
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
}

void VoiceRecorder::SendFrame(std::span<const float> frame) {
  net::NetworkRunner* runner = Runner();
  if (!runner || !runner->IsRunning()) return;
  if (!encoder_) encoder_ = std::make_unique<engine::VoiceEncoder>();
  std::vector<uint8_t> encoded = encoder_->Encode(frame);
  if (encoded.empty()) return;
  std::vector<uint8_t> packet = EncodeVoicePacket(sequence_++, encoded);
  runner->SendVoice(packet);
  ++stats_.framesSent;
  stats_.bytesSent += packet.size();
}

}  // namespace game
