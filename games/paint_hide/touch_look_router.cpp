/*
 * Decides from a frame's touches whether a finger turns the camera and by how much. Began marks
 * where a finger started, Moved reads those marks to yield the look delta, and Ended removes them.
 * The marks outlive the call, so later moves of a finger depend on its Began having been
 * processed.
 */
#include "games/paint_hide/touch_look_router.h"

namespace game::PaintAndSeek {

bool TouchLookRouter::InCenterSlice(glm::vec2 p, float w) {
  // A width of 1080 gives a slice 270 wide, from 405 to 675.
  const float from = (w - w / 4) / 2;
  return p.x >= from && p.x <= from + w / 4;
}

std::optional<glm::vec2> TouchLookRouter::Process(const std::vector<LookTouch>& touches,
                                                  const Context& c) {
  if (touches.empty()) {
    rotating_ = false;
    return std::nullopt;
  }
  auto over = [&](int id) { return c.overUi && c.overUi(id); };
  auto inZone = [&](glm::vec2 p) { return !c.inLookZone || c.inLookZone(p); };
  std::optional<glm::vec2> look;
  for (const LookTouch& t : touches) {
    const int id = t.fingerId;
    switch (t.phase) {
      case engine::PointerPhase::Began: {
        const bool onUi = over(id);
        if (c.paintMode) {
          const bool slice = InCenterSlice(t.position, c.screenWidth);
          if (onUi) {
            startedOnUi_.insert(id);
            if (!slice) break;
          }
          if (slice)
            startedInBlockedSlice_.insert(id);
          else if (inZone(t.position))
            rotatingCamera_.insert(id);
        } else if (onUi) {
          startedOnUi_.insert(id);
        } else {
          rotatingCamera_.insert(id);
        }
        break;
      }
      case engine::PointerPhase::Ended:
        startedOnUi_.erase(id);
        startedInBlockedSlice_.erase(id);
        rotatingCamera_.erase(id);
        break;
      case engine::PointerPhase::Moved:
        // In paint mode a finger that moves out of the look zone stops rotating, and resumes once
        // it moves back in.
        if (!startedOnUi_.count(id) && !startedInBlockedSlice_.count(id) &&
            (!c.paintMode || inZone(t.position))) {
          rotatingCamera_.insert(id);
          // The first eligible finger in list order supplies the delta; later ones still count as
          // rotating.
          if (!look) look = t.delta;
        } else {
          rotatingCamera_.erase(id);
        }
        break;
      case engine::PointerPhase::Stationary:
        break;
    }
  }
  rotating_ = !rotatingCamera_.empty();
  return look;
}

}  // namespace game::PaintAndSeek
