#pragma once

// The checks every peer makes on a player's stroke commands before they touch a canvas: values
// that are not finite are dropped, coordinates are clamped to the board and sizes to the tools'
// range, one undo snapshot is taken per stroke, and a budget of pixel work per controller,
// refilled per simulation tick, bounds what one peer can make the others compute. The budget is
// judged by tick, so every peer drops the same commands.

#include <cstdint>
#include <optional>

#include <glm/glm.hpp>

#include "games/draw_it/pixel_raster.h"

namespace game::DrawIt {

inline constexpr int kMinBrushSize = 1;
inline constexpr int kMaxBrushSize = 40;

// Pixel work the budget grants per tick, and the most it saves up.
inline constexpr int64_t kStrokeBudgetPerTick = 32768;
inline constexpr int64_t kStrokeBudgetCap = 1 << 20;
// What a snapshot, undo, redo or clear counts as (a copy of a 256 x 256 board).
inline constexpr int64_t kHistoryCommandCost = 256 * 256;
// The least any command counts as.
inline constexpr int64_t kMinCommandCost = 256;

struct CheckedPoint {
  glm::vec2 uv;
  Color32 color;
  int size;
};

// None when a value is not finite; else the coordinate clamped to 0..1 and the size to 1..40.
std::optional<CheckedPoint> CheckPoint(glm::vec2 uv, glm::vec4 color, int size);

class StrokeGuard {
 public:
  // Whether a command of `cost` fits the budget at `tick`; takes it from the budget when it does.
  bool Spend(int32_t tick, int64_t cost);
  // Pixel work of a dot or a segment (pixels visited times the brush area) on a board of
  // `side` pixels.
  static int64_t SegmentCost(glm::vec2 uvA, glm::vec2 uvB, int size, int side = 256);

  // A snapshot is taken once per stroke: false while a stroke is open.
  bool BeginStroke();
  void EndStroke() { strokeOpen_ = false; }
  bool StrokeOpen() const { return strokeOpen_; }
  int64_t Budget() const { return budget_; }
  // Commands refused since the controller was made.
  int Dropped() const { return dropped_; }

 private:
  int64_t budget_ = kStrokeBudgetCap;
  std::optional<int32_t> lastTick_;
  bool strokeOpen_ = false;
  int dropped_ = 0;
};

}  // namespace game::DrawIt
