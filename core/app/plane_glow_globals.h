#pragma once

#include "engine/component.h"

namespace engine {
class Transform;
}

namespace game {

// Feeds the cut plane and its glow to every shader: "_CutPlane" as
// (normal, -normal·position), "_GlowWidth" and "_GlowIntensity".
class PlaneGlowGlobals : public engine::Component {
 public:
  engine::Transform* planeTransform = nullptr;
  float glowWidth = 0.15f;
  float glowIntensity = 1.0f;

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  int cutPlaneId_ = 0;
  int glowWidthId_ = 0;
  int glowIntensityId_ = 0;
};

}  // namespace game
