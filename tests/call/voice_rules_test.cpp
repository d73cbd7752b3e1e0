// The voice gating rule and the level meter's maths, as tables.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "call/player_voice_level_tracker.h"
#include "call/player_voice_runtime.h"

namespace calltest {
namespace {

using game::ComputeVoiceGate;
using game::PlayerVoiceLevelTracker;

// Checks the voice gate as a pure function of six flags, then the level meter's arithmetic, with
// no app, microphone or network behind them. The gate tests cover the own object by a table and
// another player's object by all flag combinations. The meter tests go from samples to a level,
// from a level through one smoothing step, and at last through repeated steps until the meter
// stops speaking.
TEST(VoiceGate, OwnObjectRecordsInALiveCallAndTransmitsWithTheMicrophoneOn) {
  struct Case {
    const char* name;
    bool live, inCallMe, micMe;
    bool record, transmit;
  };
  const Case cases[] = {
      {"live, in call, mic on", true, true, true, true, true},
      {"live, in call, muted: still recording", true, true, false, true, false},
      {"live, left the call", true, false, true, false, false},
      {"not live", false, true, true, false, false},
      {"nothing", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    // The other player's flags never matter for the own object, nor is it ever audible.
    for (bool them : {false, true}) {
      auto g = ComputeVoiceGate(true, c.live, c.inCallMe, them, c.micMe, them);
      EXPECT_EQ(g.record, c.record) << c.name;
      EXPECT_EQ(g.transmit, c.transmit) << c.name;
      EXPECT_FALSE(g.audible) << c.name;
    }
  }
}

TEST(VoiceGate, AnotherPlayerIsHeardOnlyWhileBothAreInALiveCallAndItsMicIsOn) {
  int audible = 0;
  // Five flags make 32 combinations, one bit each: 23 (1 + 2 + 4 + 16) is a live call with both in
  // it, their microphone on and the local one off.
  for (int bits = 0; bits < 32; ++bits) {
    const bool live = bits & 1, inMe = bits & 2, inThem = bits & 4, micMe = bits & 8,
               micThem = bits & 16;
    auto g = ComputeVoiceGate(false, live, inMe, inThem, micMe, micThem);
    EXPECT_FALSE(g.record || g.transmit);
    // The local microphone plays no part: a muted player still hears the others.
    EXPECT_EQ(g.audible, live && inMe && inThem && micThem) << bits;
    audible += g.audible;
  }
  // Only 23 and 31 pass; the count also shows that the loop did reach audible cases.
  EXPECT_EQ(audible, 2);  // micMe on and off
}

TEST(VoiceMeter, LevelsFromPeakAndMeanWithTheirGains) {
  struct Case {
    float peak;
    float own;  // x 12, clamped
  };
  // 0.05 x 12 is 0.6, while 0.5 x 12 is 6 and clamps to 1. A negative peak and a NaN both give 0.
  for (const Case& c :
       std::vector<Case>{{0, 0}, {0.05f, 0.6f}, {1.0f / 12, 1}, {0.5f, 1}, {-0.1f, 0}, {NAN, 0}}) {
    EXPECT_NEAR(PlayerVoiceLevelTracker::OwnLevel(c.peak, 12), c.own, 1e-6) << c.peak;
  }
  struct Remote {
    std::vector<float> samples;
    float level;  // mean |s| x 18, clamped
  };
  // In the third row the mean of the absolute values is 0.08 / 4 = 0.02, and x 18 gives 0.36. No
  // samples at all give 0, not a division by zero.
  for (const Remote& r : std::vector<Remote>{{{}, 0},
                                             {{0.01f, -0.01f}, 0.18f},
                                             {{0.02f, 0, -0.04f, 0.02f}, 0.36f},
                                             {{0.5f, -0.5f}, 1}}) {
    EXPECT_NEAR(PlayerVoiceLevelTracker::RemoteLevel(r.samples, 18), r.level, 1e-6);
  }
}

TEST(VoiceMeter, SmoothingFollowsTheTargetAndTheTargetDecays) {
  struct Case {
    float smoothed, target, dt;
    float smoothedAfter, targetAfter;
  };
  // The level moves before the target decays: in the third row it reaches 0.8 although the target
  // is 0 afterwards.
  const Case cases[] = {
      // 30 dt of the way, then the target loses 20 dt of itself.
      {0, 1, 1.0f / 60, 0.5f, 1 - 1.0f / 3},
      {0.5f, 0, 1.0f / 60, 0.25f, 0},
      // Long frames clamp both factors at 1.
      {0.2f, 0.8f, 0.1f, 0.8f, 0},
      {0.3f, 0.9f, 0, 0.3f, 0.9f},
  };
  for (const Case& c : cases) {
    // Smooth changes both arguments in place, so it works on copies of the constant row.
    float s = c.smoothed, t = c.target;
    PlayerVoiceLevelTracker::Smooth(s, t, c.dt);
    EXPECT_NEAR(s, c.smoothedAfter, 1e-6);
    EXPECT_NEAR(t, c.targetAfter, 1e-6);
  }
}

TEST(VoiceMeter, OnePeakOfATwelfthSpeaksAndFadesBelowTheThreshold) {
  PlayerVoiceLevelTracker meter;
  // The target is set once and never fed again, so the level rises towards it and then falls as it
  // decays.
  meter.targetLevel = PlayerVoiceLevelTracker::OwnLevel(1.0f / 12, meter.localGain);
  EXPECT_FLOAT_EQ(meter.targetLevel, 1);
  int speakingFrames = 0;
  for (int frame = 0; frame < 120; ++frame) {
    PlayerVoiceLevelTracker::Smooth(meter.SmoothedLevel, meter.targetLevel, 1.0f / 60);
    // A meter that never spoke would leave here with a count of 0 and fail the lower bound below.
    if (!meter.IsSpeaking()) break;
    ++speakingFrames;
  }
  EXPECT_GT(speakingFrames, 3);
  EXPECT_LT(speakingFrames, 60);
  EXPECT_LE(meter.SmoothedLevel, PlayerVoiceLevelTracker::kSpeakingLevel);
  // Speaking needs a level strictly above the threshold.
  meter.SmoothedLevel = PlayerVoiceLevelTracker::kSpeakingLevel;
  EXPECT_FALSE(meter.IsSpeaking());
}

}  // namespace
}  // namespace calltest
