/*
 * Checks easing functions, animation curves, tweens and sequences by moving time in fixed steps
 * and comparing the animated values with numbers worked out by hand. The fixture owns an app and
 * two floats, x and y; tweens read and write them through lambdas, and Run advances the manager
 * directly. Tests about time scale or object lifetime step the whole app instead. Since a tween
 * reads its start value only when it starts, the order of creating, stepping and assigning x or y
 * matters throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/app.h"
#include "engine/tween.h"
#include "engine/tween_transform.h"

namespace {

using engine::AnimationCurve;
using engine::App;
using engine::Ease;
using engine::LoopType;
using engine::Sequence;
using engine::Tween;
using engine::TweenManager;

// Tolerance for interpolated floats. Where a value must be restored exactly, the tests use
// EXPECT_EQ instead.
constexpr float kEps = 1e-4f;

// ---- Eases ----

TEST(TweenEaseTest, ValuesAtFixedPoints) {
  struct Case {
    Ease ease;
    float t;
    float expected;
  };
  // Most values follow from short formulas: InOutQuad at 0.25 is 2 * 0.25^2 = 0.125, and OutBounce
  // at 0.2 is 7.5625 * 0.2^2 = 0.3025. In and Out forms mirror each other, so InBounce at 0.5 is 1
  // - 0.765625 = 0.234375. Back and elastic eases leave the range 0 to 1 and must not be clamped.
  const Case cases[] = {
      {Ease::Linear, 0.25f, 0.25f},         {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},         {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutQuad, 0.75f, 0.875f},     {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},       {Ease::InOutCubic, 0.25f, 0.0625f},
      {Ease::InOutCubic, 0.75f, 0.9375f},   {Ease::InSine, 0.5f, 0.2928932f},
      {Ease::OutSine, 0.5f, 0.7071068f},    {Ease::InOutSine, 0.25f, 0.1464466f},
      {Ease::InOutSine, 0.5f, 0.5f},        {Ease::InBack, 0.5f, -0.0876975f},
      {Ease::OutBack, 0.5f, 1.0876975f},    {Ease::InOutBack, 0.25f, -0.0996818f},
      {Ease::InOutBack, 0.75f, 1.0996818f}, {Ease::OutElastic, 0.5f, 1.015625f},
      {Ease::InElastic, 0.5f, -0.015625f},  {Ease::OutBounce, 0.2f, 0.3025f},
      {Ease::OutBounce, 0.5f, 0.765625f},   {Ease::InBounce, 0.5f, 0.234375f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(engine::EvaluateEase(c.ease, c.t), c.expected, kEps)
        << "ease " << static_cast<int>(c.ease) << " at " << c.t;

  // A larger overshoot goes further below zero.
  EXPECT_LT(engine::EvaluateEase(Ease::InBack, 0.5f, 3.0f, 0.3f),
            engine::EvaluateEase(Ease::InBack, 0.5f));
}

TEST(TweenEaseTest, EveryEaseStartsAtZeroAndEndsAtOne) {
  // Walks the enum by number, so it relies on the values running without gaps from 0 to
  // InOutBounce. An ease added after InOutBounce would not be covered.
  for (int e = 0; e <= static_cast<int>(Ease::InOutBounce); ++e) {
    EXPECT_NEAR(engine::EvaluateEase(static_cast<Ease>(e), 0), 0, kEps) << e;
    EXPECT_NEAR(engine::EvaluateEase(static_cast<Ease>(e), 1), 1, kEps) << e;
  }
}

TEST(TweenEaseTest, AnimationCurveIsHermiteAndHoldsItsEnds) {
  AnimationCurve smooth = AnimationCurve::EaseInOut(0, 0, 1, 1);
  EXPECT_NEAR(smooth.Evaluate(0.5f), 0.5f, kEps);
  // With s = 0.25 this is 3 * 0.0625 - 2 * 0.015625 = 0.15625.
  EXPECT_NEAR(smooth.Evaluate(0.25f), 0.15625f, kEps);  // flat tangents: 3s^2 - 2s^3
  // Outside its keys the curve holds the nearest end value and does not extrapolate.
  EXPECT_NEAR(smooth.Evaluate(-1), 0, kEps);
  EXPECT_NEAR(smooth.Evaluate(2), 1, kEps);
  EXPECT_NEAR(AnimationCurve::Linear(0, 0, 2, 4).Evaluate(0.5f), 1, kEps);

  // Keys added out of order are sorted; an infinite tangent makes a step.
  AnimationCurve steps;
  steps.AddKey({1, 5, 0, 0});
  // The last field is the tangent leaving the key. Being infinite, it holds the value 2 right up
  // to the next key, where the curve jumps to 5.
  steps.AddKey({0, 2, 0, std::numeric_limits<float>::infinity()});
  EXPECT_NEAR(steps.Evaluate(0.9f), 2, kEps);
  EXPECT_NEAR(steps.Evaluate(1), 5, kEps);
  // A curve without keys evaluates to 0.
  EXPECT_EQ(AnimationCurve().Evaluate(0.5f), 0);
}

// ---- Tweens on a manager stepped by hand ----

class TweenTest : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, so the app has to come before the
  // scope and the manager reference that depend on it.
  App app;
  App::Scope scope{app};
  TweenManager& tweens = app.Tweens();
  float x = 0;
  float y = 0;

  // The tween is registered with the manager at once, so callers may drop the returned handle.
  // Linear easing is set explicitly to make expected values plain fractions of the way.
  Tween ToX(float end, float duration) {
    return tweens.To<float>([this] { return x; }, [this](float v) { x = v; }, end, duration)
        .SetEase(Ease::Linear);
  }
  Tween ToY(float end, float duration) {
    return tweens.To<float>([this] { return y; }, [this](float v) { y = v; }, end, duration)
        .SetEase(Ease::Linear);
  }
  void Run(float seconds, float dt = 0.25f) {
    // Passes the same dt for both deltas and does not involve the app's own clock. The small
    // margin keeps accumulated rounding from adding an extra step, which matters for steps such as
    // 1/60. A length that is not a multiple of dt is rounded up to whole steps.
    for (float t = 0; t + 1e-4f < seconds; t += dt) tweens.Update(dt, dt);
  }
};

TEST_F(TweenTest, DelayThenStartValueReadWhenItStarts) {
  std::vector<std::string> events;
  Tween t = ToX(10, 1)
                .SetDelay(0.5f)
                .OnStart([&] { events.push_back("start@" + std::to_string(x)); })
                .OnComplete([&] { events.push_back("complete"); });
  Run(0.25f);
  EXPECT_EQ(x, 0);
  EXPECT_TRUE(events.empty());
  x = 2;  // changed during the delay: the tween starts from here
  Run(0.5f);
  // After 0.75 s in total, 0.25 s has run past the delay, so x is a quarter of the way from 2 to
  // 10.
  EXPECT_NEAR(x, 2 + 8 * 0.25f, kEps);
  Run(0.75f);
  EXPECT_NEAR(x, 10, kEps);
  // The start callback recorded 2, so it ran before the tween wrote its first value.
  EXPECT_EQ(events, (std::vector<std::string>{"start@2.000000", "complete"}));
  // Done tweens are killed.
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(tweens.ActiveCount(), 0);
  // Running on after the end shows that no callback fires a second time.
  Run(1);
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(TweenTest, FromAndRelativeChooseTheEnds) {
  struct Case {
    const char* name;
    bool relative;
    int from;  // 0: To, 1: From(), 2: From(4)
    float atStart;
    float atHalf;
    float atEnd;
  };
  // The target value is 2 and the tween's value is 6.
  const Case cases[] = {
      {"to", false, 0, 2, 4, 6},         {"relative", true, 0, 2, 5, 8},
      {"from", false, 1, 6, 4, 2},       {"from relative", true, 1, 8, 5, 2},
      {"from value", false, 2, 4, 5, 6}, {"from value relative", true, 2, 4, 7, 10},
  };
  // Traces for the target at 2 and the value 6: a relative From starts at 2 + 6 = 8 and returns to
  // 2, while From(4) with relative goes from 4 to 4 + 6 = 10. Each case runs to its end, so no
  // tween is left to disturb the next one.
  for (const Case& c : cases) {
    x = 2;
    // SetRelative comes before From because From writes the start value immediately, and that
    // value depends on the flag.
    Tween t = ToX(6, 1).SetRelative(c.relative);
    if (c.from == 1) t.From();
    if (c.from == 2) t.From(4);
    EXPECT_NEAR(x, c.atStart, kEps) << c.name;  // From jumps there at once
    Run(0.5f);
    EXPECT_NEAR(x, c.atHalf, kEps) << c.name;
    Run(0.5f);
    EXPECT_NEAR(x, c.atEnd, kEps) << c.name;
  }
}

TEST_F(TweenTest, LoopsRestartAndYoyo) {
  struct Case {
    int loops;
    LoopType type;
    std::vector<float> everyQuarter;  // x after each 0.25 s
  };
  // Yoyo runs every second loop backwards, so two loops end at 0 and three end at 10. With
  // Restart, x stays at 10 on the step that ends a loop and the jump back shows only on the next
  // step, as 2.5.
  const Case cases[] = {
      {2, LoopType::Restart, {2.5f, 5, 7.5f, 10, 2.5f, 5, 7.5f, 10}},
      {2, LoopType::Yoyo, {2.5f, 5, 7.5f, 10, 7.5f, 5, 2.5f, 0}},
      {3, LoopType::Yoyo, {2.5f, 5, 7.5f, 10, 7.5f, 5, 2.5f, 0, 2.5f, 5, 7.5f, 10}},
  };
  for (const Case& c : cases) {
    x = 0;
    int steps = 0;
    int completes = 0;
    Tween t = ToX(10, 1).SetLoops(c.loops, c.type).OnStepComplete([&] { ++steps; }).OnComplete([&] {
      ++completes;
    });
    for (size_t i = 0; i < c.everyQuarter.size(); ++i) {
      tweens.Update(0.25f, 0.25f);
      EXPECT_NEAR(x, c.everyQuarter[i], kEps) << c.loops << " loops, step " << i;
    }
    // The last loop counts as a step too, while completion is reported once for the whole tween.
    EXPECT_EQ(steps, c.loops);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(t.IsActive());
  }
}

TEST_F(TweenTest, InfiniteLoopsRunUntilCompletedAtTheEndOfTheLoop) {
  bool completed = false;
  Tween t = ToX(10, 1).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { completed = true; });
  // An endless tween has no total length and reports -1.
  EXPECT_EQ(t.Duration(), -1);
  // Twenty loops take 20 s, which leaves loop 21 a quarter of the way in at 2.5.
  Run(20.25f);
  EXPECT_NEAR(x, 2.5f, kEps);
  EXPECT_TRUE(t.IsPlaying());
  t.Complete();  // finishes loop 21, which runs forward
  EXPECT_NEAR(x, 10, kEps);
  EXPECT_TRUE(completed);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, IntQuaternionAndColourValues) {
  int counter = 0;
  tweens.To<int>([&] { return counter; }, [&](int v) { counter = v; }, 150000, 2)
      .SetEase(Ease::OutCubic);
  int halves = 0;
  tweens.To<int>([&] { return halves; }, [&](int v) { halves = v; }, 5, 1).SetEase(Ease::Linear);
  glm::quat q(1, 0, 0, 0);
  const glm::quat quarter = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  tweens.To<glm::quat>([&] { return q; }, [&](glm::quat v) { q = v; }, quarter, 1)
      .SetEase(Ease::Linear);
  glm::vec4 colour(1, 1, 1, 0);
  // No ease is set here, so only the end value is checked, which does not depend on the ease.
  tweens.To<glm::vec4>([&] { return colour; }, [&](glm::vec4 v) { colour = v; },
                       glm::vec4(0, 0.5f, 1, 1), 1);

  Run(0.5f);
  EXPECT_EQ(halves, 2);  // 2.5 rounds to even
  Run(0.5f);
  EXPECT_EQ(counter, 131250);  // 150000 * OutCubic(0.5)
  EXPECT_EQ(halves, 5);
  const glm::quat expected = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  // A dot product of 1 means the two unit quaternions are the same rotation.
  EXPECT_NEAR(glm::dot(q, expected), 1, kEps);
  EXPECT_NEAR(colour.y, 0.5f, kEps);
  EXPECT_NEAR(colour.w, 1, kEps);

  // Slerp halfway is half the angle.
  glm::quat h(1, 0, 0, 0);
  tweens.To<glm::quat>([&] { return h; }, [&](glm::quat v) { h = v; }, quarter, 1)
      .SetEase(Ease::Linear);
  Run(0.5f);
  EXPECT_NEAR(glm::degrees(glm::angle(h)), 45, 1e-2);
  Run(1.5f);
  EXPECT_EQ(counter, 150000);
}

TEST_F(TweenTest, KillByIdKeepsTheValueUnlessCompleting) {
  int completes = 0;
  int kills = 0;
  ToX(10, 1).SetId("game").OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
  ToY(10, 1).SetId("menu");
  Run(0.5f);
  EXPECT_TRUE(tweens.IsTweening("game"));
  // Kill returns how many tweens it ended, so repeating it gives 0.
  EXPECT_EQ(tweens.Kill("game"), 1);
  EXPECT_FALSE(tweens.IsTweening("game"));
  EXPECT_EQ(tweens.Kill("game"), 0);
  Run(1);
  EXPECT_NEAR(x, 5, kEps);  // stays where it was
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(kills, 1);
  EXPECT_NEAR(y, 10, kEps);  // the other id ran on

  x = 0;
  ToX(10, 1).SetId("game").OnComplete([&] { ++completes; });
  // This one is still in its delay when killed. Killing with completion finishes it as well, which
  // is why both callbacks are counted.
  ToX(10, 1).SetId("game").SetDelay(5).OnComplete([&] { ++completes; });
  Run(0.25f);
  EXPECT_EQ(tweens.Kill("game", true), 2);
  EXPECT_NEAR(x, 10, kEps);
  EXPECT_EQ(completes, 2);
  EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, KillTargetReachesIntoSequencesAndIgnoresNull) {
  int victim = 0;
  int other = 0;
  // The ints serve only as addresses to match against; their values play no part.
  ToX(10, 1).SetTarget(&victim);
  Tween child = ToY(10, 1).SetTarget(&victim);
  Sequence seq = tweens.NewSequence().Append(ToX(20, 1)).Join(child);
  ToX(10, 1).SetTarget(&other);
  Tween untargeted = ToX(10, 1);

  EXPECT_TRUE(tweens.IsTweening(&victim));
  // A null target matches nothing. Otherwise it would take every tween that was never given a
  // target.
  EXPECT_EQ(tweens.KillTarget(nullptr), 0);
  EXPECT_TRUE(untargeted.IsActive());
  Run(0.5f);
  const float yAtKill = y;
  // The two are the free tween on x and the child inside the sequence.
  EXPECT_EQ(tweens.KillTarget(&victim), 2);
  EXPECT_FALSE(tweens.IsTweening(&victim));
  EXPECT_TRUE(tweens.IsTweening(&other));
  Run(1);
  EXPECT_EQ(y, yAtKill);  // the sequence no longer drives it
  EXPECT_FALSE(child.IsActive());
  // Losing a child does not end the sequence; it plays its remaining tween to the end.
  EXPECT_FALSE(seq.IsActive());  // finished normally
}

TEST_F(TweenTest, CompletePauseAndPlay) {
  int completes = 0;
  Tween t = ToX(10, 1).SetDelay(1).OnComplete([&] { ++completes; });
  t.Complete();  // still in its delay: starts and ends at once
  EXPECT_NEAR(x, 10, kEps);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(t.IsActive());

  x = 0;
  Tween p = ToX(10, 1).SetId("p");
  Run(0.25f);
  p.Pause();
  EXPECT_FALSE(p.IsPlaying());
  // A paused tween still exists but is left out of the playing count.
  EXPECT_EQ(tweens.PlayingCount(), 0);
  Run(1);
  EXPECT_NEAR(x, 2.5f, kEps);
  EXPECT_EQ(tweens.Play("p"), 1);
  EXPECT_EQ(tweens.PlayingCount(), 1);
  // Play carries on from the paused position, so another 0.25 s brings x to 5.
  Run(0.25f);
  EXPECT_NEAR(x, 5, kEps);

  // An empty handle ignores everything.
  Tween none;
  // Setters on an empty handle do nothing and still return a handle, so a chain of calls goes
  // through.
  none.SetEase(Ease::InBack).Kill();
  EXPECT_FALSE(none.IsActive());
}

TEST_F(TweenTest, ScaledTweensStopAtTimeScaleZeroUnscaledOnesRun) {
  app.GetTime().timeScale = 0;
  float real = 0;
  ToX(10, 1);
  engine::Tweens()
      .To<float>([&] { return real; }, [&](float v) { real = v; }, 10, 1)
      .SetEase(Ease::Linear)
      .SetUpdate(true);
  // Scaled time stands still, but the tween with SetUpdate(true) follows real time and covers half
  // of its 1 s.
  app.StepFor(0.5, 0.25);
  EXPECT_EQ(x, 0);
  EXPECT_NEAR(real, 5, kEps);
  app.GetTime().timeScale = 2;
  // At scale 2, a quarter second of real time is half a second for the tween.
  app.StepFor(0.25, 0.25);
  EXPECT_NEAR(x, 5, kEps);
}

TEST_F(TweenTest, DestroyingAnObjectKillsTheTweensOfItsTransform) {
  engine::SceneObject& obj = app.CreateObject("mover");
  Tween move =
      engine::TweenLocalMove(obj.GetTransform(), glm::vec3(4, 0, 0), 1).SetEase(Ease::Linear);
  // The target is the transform itself, which links the tween to the object that owns it.
  EXPECT_EQ(move.Target(), &obj.GetTransform());
  app.StepFor(0.5, 0.25);
  EXPECT_NEAR(obj.GetTransform().localPosition.x, 2, kEps);
  app.Destroy(obj);
  // The tween has to be dead as soon as Destroy returns, before another step is taken.
  EXPECT_FALSE(move.IsActive());
  app.StepFor(1, 0.25);  // the setter would write into the freed transform
  EXPECT_EQ(tweens.ActiveCount(), 0);
}

// ---- Sequences ----

TEST_F(TweenTest, SequenceTimingWithJoinIntervalAndCallbacks) {
  std::vector<std::string> events;
  // The returned lambda outlives this call, so it copies the label and refers only to the events
  // and the fixture. It reads x when it fires, which records the position at that moment.
  auto mark = [&](const std::string& what) {
    return [&events, what, this] { events.push_back(what + "@" + std::to_string(x)); };
  };
  // On the timeline, x moves from 0 to 1 s with y joined for the first 0.5 s. The interval ends at
  // 1.5 s, where the callback fires and the second x move begins, lasting until 2.5 s. The
  // inserted y move waits out its delay and runs from 1.25 to 1.5 s, so it does not lengthen the
  // sequence.
  Sequence seq = tweens.NewSequence()
                     .Append(ToX(1, 1))
                     .Join(ToY(1, 0.5f))
                     .AppendInterval(0.5f)
                     .AppendCallback(mark("cb"))
                     .Append(ToX(2, 1).OnStart(mark("second")))
                     .Insert(0.25f, ToY(3, 0.25f).SetDelay(1.0f))
                     .SetId("seq")
                     .OnComplete(mark("done"));
  EXPECT_FLOAT_EQ(seq.Duration(), 2.5f);
  EXPECT_EQ(tweens.PlayingCount(), 1);  // only the sequence runs on its own

  Run(0.5f);
  EXPECT_NEAR(x, 0.5f, kEps);
  EXPECT_NEAR(y, 1, kEps);
  Run(0.75f);  // 1.25: the inserted tween (at 0.25 + its 1 s delay) starts from here
  EXPECT_NEAR(x, 1, kEps);
  EXPECT_NEAR(y, 1, kEps);
  EXPECT_TRUE(events.empty());
  Run(0.25f);  // 1.5: callback, then the second move starts from 1
  EXPECT_EQ(events, (std::vector<std::string>{"cb@1.000000", "second@1.000000"}));
  Run(0.5f);
  EXPECT_NEAR(x, 1.5f, kEps);
  EXPECT_NEAR(y, 3, kEps);
  Run(0.5f);
  EXPECT_NEAR(x, 2, kEps);
  EXPECT_EQ(events.back(), "done@2.000000");
  EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, SequenceLoopsPrependAndKill) {
  int callbacks = 0;
  Sequence seq = tweens.NewSequence()
                     .Append(ToX(10, 1))
                     .AppendCallback([&] { ++callbacks; })
                     .PrependInterval(0.5f)
                     .SetLoops(2, LoopType::Restart);
  // Prepending shifts what is already there, so one loop is 0.5 + 1 = 1.5 s and two are 3 s.
  EXPECT_FLOAT_EQ(seq.Duration(), 3);
  Run(0.5f);
  EXPECT_EQ(x, 0);
  Run(1);
  EXPECT_NEAR(x, 10, kEps);
  EXPECT_EQ(callbacks, 1);
  // At 2.25 s the second loop is 0.75 s in: the 0.5 s interval has passed and the tween is a
  // quarter done.
  Run(0.75f);  // second loop, rewound: x back at its start
  EXPECT_NEAR(x, 2.5f, kEps);
  Run(0.75f);
  EXPECT_EQ(callbacks, 2);
  EXPECT_FALSE(seq.IsActive());

  // Killing a sequence kills its tweens; a started sequence takes no more.
  x = 0;
  Tween child = ToX(10, 1);
  Sequence s2 = tweens.NewSequence().Append(child).SetId("s2");
  Run(0.25f);
  // The refusal is only logged; the sequence keeps its length and goes on running.
  s2.Append(ToY(5, 1));
  EXPECT_TRUE(app.GetLog().Contains("Sequence: insert refused"));
  EXPECT_NEAR(s2.Duration(), 1, kEps);
  // The sequence counts as one, and its child dies with it without being counted.
  EXPECT_EQ(tweens.Kill("s2"), 1);
  EXPECT_FALSE(child.IsActive());
  Run(1);
  EXPECT_NEAR(x, 2.5f, kEps);
}

TEST_F(TweenTest, SequenceRefusesTweensThatAreNotFresh) {
  Tween running = ToX(1, 1);
  Run(0.25f);
  Tween inOne = ToY(1, 1);
  Sequence a = tweens.NewSequence().Append(inOne);
  Sequence b = tweens.NewSequence();
  // Three refusals: the first tween has already started, the second belongs to another sequence,
  // and a sequence cannot contain itself.
  b.Append(running).Append(inOne).Append(b);
  EXPECT_EQ(b.Duration(), 0);
  EXPECT_EQ(app.GetLog().Count("Sequence: insert refused"), 3u);
  // A nested sequence is driven by its parent and takes no more tweens.
  Sequence outer = tweens.NewSequence().AppendInterval(1).Append(a);
  EXPECT_FLOAT_EQ(outer.Duration(), 2);
  a.Append(ToX(1, 1));
  EXPECT_TRUE(app.GetLog().Contains("inside another sequence"));
  // The parent's timeline is fixed around its children, so changing a child's delay or pausing it
  // is refused and logged. That is why y still reaches 0.5 at 1.5 s: the nested sequence begins at
  // 1 s.
  inOne.SetDelay(3).Pause();
  EXPECT_TRUE(app.GetLog().Contains("driven by its sequence"));
  Run(1.5f);
  EXPECT_NEAR(y, 0.5f, kEps);
}

// ---- Punch, shake, jump ----

TEST_F(TweenTest, PunchSwingsAndReturnsToTheStart) {
  for (float elasticity : {1.0f, 0.0f}) {
    x = 1;
    float high = 1;
    float low = 1;
    tweens.Punch<float>([this] { return x; }, [this](float v) { x = v; }, 0.5f, 1, 10, elasticity)
        .OnUpdate([&] {
          high = std::max(high, x);
          low = std::min(low, x);
        });
    // Steps of 1/60 s sample the swing finely enough to see its peaks; the default step of 0.25 s
    // could miss them.
    Run(0.75f, 1.0f / 60);
    EXPECT_GT(high, 1.4f);
    if (elasticity > 0)
      EXPECT_LT(low, 0.8f);
    else
      EXPECT_GE(low, 1 - kEps);  // never swings back past the start
    Run(0.5f, 1.0f / 60);
    // The end value is compared exactly, since a small leftover would add up over repeated
    // punches.
    EXPECT_EQ(x, 1);
  }
}

TEST_F(TweenTest, ShakeRepeatsForASeedAndReturnsToTheStart) {
  auto record = [&](uint64_t seed) {
    glm::vec2 p(3, 3);
    std::vector<glm::vec2> path;
    tweens.Shake<glm::vec2>([&] { return p; }, [&](glm::vec2 v) { p = v; }, 1, glm::vec2(2, 1), 10,
                            90, true, seed);
    // Thirty steps of 1/20 s make 1.5 s, longer than the 1 s shake. The tween must be over before
    // record returns, because its lambdas refer to the local p.
    for (int i = 0; i < 30; ++i) {
      tweens.Update(1.0f / 20, 1.0f / 20);
      path.push_back(p);
    }
    EXPECT_EQ(p, glm::vec2(3, 3));
    for (glm::vec2 q : path) {
      // The strength is given per axis, so x may stray by 2 and y by 1.
      EXPECT_LE(std::abs(q.x - 3), 2 + kEps);
      EXPECT_LE(std::abs(q.y - 3), 1 + kEps);
    }
    return path;
  };
  auto a = record(7);
  EXPECT_EQ(a, record(7));
  EXPECT_NE(a, record(8));
}

TEST_F(TweenTest, JumpHopsOverTheMove) {
  glm::vec3 p(0);
  tweens
      .Jump<glm::vec3>([&] { return p; }, [&](glm::vec3 v) { p = v; }, glm::vec3(4, 1, 0), 2, 2, 1)
      .SetEase(Ease::Linear);
  Run(0.25f);  // top of the first hop
  EXPECT_NEAR(p.x, 1, kEps);
  // A quarter of the rise to 1 is 0.25, and the full hop height of 2 comes on top of it.
  EXPECT_NEAR(p.y, 0.25f + 2, kEps);
  Run(0.25f);  // landed between hops
  EXPECT_NEAR(p.y, 0.5f, kEps);
  Run(0.5f);
  EXPECT_NEAR(glm::distance(p, glm::vec3(4, 1, 0)), 0, kEps);
}

// ---- Changing tweens from their own callbacks ----

TEST_F(TweenTest, CallbacksMayKillAndCreateTweensWhileUpdating) {
  std::vector<std::string> events;
  Tween later;
  Tween victim = ToY(10, 2).SetId("victim");
  // The callback kills the tween it belongs to and then goes on to create another, so the manager
  // must keep the running callback and its captures alive until it returns.
  ToX(1, 0.5f).OnComplete([&] {
    events.push_back("complete");
    EXPECT_EQ(tweens.Kill("victim"), 1);
    tweens.KillAll();  // includes the tween running this callback
    later = ToX(5, 0.25f).OnComplete([&] { events.push_back("later"); });
  });
  Run(0.5f);
  EXPECT_EQ(events, (std::vector<std::string>{"complete"}));
  EXPECT_FALSE(victim.IsActive());
  // The victim still took its second step before the kill, which gives 10 * 0.5 / 2 = 2.5.
  EXPECT_NEAR(y, 2.5f, kEps);
  EXPECT_NEAR(x, 1, kEps);  // the new tween starts with the next update
  Run(0.25f);
  EXPECT_NEAR(x, 5, kEps);
  EXPECT_EQ(events.back(), "later");

  // Killing itself from OnUpdate, with and without completing.
  int completes = 0;
  Tween self;
  // The handle is declared first and assigned here, because the callback needs to refer to it.
  // Completing from inside OnUpdate moves y to its end and reports completion once.
  self = ToY(0, 1).OnUpdate([&] { self.Kill(true); }).OnComplete([&] { ++completes; });
  Run(0.25f);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(self.IsActive());
  Tween quiet;
  quiet = ToY(10, 1).OnUpdate([&] { quiet.Kill(); }).OnComplete([&] { ++completes; });
  Run(0.5f);
  // The first update moved y to 2.5 before the callback killed the tween; the second step must not
  // move it further.
  EXPECT_NEAR(y, 2.5f, kEps);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, DelayedCallAndVirtualFloat) {
  std::vector<float> values;
  bool called = false;
  tweens.DelayedCall(0.5f, [&] { called = true; });
  tweens.Float(1, 3, 0.5f, [&](float v) { values.push_back(v); }).SetEase(Ease::Linear);
  Run(0.25f);
  EXPECT_FALSE(called);
  Run(0.25f);
  EXPECT_TRUE(called);
  // The setter receives one value per update and none for the start: 2 halfway and 3 at the end.
  EXPECT_EQ(values, (std::vector<float>{2, 3}));
}

TEST_F(TweenTest, CurveEaseSpansTheCurveKeys) {
  // A curve over 0..2 that rises to 1 at its end: the tween maps its time onto it.
  AnimationCurve curve = AnimationCurve::Linear(0, 0, 2, 1);
  ToX(10, 1).SetEase(curve);
  Run(0.25f);
  // A quarter of the tween falls on curve time 0.5, where the curve is at 0.25. Without the
  // mapping the curve would be read at 0.25 and x would be only 1.25.
  EXPECT_NEAR(x, 2.5f, kEps);
  // A plain function can serve as the ease: at half time it gives 0.5 * 0.5 = 0.25, a quarter of
  // the way.
  ToY(10, 1).SetEase([](float t) { return t * t; });
  Run(0.5f);
  EXPECT_NEAR(y, 2.5f, kEps);
}

}  // namespace
