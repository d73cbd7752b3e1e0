#pragma once

#include "engine/component.h"
#include "engine/tween.h"

namespace game {

// Each time its node is shown: pops in from `fromScale`, stays `holdSeconds`, fades its graphic
// out over `fadeSeconds` and hides the node again. Showing it anew restarts the whole run.
class UiPopAndFade : public engine::Component {
 public:
  float fromScale = 0.4f;
  float popSeconds = 0.3f;
  float holdSeconds = 0.9f;
  float fadeSeconds = 0.5f;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Sequence run_;
};

}  // namespace game
