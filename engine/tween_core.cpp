/*
 * Plays one tween along its own timeline and settles when it completes or dies. Advance takes off
 * the delay and calls Goto, which wraps Walk; Walk starts the tween once, cuts the move into
 * Render calls at loop ends and fires the callbacks in order. A callback may kill or complete the
 * tween, so Walk checks `killed` as it goes, and completion asked for during a walk waits until
 * the outermost Goto ends.
 */
#include "engine/tween_core.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/log.h"

namespace engine::detail {

double TweenCore::FullDuration() const {
  if (loops < 0) return std::numeric_limits<double>::infinity();
  return duration * std::max(loops, 1);
}

float TweenCore::EaseAt(float t) const {
  if (customEase) return customEase(t);
  if (easeParam) return EvaluateEase(ease, t, *easeParam, easePeriod);
  return EvaluateEase(ease, t);
}

bool TweenCore::Fire(const std::function<void()>& fn) {
  if (killed) return false;
  if (fn) {
    // Runs a copy, because the callback may replace or clear the very function it was called from.
    // The result tells the caller whether the tween is still alive.
    auto copy = fn;
    copy();
  }
  return !killed;
}

void TweenCore::Advance(double dt) {
  if (killed || paused || completed) return;
  if (!(dt > 0)) dt = 0;
  elapsed += dt;
  if (elapsed < delay) return;
  // Time past the delay is kept: with a delay of 0.5 and 0.6 elapsed, the tween starts at 0.1.
  Goto(elapsed - delay);
}

void TweenCore::Goto(double target) {
  if (killed) return;
  ++busy_;
  Walk(target);
  --busy_;
  if (busy_ > 0) return;
  if (completeRequested_ && !killed) {
    // Both flags are cleared before CompleteNow, which enters Goto again and would otherwise find
    // the request still set.
    completeRequested_ = false;
    const bool thenKill = killAfterComplete_;
    killAfterComplete_ = false;
    CompleteNow();
    if (thenKill) Kill(false);
  }
  // Done tweens are killed; those in a sequence stay for its next loop.
  if (completed && !nested && !killed) Kill(false);
}

void TweenCore::Walk(double target) {
  if (!started) {
    started = true;
    Startup();
    if (!(duration > 0)) duration = 0;
    if (duration == 0 || loops == 0) loops = 1;
    if (!Fire(onStart)) return;
  }
  const double full = FullDuration();
  if (!(target > 0)) target = 0;
  target = std::min(target, full);
  if (rendered_ && target == position) return;

  const double d = duration;
  if (d <= 0) {
    Render(rendered_ ? 0 : -1, 0, false);
  } else {
    const bool yoyo = loopType == LoopType::Yoyo;
    // Loop index and time within it; a loop owns (start, end], so its end stays in it.
    auto loopOf = [&](double p, long long& index, double& local) {
      if (p <= 0) {
        index = 0;
        local = 0;
        return;
      }
      double k = std::max(0.0, std::ceil(p / d) - 1);
      if (loops > 0) k = std::min(k, static_cast<double>(loops - 1));
      index = static_cast<long long>(k);
      local = std::clamp(p - k * d, 0.0, d);
    };
    auto coord = [&](long long index, double local) {
      return yoyo && (index & 1) ? d - local : local;
    };
    long long oi = 0, ni = 0;
    double ol = 0, nl = 0;
    if (rendered_) loopOf(position, oi, ol);
    loopOf(target, ni, nl);

    if (!rendered_ || target >= position) {
      double from = rendered_ ? coord(oi, ol) : -1;
      // From loop 0 to loop 10, skip is 8, so only loops 8 and 9 are walked in full and fire
      // onStepComplete. Yoyo skips an even number to keep the direction.
      if (ni - oi > 3) {
        // A frame longer than several loops: skip the middle ones (keeping the direction).
        long long skip = ni - oi - 2;
        if (yoyo && (skip & 1)) --skip;
        oi += skip;
        const double to = coord(oi, 0);
        Render(from, to, true);
        if (killed) return;
        from = to;
      }
      while (oi < ni) {
        Render(from, coord(oi, d), false);
        if (killed || !Fire(onStepComplete)) return;
        ++oi;
        if (yoyo) {
          from = coord(oi, 0);
        } else {
          Render(d, 0, true);
          if (killed) return;
          from = 0;
        }
      }
      Render(from, coord(ni, nl), false);
    } else {
      double from = coord(oi, ol);
      while (oi > ni) {
        Render(from, coord(oi, 0), false);
        if (killed) return;
        --oi;
        if (yoyo) {
          from = coord(oi, d);
        } else {
          Render(0, d, true);
          if (killed) return;
          from = d;
        }
      }
      Render(from, coord(ni, nl), false);
    }
  }
  if (killed) return;
  rendered_ = true;
  position = target;
  if (!Fire(onUpdate)) return;
  if (target >= full) {
    if (!completed) {
      completed = true;
      if (!Fire(onStepComplete)) return;
      Fire(onComplete);
    }
  } else {
    completed = false;
  }
}

void TweenCore::CompleteNow() {
  if (killed || completed) return;
  if (busy_ > 0) {
    completeRequested_ = true;
    return;
  }
  if (loops >= 0) {
    Goto(FullDuration());
    return;
  }
  // Looping forever: finish the current loop.
  if (!started) Goto(0);
  // Startup may have found a zero duration, which turns endless looping into one loop that Goto(0)
  // already completed.
  if (killed || completed) return;
  // With a duration of 1, position 2.3 ends at 3, and position 0 at 1.
  const double end = duration <= 0   ? 0
                     : position <= 0 ? duration
                                     : std::ceil(position / duration) * duration;
  Goto(end);
  if (killed) return;
  // The full duration is infinite here, so Walk cannot set this itself.
  completed = true;
  if (!Fire(onComplete)) return;
  if (!nested) Kill(false);
}

void TweenCore::Kill(bool complete) {
  if (killed) return;
  if (complete && !nested) {
    if (busy_ > 0) {
      completeRequested_ = true;
      killAfterComplete_ = true;
      return;
    }
    CompleteNow();
    if (killed) return;
  }
  // Set before the callbacks, so a Kill from inside onKill returns at once.
  killed = true;
  Killed();
  if (onKill) {
    auto fn = onKill;
    fn();
  }
}

bool TweenCore::SetFrom(const std::optional<TweenValue>&) {
  LogWarning("Tween: From() only applies to value tweens");
  return false;
}

void CallTween::Render(double from, double to, bool jump) {
  if (jump || !callback_) return;
  // Fires only when a forward move crosses the end. With zero duration the first render goes from
  // -1 to 0 and fires; a later one from 0 to 0 does not.
  if (from < duration && to >= duration) {
    auto fn = callback_;
    fn();
  }
}

}  // namespace engine::detail
