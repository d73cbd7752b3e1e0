#pragma once

#include "engine/ui/graphic.h"

namespace game {

// A flat five-pointed star filling its node, point up.
class StarShape : public engine::ui::Graphic {
 public:
  // Inner corners' distance from the centre, as a fraction of the points' distance.
  float innerRatio = 0.45f;

  void BuildMesh(engine::ui::UiMesh& mesh, const engine::ui::Rect& rect) const override;
};

}  // namespace game
