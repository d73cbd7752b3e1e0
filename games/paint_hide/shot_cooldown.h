#pragma once

#include <cstdint>

namespace game::PaintAndSeek {

// The host's cooldown between one hunter's shots, in ticks. The shooter's device keeps the
// cooldown the player sees (its ring) and the host sees each shot one trip later, so a trip that
// shrinks between two shots brings the second one early by as much. A shot may therefore come
// early by the sender's round trip (the longest of the trips since the shots were last on time),
// but the next shot is due a whole cooldown after the one before was due: early shots never add
// up, and over any stretch a hunter fires no more often than once per cooldown, plus one.
class ShotCooldown {
 public:
  // A shot at `tick`; true when it may go. `cooldownTicks` above 0; `slackTicks` the sender's
  // round trip now, at least 0.
  bool TryFire(int32_t tick, int cooldownTicks, int slackTicks);

 private:
  bool fired_ = false;
  // The tick the next shot is due, and the slack earned since a shot was last on time.
  int32_t due_ = 0;
  int slack_ = 0;
};

}  // namespace game::PaintAndSeek
