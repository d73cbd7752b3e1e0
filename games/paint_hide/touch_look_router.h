#pragma once

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include <glm/glm.hpp>

#include "engine/input.h"

namespace game::PaintAndSeek {

// One finger as the look routing sees it (the mouse counts as one more finger).
struct LookTouch {
  int fingerId = 0;
  engine::PointerPhase phase = engine::PointerPhase::Began;
  glm::vec2 position{0};
  glm::vec2 delta{0};
};

// Which fingers turn the hider's camera. A finger that begins on the UI never does; in paint
// mode the middle quarter of the screen belongs to the strokes, so a finger that begins there
// never turns it until lifted, and other fingers turn it only inside the look zone. Of the
// fingers that may, only the first moving one turns the camera in a frame.
class TouchLookRouter {
 public:
  struct Context {
    bool paintMode = false;
    float screenWidth = 1080;
    std::function<bool(int fingerId)> overUi;
    std::function<bool(glm::vec2 position)> inLookZone;
  };

  // The frame's look movement in pixels, when a finger turns the camera.
  std::optional<glm::vec2> Process(const std::vector<LookTouch>& touches, const Context& context);
  bool IsRotating() const { return rotating_; }
  const std::set<int>& RotatingFingers() const { return rotatingCamera_; }

  // x within the central quarter of the width, bounds included.
  static bool InCenterSlice(glm::vec2 position, float screenWidth);

 private:
  std::set<int> startedOnUi_;
  std::set<int> startedInBlockedSlice_;
  std::set<int> rotatingCamera_;
  bool rotating_ = false;
};

}  // namespace game::PaintAndSeek
