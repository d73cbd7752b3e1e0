/*
 * Arranges tweens and callbacks on one timeline and plays them. Until the sequence starts, inserts
 * and intervals place items and grow the duration; Startup then sorts the items once. Render turns
 * each step of the sequence's time into Goto calls on the children it touches and fires the
 * callbacks it crosses, in either direction.
 */
#include <algorithm>
#include <string>

#include "engine/log.h"
#include "engine/tween_core.h"

namespace engine::detail {

// Startup sorts only once, and a parent stores this sequence's end when inserting it, so a later
// edit would leave either out of date.
bool SequenceCore::CanEdit(const char* what) const {
  if (started || killed) {
    LogWarning(std::string("Sequence: ") + what + " refused, the sequence already started");
    return false;
  }
  if (nested) {
    LogWarning(std::string("Sequence: ") + what +
               " refused, the sequence is inside another sequence");
    return false;
  }
  return true;
}

bool SequenceCore::Insert(double at, const std::shared_ptr<TweenCore>& tween) {
  if (!CanEdit("insert")) return false;
  if (!tween || tween.get() == this) {
    LogWarning("Sequence: insert refused, no tween given");
    return false;
  }
  if (tween->started || tween->killed || tween->nested) {
    LogWarning(
        "Sequence: insert refused, the tween already started, was killed or is in a sequence");
    return false;
  }
  // Written this way so that NaN also becomes 0.
  if (!(at >= 0)) at = 0;
  // The tween's delay becomes part of its place on the timeline.
  at += std::max(0.0, tween->delay);
  // Cleared so the delay is not counted twice: at 1 with delay 0.5 and a full length of 2 gives
  // 1.5 to 3.5.
  tween->delay = 0;
  tween->elapsed = 0;
  tween->paused = false;
  // Must precede FullDuration, which is infinite for endless loops.
  if (tween->loops <= 0) tween->loops = 1;
  if (!(tween->duration > 0)) tween->duration = 0;
  tween->nested = true;
  const double end = at + tween->FullDuration();
  items_.push_back({tween, nullptr, at, end});
  duration = std::max(duration, end);
  lastInsert_ = at;
  return true;
}

bool SequenceCore::InsertCallback(double at, std::function<void()> callback) {
  if (!CanEdit("callback")) return false;
  if (!(at >= 0)) at = 0;
  items_.push_back({nullptr, std::move(callback), at, at});
  duration = std::max(duration, at);
  return true;
}

bool SequenceCore::AppendInterval(double seconds) {
  if (!CanEdit("interval")) return false;
  if (seconds > 0) duration += seconds;
  return true;
}

bool SequenceCore::PrependInterval(double seconds) {
  if (!CanEdit("interval")) return false;
  if (!(seconds > 0)) return true;
  // Everything already placed moves together, which keeps the gaps between items.
  for (Item& item : items_) {
    item.at += seconds;
    item.end += seconds;
  }
  duration += seconds;
  lastInsert_ += seconds;
  return true;
}

void SequenceCore::ForEachChild(const std::function<void(TweenCore&)>& fn) {
  for (size_t i = 0; i < items_.size(); ++i)
    if (auto t = items_[i].tween) fn(*t);
}

void SequenceCore::Startup() {
  // Stable, so items at the same time play in insertion order.
  std::stable_sort(items_.begin(), items_.end(),
                   [](const Item& a, const Item& b) { return a.at < b.at; });
}

void SequenceCore::Render(double from, double to, bool jump) {
  if (ease != Ease::Linear || customEase) {
    auto map = [this](double x) {
      // The negative `from` of a first render stays negative, so callbacks at 0 still fire. The
      // clamp keeps overshooting eases on the timeline.
      if (x < 0 || duration <= 0) return x;
      return std::clamp(static_cast<double>(EaseAt(static_cast<float>(x / duration))) * duration,
                        0.0, duration);
    };
    from = map(from);
    to = map(to);
  }
  if (to >= from) {
    for (size_t i = 0; i < items_.size(); ++i) {
      Item item = items_[i];
      if (!item.tween) {
        // Excludes `from` and includes `to`, so a callback at 1 fires in the step 0 to 1 but not
        // in 1 to 2.
        if (!jump && item.at > from && item.at <= to && !Fire(item.callback)) return;
        continue;
      }
      if (item.tween->killed || to < item.at || from > item.end) continue;
      // May point past the child's end: a child at 1..3 gets 2.2 for a step from 2.9 to 3.2.
      item.tween->Goto(to - item.at);
      if (killed) return;
    }
  } else {
    // Backwards, later items are undone first.
    for (size_t i = items_.size(); i-- > 0;) {
      Item item = items_[i];
      if (!item.tween) {
        if (!jump && item.at >= to && item.at < from && !Fire(item.callback)) return;
        continue;
      }
      if (item.tween->killed || to > item.end || from < item.at) continue;
      item.tween->Goto(to - item.at);
      if (killed) return;
    }
  }
}

void SequenceCore::Killed() {
  for (size_t i = 0; i < items_.size(); ++i)
    if (auto t = items_[i].tween) t->Kill(false);
}

}  // namespace engine::detail
