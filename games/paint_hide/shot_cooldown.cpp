#include "games/paint_hide/shot_cooldown.h"

#include <algorithm>

namespace game::PaintAndSeek {

bool ShotCooldown::TryFire(int32_t tick, int cooldownTicks, int slackTicks) {
  cooldownTicks = std::max(cooldownTicks, 1);
  slackTicks = std::max(slackTicks, 0);
  if (!fired_ || tick >= due_) {
    // The first shot, or one on time: the next is due a cooldown from now.
    fired_ = true;
    due_ = tick + cooldownTicks;
    slack_ = slackTicks;
    return true;
  }
  const int slack = std::max(slack_, slackTicks);
  if (tick < due_ - slack) return false;
  // Early within the trip: the next shot is due a cooldown after this one was due.
  due_ += cooldownTicks;
  slack_ = slack;
  return true;
}

}  // namespace game::PaintAndSeek
