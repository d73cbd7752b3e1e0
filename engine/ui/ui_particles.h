#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine::ui {

class Image;
class RectTransform;

// A burst of small round images from its node's centre: each flies out at a random angle and
// speed, falls with `gravity` and fades and shrinks over its life. The images are made once
// (`count` of them, under the node) and reused by every burst. Counts unscaled time.
class UiParticles : public Component {
 public:
  int count = 12;
  float speedMin = 120, speedMax = 320;  // canvas units per second
  float lifetime = 0.8f;
  float size = 18;
  float gravity = -420;  // canvas units per second squared (negative: down)
  glm::vec4 color{1};
  // Spread around straight up, in degrees (360: every direction).
  float spreadDegrees = 360;

  void Play();
  // Hides every particle at once.
  void Stop();
  bool IsPlaying() const { return alive_ > 0; }
  int AliveCount() const { return alive_; }
  const std::vector<Image*>& Images() const { return images_; }

 protected:
  void Update() override;

 private:
  struct Particle {
    glm::vec2 position{0};
    glm::vec2 velocity{0};
    float age = 0;
    bool alive = false;
  };
  void Build();

  std::vector<Image*> images_;
  std::vector<Particle> particles_;
  int alive_ = 0;
};

}  // namespace engine::ui
