/*
 * Plays clips through the App's audio without needing a sound device, and checks positions,
 * stopping, mixing and generated tones. Time moves only when a test steps the App, so a clip's end
 * is measured on that clock and can be seen no more finely than one frame. Clips of a constant
 * value make the mixed output easy to work out by hand. The tone tests read the samples directly
 * and judge pitch by counting sign changes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/audio.h"
#include "engine/audio_source.h"
#include "engine/synth.h"

namespace {

using engine::App;
using engine::AudioClip;
using engine::AudioSource;

constexpr double kFrame = 1.0 / 60.0;

// Builds a clip whose samples all have the same value, with `channels` values per frame. Rounding
// keeps a product that lands just under a whole number from losing a frame.
std::shared_ptr<AudioClip> Constant(float value, double seconds, int rate = 48000,
                                    int channels = 1) {
  auto frames = static_cast<size_t>(std::lround(seconds * rate));
  return AudioClip::Create("dc", rate, channels, std::vector<float>(frames * channels, value));
}

// Steps until the source stops; the App time at which it did, or none.
std::optional<double> TimeToStop(App& app, AudioSource& src, double limit) {
  // Unscaled time is used, so the measure doesn't depend on the time scale. The limit keeps a
  // source that never stops from hanging the test.
  const double start = app.GetTime().unscaledTime;
  while (app.GetTime().unscaledTime - start < limit) {
    app.Step(kFrame);
    if (!src.IsPlaying()) return app.GetTime().unscaledTime - start;
  }
  return std::nullopt;
}

TEST(AudioTest, ClipFormatAndBadFormats) {
  App app;
  // 24001 values in two channels make 12000 whole frames, which last 0.5 s at 24000 frames a
  // second.
  auto stereo = AudioClip::Create("s", 24000, 2, std::vector<float>(24001, 0.0f));
  EXPECT_EQ(stereo->Samples(), 12000);  // trailing half frame dropped
  EXPECT_FLOAT_EQ(stereo->Length(), 0.5f);

  // A rate of 0 still returns a clip that can be queried, but one with no samples, and the refusal
  // is logged.
  auto bad = AudioClip::Create("bad", 0, 2, std::vector<float>(100, 0.0f));
  EXPECT_EQ(bad->Samples(), 0);
  EXPECT_TRUE(app.GetLog().Contains("AudioClip 'bad': bad format"));
}

TEST(AudioTest, NullDevicePlaysAndEndsOnTheAppClock) {
  struct Case {
    double clipSeconds;
    int rate;
    float pitch;
    // The clip's length divided by its pitch: 0.25 s at pitch 0.5 takes 0.5 s.
    double expected;
  };
  const Case cases[] = {
      {0.5, 48000, 1.0f, 0.5},
      {0.5, 48000, 2.0f, 0.25},
      {0.25, 48000, 0.5f, 0.5},
      {1.0, 24000, 1.0f, 1.0},  // the clip's own rate, not the output's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clipSeconds << " s at pitch " << c.pitch);
    App app;
    ASSERT_TRUE(app.Audio().IsNullDevice());
    auto& src = app.CreateObject("s").AddComponent<AudioSource>();
    src.SetClip(Constant(0.1f, c.clipSeconds, c.rate));
    src.SetPitch(c.pitch);
    src.Play();
    EXPECT_TRUE(src.IsPlaying());  // at once, before any frame
    app.StepFor(c.expected / 2);
    // Time is the position in the clip, not the time passed: at pitch 2, 0.125 s of playing
    // reaches 0.25 s.
    EXPECT_NEAR(src.Time(), c.expected / 2 * c.pitch, 0.02);
    auto stopped = TimeToStop(app, src, 5.0);
    ASSERT_TRUE(stopped.has_value());
    // Adds the half already played to the rest. The end is noticed only after a step, so it may be
    // off by one frame.
    EXPECT_NEAR(c.expected / 2 + *stopped, c.expected, kFrame + 1e-6);
    EXPECT_EQ(src.TimeSamples(), 0);  // rewound at the end
  }
}

TEST(AudioTest, LoopNeverEnds) {
  App app;
  auto& src = app.CreateObject("s").AddComponent<AudioSource>();
  src.SetClip(Constant(0.1f, 0.1));
  src.SetLoop(true);
  src.Play();
  app.StepFor(3.0);
  EXPECT_TRUE(src.IsPlaying());
  // The 0.1 s clip passes its end many times in 3 s, and the position must wrap round instead of
  // growing past the clip.
  EXPECT_LT(src.TimeSamples(), src.Clip()->Samples());
}

TEST(AudioTest, SeekBoundsAndSeekBeforePlay) {
  App app;
  auto& src = app.CreateObject("s").AddComponent<AudioSource>();
  EXPECT_FALSE(src.SetTimeSamples(0));  // no clip
  src.SetTime(1.0f);                    // no clip: nothing
  EXPECT_EQ(src.TimeSamples(), 0);

  src.SetClip(Constant(0.1f, 1.0));
  const int n = src.Clip()->Samples();
  // Valid frames run from 0 to n - 1. SetTimeSamples refuses a frame outside that range, whereas
  // SetTime below moves a time outside it to the nearest end.
  const struct {
    int frame;
    bool ok;
  } seeks[] = {{-1, false}, {0, true}, {n / 2, true}, {n - 1, true}, {n, false}, {n + 5, false}};
  for (auto s : seeks) {
    EXPECT_EQ(src.SetTimeSamples(s.frame), s.ok) << s.frame;
    if (s.ok) {
      EXPECT_EQ(src.TimeSamples(), s.frame);
    }
  }
  src.SetTime(100.0f);  // clamped to the last frame
  EXPECT_EQ(src.TimeSamples(), n - 1);
  src.SetTime(-3.0f);
  EXPECT_EQ(src.TimeSamples(), 0);

  // A seek made while stopped is where Play starts: half the clip is left.
  ASSERT_TRUE(src.SetTimeSamples(n / 2));
  src.Play();
  EXPECT_EQ(src.TimeSamples(), n / 2);
  auto stopped = TimeToStop(app, src, 3.0);
  ASSERT_TRUE(stopped.has_value());
  EXPECT_NEAR(*stopped, 0.5, kFrame + 1e-6);

  // Without a seek, Play starts from the start even after an earlier seek was used.
  src.Play();
  // The seek served one Play only: this one begins at frame 0, not at n / 2 again.
  EXPECT_EQ(src.TimeSamples(), 0);
}

TEST(AudioTest, StopClipChangeAndDisableStopAndRewind) {
  App app;
  auto& obj = app.CreateObject("s");
  auto& src = obj.AddComponent<AudioSource>();
  src.SetClip(Constant(0.1f, 1.0));
  src.Play();
  app.StepFor(0.3);
  EXPECT_GT(src.TimeSamples(), 0);
  src.Stop();
  EXPECT_FALSE(src.IsPlaying());
  EXPECT_EQ(src.TimeSamples(), 0);

  src.Play();
  app.StepFor(0.2);
  // Setting a clip stops the source even when the new clip sounds the same as the old one.
  src.SetClip(Constant(0.1f, 1.0));
  EXPECT_FALSE(src.IsPlaying());

  src.Play();
  obj.SetActive(false);
  EXPECT_FALSE(src.IsPlaying());
  src.Play();  // inactive: refused
  EXPECT_FALSE(src.IsPlaying());
  EXPECT_TRUE(app.GetLog().Contains("Can not play a disabled audio source"));

  // Play on enable when asked to.
  src.SetPlayOnAwake(true);
  // Play-on-awake was set long after the component woke, and still takes effect the next time the
  // object is enabled.
  obj.SetActive(true);
  EXPECT_TRUE(src.IsPlaying());
}

// Destroying an object outside a frame takes its source off the list at once, even one that is
// playing. The last step checks that a frame still runs after that.
TEST(AudioTest, SourcesRegisterWhileTheyExist) {
  App app;
  auto& a = app.CreateObject("a");
  a.AddComponent<AudioSource>();
  auto& b = app.CreateObject("b").AddComponent<AudioSource>();
  EXPECT_EQ(app.Audio().Sources().size(), 2u);
  b.SetClip(Constant(0.1f, 1.0));
  b.Play();
  EXPECT_EQ(app.Audio().PlayingCount(), 1);
  app.Destroy(a);
  EXPECT_EQ(app.Audio().Sources().size(), 1u);
  app.Destroy(b.GetObject());
  EXPECT_TRUE(app.Audio().Sources().empty());
  app.Step(kFrame);
}

TEST(AudioTest, MixingClampsAndAppliesVolumes) {
  App app;
  app.Audio().SetCapture(true);
  auto& s1 = app.CreateObject("a").AddComponent<AudioSource>();
  auto& s2 = app.CreateObject("b").AddComponent<AudioSource>();
  s1.SetClip(Constant(0.8f, 1.0));
  s2.SetClip(Constant(0.7f, 1.0, 48000, 2));
  s1.Play();
  s2.Play();
  app.Step(0.1);
  auto loud = app.Audio().TakeCaptured();
  // 0.1 s at 48000 frames a second is 4800 frames of two values each. The mono clip reaches both
  // sides, so each value is 0.8 + 0.7 = 1.5 before the clamp.
  ASSERT_EQ(loud.size(), 4800u * 2);
  for (float v : loud) ASSERT_FLOAT_EQ(v, 1.0f);  // 1.5 clamped

  s2.SetVolume(-4.0f);  // clamped to 0
  s1.SetVolume(0.5f);
  app.Audio().SetMasterVolume(0.5f);
  app.Step(0.05);
  auto quiet = app.Audio().TakeCaptured();
  // Only the new 0.05 s is here, so taking the capture also empties it.
  ASSERT_EQ(quiet.size(), 2400u * 2);
  // The second source is silent, leaving 0.8 * 0.5 * 0.5 = 0.2.
  for (float v : quiet) ASSERT_NEAR(v, 0.2f, 1e-6);

  s1.SetClip(Constant(-0.9f, 1.0));
  s2.SetClip(Constant(-0.9f, 1.0));
  s1.SetVolume(1);
  s2.SetVolume(1);
  app.Audio().SetMasterVolume(1);
  // Setting a clip stopped both sources, so they must be started again. Their sum, -1.8, is held
  // at -1.
  s1.Play();
  s2.Play();
  app.Step(0.02);
  for (float v : app.Audio().TakeCaptured()) ASSERT_FLOAT_EQ(v, -1.0f);
}

// A pause of the whole system is not a stop: the source still counts as playing, and its position
// holds through 2 s of frames, then moves on.
TEST(AudioTest, PausedSystemHoldsPositions) {
  App app;
  auto& src = app.CreateObject("s").AddComponent<AudioSource>();
  src.SetClip(Constant(0.1f, 1.0));
  src.Play();
  app.StepFor(0.2);
  const int at = src.TimeSamples();
  app.Audio().SetPaused(true);
  app.StepFor(2.0);
  EXPECT_TRUE(src.IsPlaying());
  EXPECT_EQ(src.TimeSamples(), at);
  app.Audio().SetPaused(false);
  app.StepFor(0.1);
  EXPECT_GT(src.TimeSamples(), at);
}

TEST(AudioTest, MissingDeviceFallsBackToNullDevice) {
  const char* old = std::getenv("SDL_AUDIODRIVER");
  // Copied, because setenv may make the pointer from getenv invalid.
  std::string saved = old ? old : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  {
    App app;
    engine::AudioSystem audio(false);
    EXPECT_TRUE(audio.IsNullDevice());
    EXPECT_EQ(app.GetLog().Count("using the null device"), 1u);
  }
  // A null pointer means the variable wasn't set, so it is removed again rather than left with a
  // value for later tests.
  if (old)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
}

// Counts sign changes between neighbours from `from` up to but not including `to`, which must not
// exceed the size. Zero counts as positive, so a wave that touches zero from above adds nothing.
int ZeroCrossings(const std::vector<float>& s, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from + 1; i < to; ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
  return n;
}

TEST(SynthTest, TonesAreDeterministicAndShaped) {
  App app;
  engine::ToneSpec tone;
  tone.name = "ding";
  tone.startFrequency = tone.endFrequency = 1000;
  tone.duration = 0.2f;
  tone.volume = 0.6f;
  tone.secondFrequency = 2000;
  tone.secondStart = 0.1f;
  auto a = engine::MakeTone(tone);
  auto b = engine::MakeTone(tone);
  EXPECT_EQ(a->Data(), b->Data());
  EXPECT_EQ(a->Samples(), 9600);
  EXPECT_EQ(a->Channels(), 1);
  EXPECT_FLOAT_EQ(a->Data()[0], 0.0f);  // attack starts silent
  float peak = 0;
  for (float v : a->Data()) peak = std::max(peak, std::abs(v));
  EXPECT_LE(peak, 0.6f + 1e-6f);
  EXPECT_GT(peak, 0.5f);
  // 1 kHz then 2 kHz: two crossings per period.
  EXPECT_NEAR(ZeroCrossings(a->Data(), 0, 4800), 200, 4);
  // The second tone starts at 0.1 s, which is sample 4800. Each half lasts 0.1 s: 1000 Hz gives
  // 100 periods and 200 crossings, 2000 Hz gives 400. The margin of 4 allows for the edges.
  EXPECT_NEAR(ZeroCrossings(a->Data(), 4800, 9600), 400, 4);

  // A sweep crosses more often at its end than at its start.
  tone.secondFrequency = 0;
  tone.startFrequency = 200;
  tone.endFrequency = 4000;
  auto sweep = engine::MakeTone(tone);
  // Both windows are 1000 samples long, so the counts compare directly.
  EXPECT_LT(ZeroCrossings(sweep->Data(), 0, 1000), ZeroCrossings(sweep->Data(), 8600, 9600));
}

TEST(SynthTest, WaveformsNoiseSeedsAndBadValues) {
  App app;
  engine::ToneSpec tone;
  tone.duration = 0.05f;
  tone.waveform = engine::Waveform::Noise;
  tone.startFrequency = tone.endFrequency = 8000;
  tone.name = "a";
  auto n1 = engine::MakeTone(tone);
  tone.name = "b";
  auto n2 = engine::MakeTone(tone);
  EXPECT_NE(n1->Data(), n2->Data());  // seeded by name
  EXPECT_EQ(n2->Data(), engine::MakeTone(tone)->Data());

  for (auto w : {engine::Waveform::Square, engine::Waveform::Triangle}) {
    tone.waveform = w;
    auto clip = engine::MakeTone(tone);
    for (float v : clip->Data()) ASSERT_LE(std::abs(v), tone.volume + 1e-6f);
  }

  // A negative duration gives an empty clip, not a failure.
  tone.duration = -1;
  EXPECT_EQ(engine::MakeTone(tone)->Samples(), 0);
  tone.duration = 0.1f;
  // Values out of range must not spoil the clip: it keeps its full length, 0.1 s or 4800 samples,
  // and each sample is finite and within -1 to 1 despite a volume of 7.
  tone.startFrequency = NAN;
  tone.endFrequency = 1e9f;
  tone.volume = 7;
  auto odd = engine::MakeTone(tone);
  EXPECT_EQ(odd->Samples(), 4800);
  for (float v : odd->Data()) ASSERT_TRUE(std::isfinite(v) && std::abs(v) <= 1.0f);
}

}  // namespace
