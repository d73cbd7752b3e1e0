/*
 * Checks how the audio service shares out two fixed pools of sources, one for one-shot sounds and
 * one for loops, and checks the generated placeholder clips. The fixture hands the service silent
 * clips of known length, so tests can identify a sound by its clip pointer and work out positions
 * in samples. One-shots take a free source or steal one, while loops are tracked by type and id
 * and are refused when the pool is full. Playback moves on only when the App is stepped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "core/app/audio_service.h"
#include "core/app/placeholder_sounds.h"
#include "engine/app.h"
#include "engine/audio.h"
#include "engine/audio_source.h"

namespace {

using game::Audio::AudioService;
using game::Audio::ClipTable;
using game::Audio::LoopSoundType;
using game::Audio::SoundType;

// Makes a silent mono clip at 48000 samples per second, so 48000 frames last 1 s and 96000 last 2
// s.
std::shared_ptr<engine::AudioClip> Clip(const std::string& name, int frames) {
  return engine::AudioClip::Create(name, 48000, 1, std::vector<float>(static_cast<size_t>(frames)));
}

struct AudioFixture : ::testing::Test {
  engine::App app;
  engine::App::Scope scope{app};
  ClipTable clips;
  ClipTable loops;
  AudioService* audio = nullptr;

  // The position in each table is the enum value: clips[i] belongs to SoundType i, and the two
  // loops stand in the order of LoopSoundType. Tests rely on this when they compare a source's
  // clip with clips[n].
  AudioFixture() {
    for (int i = 0; i < game::Audio::kSoundTypeCount; ++i)
      clips.push_back(Clip('s' + std::to_string(i), 48000));  // 1 s each
    loops = {Clip("boost", 48000), Clip("analyze", 96000)};
    audio = &app.CreateObject("AudioService").AddComponent<AudioService>(clips, loops);
  }
  size_t Warnings(const std::string& fragment) { return app.GetLog().Count(fragment); }
};

// Looping is a property of the pool and is already set before anything plays. KeepOnLoad is what
// carries the service over a scene change.
TEST_F(AudioFixture, BuildsPoolsOfChildSources) {
  EXPECT_EQ(AudioService::I(), audio);
  ASSERT_EQ(audio->OneShotPool().size(), 10u);
  ASSERT_EQ(audio->LoopPool().size(), 8u);
  EXPECT_EQ(audio->OneShotPool()[0]->GetObject().Name(), "OneShot_0");
  EXPECT_EQ(audio->LoopPool()[7]->GetObject().Name(), "Loop_7");
  EXPECT_FALSE(audio->OneShotPool()[3]->Loop());
  EXPECT_TRUE(audio->LoopPool()[3]->Loop());
  EXPECT_TRUE(audio->GetObject().KeepOnLoad());
}

// A volume argument of 1 comes out as 0.6 on the source, so the 0.5 passed for the eleventh sound
// gives 0.3.
TEST_F(AudioFixture, PlaySoundUsesAFreeSourceAndTheEleventhStealsTheFirst) {
  for (int i = 0; i < 10; ++i) audio->PlaySound(static_cast<SoundType>(i), 1, 1, 1);
  for (int i = 0; i < 10; ++i) {
    auto* s = audio->OneShotPool()[static_cast<size_t>(i)];
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(s->Clip(), clips[static_cast<size_t>(i)]);
    EXPECT_FLOAT_EQ(s->Volume(), 0.6f);
  }
  // Moves the first source away from sample 0, since otherwise the restart check below would pass
  // without a restart. A quarter of a second also leaves all the 1 s clips still playing.
  app.Step(0.25);
  audio->PlaySound(SoundType::ShotSound, 1, 1, 0.5f);
  auto* first = audio->OneShotPool()[0];
  EXPECT_EQ(first->Clip(), clips[55]);
  EXPECT_TRUE(first->IsPlaying());
  EXPECT_EQ(first->TimeSamples(), 0);  // restarted from the start
  EXPECT_FLOAT_EQ(first->Volume(), 0.3f);
  EXPECT_EQ(audio->OneShotPool()[1]->Clip(), clips[1]);  // the others play on
}

// The draw is random, so only the bounds can be checked, and both ends count as inside the range.
TEST_F(AudioFixture, PitchIsDrawnFromTheRange) {
  for (int i = 0; i < 10; ++i) audio->PlaySound(SoundType::PP_Jump, 0.9f, 1.1f, 1);
  for (auto* s : audio->OneShotPool()) {
    EXPECT_GE(s->Pitch(), 0.9f);
    EXPECT_LE(s->Pitch(), 1.1f);
  }
}

TEST_F(AudioFixture, FinishedSourcesAreFreeAgain) {
  audio->PlaySound(SoundType::PP_Dead, 1, 1, 1);
  // Runs just past the 1 s length of the clip. The next sound then lands on source 0 again and not
  // on source 1.
  app.StepFor(1.1, 0.05);
  EXPECT_FALSE(audio->OneShotPool()[0]->IsPlaying());
  audio->PlaySound(SoundType::PP_Jump, 1, 1, 1);
  EXPECT_EQ(audio->OneShotPool()[0]->Clip(), clips[1]);
}

TEST_F(AudioFixture, MissingClipWarnsAndPlaysNothing) {
  // Slot 5 is the clip of PP_JumpPad. The warning has to name the sound type, and no source may be
  // started for it.
  audio->clips[5] = nullptr;
  audio->PlaySound(SoundType::PP_JumpPad, 1, 1, 1);
  EXPECT_EQ(Warnings("PP_JumpPad"), 1u);
  for (auto* s : audio->OneShotPool()) EXPECT_FALSE(s->IsPlaying());
}

// Each id makes a separate loop even for the same type, so eight ids fill the eight sources and
// the ninth request returns null with one warning.
TEST_F(AudioFixture, NinthLoopExhaustsThePool) {
  for (int id = 1; id <= 8; ++id)
    EXPECT_NE(audio->StartLoop(LoopSoundType::Snake_BoostLoop, id, 1, 1, -1), nullptr);
  EXPECT_EQ(audio->StartLoop(LoopSoundType::Di_Analyze, 9, 1, 1, -1), nullptr);
  EXPECT_EQ(Warnings("Loop pool exhausted. Increase loopPoolSize. Requested: Di_Analyze id=9"), 1u);
  EXPECT_EQ(audio->ActiveLoopCount(), 8u);
  // Sources were handed out in order, so id 3 sits at index 2. Stopping it makes that the one free
  // source for the next request.
  audio->StopLoop(LoopSoundType::Snake_BoostLoop, 3);
  EXPECT_EQ(audio->ActiveLoopCount(), 7u);
  auto* source = audio->StartLoop(LoopSoundType::Di_Analyze, 9, 1, 1, -1);
  EXPECT_EQ(source, audio->LoopPool()[2]);  // the stopped source is free again
}

// The type and id together identify a loop. A second start with the same pair only changes volume
// and pitch, and the last argument of -1 means the position is left alone.
TEST_F(AudioFixture, StartLoopTwiceUpdatesTheSameSourceWithoutRestart) {
  auto* source = audio->StartLoop(LoopSoundType::Snake_BoostLoop, 42, 1, 1, -1);
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_TRUE(source->Loop());
  app.Step(0.1);
  // The position must have left 0 by now, or the equality check after the second call could not
  // tell a restart from a continued loop.
  int position = source->TimeSamples();
  EXPECT_GT(position, 0);
  auto* again = audio->StartLoop(LoopSoundType::Snake_BoostLoop, 42, 0.5f, 1.5f, -1);
  EXPECT_EQ(again, source);
  EXPECT_EQ(source->TimeSamples(), position);
  EXPECT_FLOAT_EQ(source->Volume(), 0.3f);
  EXPECT_FLOAT_EQ(source->Pitch(), 1.5f);
  EXPECT_EQ(audio->ActiveLoopCount(), 1u);
  // Another id of the same type takes another source.
  EXPECT_NE(audio->StartLoop(LoopSoundType::Snake_BoostLoop, 43, 1, 1, -1), source);
}

TEST_F(AudioFixture, SeekFractions) {
  struct Case {
    float percent;
    int sample;
  };
  const int samples = 96000;  // the Di_Analyze clip
  // A position is the fraction times the clip length, with the fraction held to at most 0.9999 so
  // that it stays inside the clip. For 1.0 and 2.0 that gives floor(95990.4) = 95990, below the
  // 96000 samples.
  const Case cases[] = {
      {1.0f, static_cast<int>(std::floor(0.9999f * samples))},
      {0.5f, 48000},
      {0.0f, 0},
      {2.0f, static_cast<int>(std::floor(0.9999f * samples))},
  };
  int id = 0;
  for (const Case& c : cases) {
    // A fresh id per case starts a new loop each time. Reusing one would test the update path
    // instead.
    auto* source = audio->StartLoop(LoopSoundType::Di_Analyze, ++id, 1, 1, c.percent);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->TimeSamples(), c.sample) << c.percent;
    EXPECT_LT(source->TimeSamples(), samples);
  }
  // A running loop seeks in place when asked.
  auto* source = audio->StartLoop(LoopSoundType::Di_Analyze, 1, 1, 1, 0.25f);
  EXPECT_EQ(source->TimeSamples(), 24000);
}

TEST_F(AudioFixture, StopAllLoopsByTypeAndAll) {
  auto* a = audio->StartLoop(LoopSoundType::Snake_BoostLoop, 1, 1, 1, -1);
  auto* b = audio->StartLoop(LoopSoundType::Snake_BoostLoop, 2, 1, 1, -1);
  // Shares id 1 with the first loop but has another type, so stopping by type must leave it
  // running.
  auto* c = audio->StartLoop(LoopSoundType::Di_Analyze, 1, 1, 1, -1);
  audio->StopAllLoops(LoopSoundType::Snake_BoostLoop);
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_FALSE(b->IsPlaying());
  // Stopping also takes the clip off the source.
  EXPECT_EQ(a->Clip(), nullptr);
  EXPECT_TRUE(c->IsPlaying());
  EXPECT_EQ(audio->ActiveLoopCount(), 1u);
  audio->StopLoop(LoopSoundType::Snake_BoostLoop, 1);  // already gone: nothing
  audio->StopAllLoops();
  EXPECT_FALSE(c->IsPlaying());
  EXPECT_EQ(audio->ActiveLoopCount(), 0u);
}

TEST_F(AudioFixture, DisabledAudioPlaysAndStartsNothingSilently) {
  audio->isAudioEnabled = false;
  // With the clip of PP_Dead missing, a warning would appear if the table were looked at before
  // the enabled flag. The absence of warnings shows that the flag is tested first.
  audio->clips[0] = nullptr;
  audio->PlaySound(SoundType::PP_Dead, 1, 1, 1);
  audio->PlaySound(SoundType::PP_Jump, 1, 1, 1);
  EXPECT_EQ(audio->StartLoop(LoopSoundType::Di_Analyze, 1, 1, 1, -1), nullptr);
  for (auto* s : audio->OneShotPool()) EXPECT_FALSE(s->IsPlaying());
  for (auto& line : app.GetLog().Lines()) EXPECT_NE(line.level, engine::LogLevel::Warning);
}

TEST(AudioServiceTest, ClipTablesAreSizedToTheEnums) {
  engine::App app;
  engine::App::Scope scope(app);
  // Sixty entries are cut to the 56 sound types with their order kept, and the empty loop table
  // grows to two null slots. A loop started from a null slot returns null and logs its name.
  ClipTable longTable(60, Clip("x", 10));
  longTable[3] = Clip("third", 10);
  auto& audio = app.CreateObject("a").AddComponent<AudioService>(longTable, ClipTable{});
  EXPECT_EQ(audio.clips.size(), 56u);
  EXPECT_EQ(audio.clips[3]->Name(), "third");
  EXPECT_EQ(audio.loopClips.size(), 2u);
  EXPECT_EQ(audio.StartLoop(LoopSoundType::Snake_BoostLoop, 1, 1, 1, -1), nullptr);
  EXPECT_EQ(app.GetLog().Count("Snake_BoostLoop"), 1u);
}

// The first service wins here, unlike the managers where the last one created does. The second
// object is looked up only after a step, when its destruction has been carried out.
TEST(AudioServiceTest, SecondServiceDestroysItsObject) {
  engine::App app;
  engine::App::Scope scope(app);
  auto& first = app.CreateObject("first").AddComponent<AudioService>();
  app.CreateObject("second").AddComponent<AudioService>();
  app.Step(0.016);
  EXPECT_EQ(AudioService::I(), &first);
  EXPECT_EQ(app.Find("second"), nullptr);
  EXPECT_NE(app.Find("first"), nullptr);
}

TEST(PlaceholderSoundsTest, OneShortDistinctTonePerId) {
  engine::App app;
  auto clips = game::Audio::PlaceholderSoundClips(app);
  ASSERT_EQ(clips.size(), 56u);
  // A tone is identified by its waveform and start frequency. The set drops repeated pairs, so a
  // size of 56 means no two sounds share both.
  std::set<std::pair<int, float>> tones;
  for (int i = 0; i < 56; ++i) {
    ASSERT_NE(clips[static_cast<size_t>(i)], nullptr);
    EXPECT_GT(clips[static_cast<size_t>(i)]->Samples(), 0);
    EXPECT_LE(clips[static_cast<size_t>(i)]->Length(), 0.5f);
    auto spec = game::Audio::PlaceholderToneSpec(static_cast<SoundType>(i));
    EXPECT_EQ(spec.name, game::Audio::SoundTypeName(static_cast<SoundType>(i)));
    tones.insert({static_cast<int>(spec.waveform), spec.startFrequency});
  }
  EXPECT_EQ(tones.size(), 56u);
  EXPECT_EQ(game::Audio::PlaceholderLoopClips(app).size(), 2u);
  EXPECT_EQ(game::Audio::PlaceholderSoundClips(app)[7], clips[7]);  // made once per App
}

}  // namespace
