// The voice runtime end to end on the loopback cloud: a host and two clients with file
// microphones and captured speakers. What one client speaks comes out of the other two.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "call/voice_packet.h"
#include "engine/audio.h"
#include "engine/microphone.h"
#include "tests/call/call_fixture.h"
#include "tests/call/voice_signal.h"

namespace calltest {
namespace {

class VoiceRuntimeTest : public CallFixture {
 protected:
  void SetUp() override {
    auto [h, pa, pb] = Room("host", "a", "b");
    host = &h;
    a = &pa;
    b = &pb;
  }

  // The App time at which a's microphone starts hearing `sound`, and every speaker recording.
  double Speak(const std::vector<float>& sound) {
    engine::App& app = a->App();
    engine::UseMicrophoneSound(app, sound);
    a->In([&] { a->On<game::VoiceRecorder>(a->Id())->ResetLocalCapture(); });
    for (CallPeer* p : {host, a, b}) {
      p->App().Audio().SetCapture(true);
      heard_[p].clear();
    }
    return app.GetTime().unscaledTime;
  }

  void Frame(double dt = kDt) override {
    CallFixture::Frame(dt);
    for (auto& [p, samples] : heard_) {
      std::vector<float> stereo = p->App().Audio().TakeCaptured();
      for (size_t i = 0; i + 1 < stereo.size(); i += 2)
        samples.push_back(0.5f * (stereo[i] + stereo[i + 1]));
    }
  }

