#pragma once

#include <memory>

#include <glm/glm.hpp>

namespace engine::ui {

// Gives a component a token that expires with it, for callbacks that may
// outlive it (tweens).
class LifeToken {
 public:
  std::weak_ptr<int> Token() const { return token_; }

 private:
  std::shared_ptr<int> token_ = std::make_shared<int>(0);
};

// An axis-aligned rectangle: x, y is the minimum corner (y up).
struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  static Rect MinMax(glm::vec2 min, glm::vec2 max) {
    return {min.x, min.y, max.x - min.x, max.y - min.y};
  }
  glm::vec2 Min() const { return {x, y}; }
  glm::vec2 Max() const { return {x + width, y + height}; }
  glm::vec2 Size() const { return {width, height}; }
  glm::vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  float XMax() const { return x + width; }
  float YMax() const { return y + height; }
  bool Contains(glm::vec2 p) const {
    return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height;
  }
  bool operator==(const Rect&) const = default;
};

// Inner spacing of a layout group, in canvas units.
struct RectOffset {
  float left = 0;
  float right = 0;
  float top = 0;
  float bottom = 0;
  float Horizontal() const { return left + right; }
  float Vertical() const { return top + bottom; }
};

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// 0, 0.5 or 1 along x (axis 0) or y-down (axis 1) for an anchor.
inline float AlignmentOnAxis(TextAnchor a, int axis) {
  int i = static_cast<int>(a);
  return axis == 0 ? static_cast<float>(i % 3) * 0.5f : static_cast<float>(i / 3) * 0.5f;
}

}  // namespace engine::ui
