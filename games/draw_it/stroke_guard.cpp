/*
 * Validates stroke input, prices its pixel work and meters that price against a budget that grows
 * with the ticks.
 */
#include "games/draw_it/stroke_guard.h"

#include <algorithm>
#include <cmath>

namespace game::DrawIt {

std::optional<CheckedPoint> CheckPoint(glm::vec2 uv, glm::vec4 color, int size) {
  // Comes before the clamps, which do not reliably remove a NaN.
  if (!std::isfinite(uv.x) || !std::isfinite(uv.y)) return std::nullopt;
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(color[i])) return std::nullopt;
  CheckedPoint p;
  p.uv = glm::clamp(uv, glm::vec2(0.0f), glm::vec2(1.0f));
  p.color = ColorFromFloats(color.r, color.g, color.b, color.a);
  p.size = std::clamp(size, kMinBrushSize, kMaxBrushSize);
  return p;
}

bool StrokeGuard::Spend(int32_t tick, int64_t cost) {
  // An emptied budget is full again after 32 ticks (32 x 32768 = 1048576). A repeated or earlier
  // tick adds nothing, and a refused command still keeps the refill.
  if (lastTick_ && tick > *lastTick_) {
    int64_t ticks = static_cast<int64_t>(tick) - *lastTick_;
    budget_ = std::min(kStrokeBudgetCap,
                       budget_ + std::min<int64_t>(ticks, kStrokeBudgetCap) * kStrokeBudgetPerTick);
  }
  if (!lastTick_ || tick > *lastTick_) lastTick_ = tick;
  cost = std::max(cost, kMinCommandCost);
  if (cost > budget_) {
    ++dropped_;
    return false;
  }
  budget_ -= cost;
  return true;
}

int64_t StrokeGuard::SegmentCost(glm::vec2 uvA, glm::vec2 uvB, int size, int side) {
  auto toPixel = [side](glm::vec2 uv) {
    float s = static_cast<float>(side - 1);
    return glm::ivec2(static_cast<int>(std::lround(std::clamp(uv.x, 0.0f, 1.0f) * s)),
                      static_cast<int>(std::lround(std::clamp(uv.y, 0.0f, 1.0f) * s)));
  };
  int64_t steps = PixelRaster::LineSteps(toPixel(uvA), toPixel(uvB));
  // Size 10 over 50 steps costs 50 x 100 = 5000; size 0 counts as an area of 1.
  int64_t area = static_cast<int64_t>(size) * size;
  return steps * std::max<int64_t>(area, 1);
}

bool StrokeGuard::BeginStroke() {
  if (strokeOpen_) return false;
  strokeOpen_ = true;
  return true;
}

}  // namespace game::DrawIt