  CallPeer* host = nullptr;
  CallPeer* a = nullptr;
  CallPeer* b = nullptr;
  std::map<CallPeer*, std::vector<float>> heard_;
};

TEST_F(VoiceRuntimeTest, AToneAndAChirpFromOneClientComeOutOfTheOtherTwo) {
  const double part = 1.0;
  std::vector<float> spoken = ToneThenChirp(0.2, part);
  Speak(spoken);
  bool speaking = false;
  for (int i = 0; i < static_cast<int>(3.0 * 60); ++i) {
    Frame();
    auto* meter = b->On<game::PlayerVoiceLevelTracker>(a->Id());
    if (meter && meter->IsSpeaking()) speaking = true;
  }
  EXPECT_TRUE(speaking) << "b's meter of a never moved";
  const size_t tone = static_cast<size_t>(0.4 * kRate), chirp = static_cast<size_t>(1.3 * kRate);
  const size_t n = static_cast<size_t>(0.6 * kRate);
  for (CallPeer* p : {host, b}) {
    const std::vector<float>& heard = heard_[p];
    const size_t lag = BestLag(spoken, heard, chirp, n, kRate / 4);
    const double snrChirp = SnrDb(spoken, heard, chirp, n, lag);
    const double snrTone = SnrDb(spoken, heard, tone, n, lag);
    // Capture (20 ms), the links (20 ms ping) and the jitter buffer's 60 ms, a frame or two.
    const double delayMs = 1000.0 * static_cast<double>(lag) / kRate;
    EXPECT_GT(delayMs, 40) << p->Id();
    EXPECT_LT(delayMs, 180) << p->Id();
    EXPECT_GT(snrChirp, 8) << p->Id();
    EXPECT_GT(snrTone, 8) << p->Id();
    // The same window a second off is another signal altogether.
    EXPECT_LT(SnrDb(spoken, heard, tone, n, lag + kRate / 2 + 111), 1) << p->Id();
    std::cout << "[voice] peer " << p->Id() << ": delay " << delayMs << " ms, SNR tone " << snrTone
              << " dB, chirp " << snrChirp << " dB\n";
  }
  // a hears nothing of itself.
  EXPECT_LT(Rms(heard_[a], 0, heard_[a].size()), 1e-4);
}

TEST_F(VoiceRuntimeTest, WithOneDatagramInTenLostTheVoiceStillComesOut) {
  // Each way of each link: about 10% of the datagrams do not arrive.
  cloud_.SetRegionLoss("eu", 0.05);
  std::vector<float> spoken = ToneThenChirp(0.2, 1.0);
  Speak(spoken);
  Seconds(3.0);
  const size_t chirp = static_cast<size_t>(1.3 * kRate), n = static_cast<size_t>(0.6 * kRate);
  for (CallPeer* p : {host, b}) {
    const std::vector<float>& heard = heard_[p];
    const size_t lag = BestLag(spoken, heard, chirp, n, kRate / 4);
    EXPECT_GT(SnrDb(spoken, heard, chirp, n, lag), 3) << p->Id();
    const auto& st = p->On<game::VoiceSpeaker>(a->Id())->Buffer().GetStats();
    EXPECT_GT(st.recovered + st.concealed, 0u) << p->Id();
  }
}

TEST_F(VoiceRuntimeTest, AMutedSpeakerIsSilentAtTheOthers) {
  a->In([&] {
    a->On<game::VeltroLiveTargetReplicator>(a->Id())->RPC_OnMicStateChanged(a->Id(), false);
  });
  Frames(10);
  auto* recorder = a->On<game::VoiceRecorder>(a->Id());
  ASSERT_TRUE(recorder->RecordingEnabled());
  EXPECT_FALSE(recorder->TransmitEnabled());
  const uint64_t sent = recorder->GetStats().framesSent;
  Speak(ToneThenChirp(0.1, 1.0));
  Seconds(2.5);
  EXPECT_EQ(recorder->GetStats().framesSent, sent);
  for (CallPeer* p : {host, b}) {
    EXPECT_LT(Rms(heard_[p], 0, heard_[p].size()), 1e-4) << p->Id();
    EXPECT_FALSE(p->On<game::PlayerVoiceLevelTracker>(a->Id())->IsSpeaking());
  }
  // Unmuted, the others hear a again.
  a->In([&] {
    a->On<game::VeltroLiveTargetReplicator>(a->Id())->RPC_OnMicStateChanged(a->Id(), true);
  });
  std::vector<float> spoken = ToneThenChirp(0.2, 1.0);
  Frames(10);
  Speak(spoken);
  Seconds(2.5);
  EXPECT_GT(Rms(heard_[b], 0, heard_[b].size()), 0.05);
}

TEST_F(VoiceRuntimeTest, LeavingTheCallSilencesEveryoneForThatPlayerAndStopsItsCapture) {
  b->In([&] {
    b->On<game::VeltroLiveTargetReplicator>(b->Id())->RPC_OnInCallStateChange(b->Id(), false);
  });
  Frames(10);
  auto* recorder = b->On<game::VoiceRecorder>(b->Id());
  EXPECT_FALSE(recorder->RecordingEnabled());
  EXPECT_FALSE(recorder->IsRecording());
  Speak(ToneThenChirp(0.1, 1.0));
  Seconds(2.5);
  EXPECT_LT(Rms(heard_[b], 0, heard_[b].size()), 1e-4);
  EXPECT_GT(Rms(heard_[host], 0, heard_[host].size()), 0.05);
  // b still decodes a for its picture's pulse: the meter moves though the voice is muted.
  EXPECT_GT(b->On<game::VoiceSpeaker>(a->Id())->Buffer().GetStats().played, 50u);
}

TEST_F(VoiceRuntimeTest, WhereNobodyHearsTheVoiceItIsStillPlayedOnForTheMeter) {
  Speak(ToneThenChirp(0.2, 1.0));
  // b has neither a device nor a capture: its streams are passed by, not mixed.
  b->App().Audio().SetCapture(false);
  bool speaking = false;
  for (int i = 0; i < 150; ++i) {
    Frame();
    speaking = speaking || b->On<game::PlayerVoiceLevelTracker>(a->Id())->IsSpeaking();
  }
  EXPECT_TRUE(speaking);
  EXPECT_GT(b->On<game::VoiceSpeaker>(a->Id())->Buffer().GetStats().played, 50u);
}

TEST_F(VoiceRuntimeTest, SilenceSendsNothing) {
  // Every peer records from the null microphone: nobody sends a datagram.
  Seconds(2.0);
  for (CallPeer* p : {host, a, b}) {
    auto* recorder = p->On<game::VoiceRecorder>(p->Id());
    ASSERT_TRUE(recorder->IsRecording()) << p->Id();
    EXPECT_GT(recorder->GetStats().framesCaptured, 80u) << p->Id();
    EXPECT_EQ(recorder->GetStats().datagramsSent, 0u) << p->Id();
    for (CallPeer* other : {host, a, b}) {
      if (other == p) continue;
      EXPECT_EQ(p->On<game::VoiceSpeaker>(other->Id())->GetStats().received, 0u);
    }
  }
  // A quiet room under the gate sends nothing either.
  Speak(std::vector<float>(kRate * 2, 0.0004f));
  Seconds(1.5);
  EXPECT_EQ(a->On<game::VoiceRecorder>(a->Id())->GetStats().datagramsSent, 0u);
}

TEST_F(VoiceRuntimeTest, SpeechAfterSilenceIsHeardFromItsFirstFrameWithoutAClick) {
  // Two words (a rising chirp, 0.4 s each), after a short pause and after a long one.
  for (const double pause : {0.5, 1.6}) {
    const size_t word = static_cast<size_t>(0.4 * kRate), lead = kRate / 5;
    const size_t second = lead + word + static_cast<size_t>(pause * kRate);
    std::vector<float> spoken(second + word + kRate / 2, 0.0f);
    for (size_t start : {lead, second})
      for (size_t i = 0; i < word; ++i) {
        const double t = static_cast<double>(i) / kRate;
        spoken[start + i] =
            0.4f * static_cast<float>(std::sin(2 * std::numbers::pi * (300 + 1500 * t) * t));
      }
    Speak(spoken);
    auto* recorder = a->On<game::VoiceRecorder>(a->Id());
    const uint64_t sent = recorder->GetStats().framesSent;
    Seconds(static_cast<double>(spoken.size()) / kRate + 0.3);
    // Each word with its frame before and its hangover, a frame or two either way.
    const double frames = static_cast<double>(recorder->GetStats().framesSent - sent);
    EXPECT_NEAR(frames, 2 * (20 + 1 + game::VoiceRecorder::kHangoverFrames), 4) << pause;
    const std::vector<float>& heard = heard_[b];
    const size_t n = word - kRate / 10;
    const size_t lag1 = BestLag(spoken, heard, lead + kRate / 20, n, kRate / 4);
    const size_t lag2 = BestLag(spoken, heard, second + kRate / 20, n, kRate / 4);
    // The jitter buffer plays the second word as soon after it was spoken as the first.
    EXPECT_LE(std::abs(static_cast<double>(lag2) - static_cast<double>(lag1)), kRate / 50 + 48)
        << pause;
    // The first 20 ms of the word are there.
    EXPECT_GT(Rms(heard, second + lag2, kRate / 50), 0.5 * Rms(spoken, second, kRate / 50))
        << pause;
    EXPECT_GT(SnrDb(spoken, heard, second, word, lag2), 8) << pause;
    // No click: from the end of the first word to the second one's first 50 ms, the sound never
    // jumps more than a few times what the word itself does from one sample to the next.
    float toneStep = 0;
    for (size_t i = lead; i + 1 < lead + word; ++i)
      toneStep = std::max(toneStep, std::abs(spoken[i + 1] - spoken[i]));
    float biggest = 0;
    for (size_t i = lead + word + lag1; i + 1 < second + lag2 + kRate / 20 && i + 1 < heard.size();
         ++i)
      biggest = std::max(biggest, std::abs(heard[i + 1] - heard[i]));
    EXPECT_LT(biggest, 3 * toneStep) << pause;
    std::cout << "[voice] after " << pause << " s: delays " << 1000.0 * lag1 / kRate << " and "
              << 1000.0 * lag2 / kRate << " ms, largest step " << biggest << " (the word's "
              << toneStep << ")\n";
    // And in the pause, the speaker is heard as silence.
    EXPECT_LT(Rms(heard, lead + word + lag1 + kRate / 5, kRate / 10), 1e-3) << pause;
  }
}

TEST_F(VoiceRuntimeTest, DatagramsOutsideTheRulesAreDroppedUnread) {
  auto* speaker = b->On<game::VoiceSpeaker>(a->Id());
  const net::PlayerRef from = speaker->LinkedPlayer();
  auto before = speaker->GetStats();
  std::vector<uint8_t> big(401, 1);
  big[0] = 1;
  b->In([&] {
    speaker->Receive(from, big);
    speaker->Receive(from, std::vector<uint8_t>{9, 9});
    // Another player's datagram is not this speaker's.
    speaker->Receive(net::PlayerRef(77), std::vector<uint8_t>{1, 0, 0, 5});
  });
  auto after = speaker->GetStats();
  EXPECT_EQ(after.oversized, before.oversized + 1);
  EXPECT_EQ(after.malformed, before.malformed + 1);
  EXPECT_EQ(after.received, before.received + 2);
  // Muted on the host's state: a's datagrams are refused until it unmutes.
  a->In([&] {
    a->On<game::VeltroLiveTargetReplicator>(a->Id())->RPC_OnMicStateChanged(a->Id(), false);
  });
  Frames(10);
  const uint64_t refused = speaker->GetStats().refused;
  b->In([&] { speaker->Receive(from, game::EncodeVoicePacket(1, std::vector<uint8_t>{1, 2})); });
  EXPECT_EQ(speaker->GetStats().refused, refused + 1);
}

}  // namespace
}  // namespace calltest
