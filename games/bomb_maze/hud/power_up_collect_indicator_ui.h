#pragma once

#include <array>
#include <memory>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/tween.h"
#include "games/bomb_maze/power_up_type.h"

namespace engine {
class Camera;
class SceneObject;
class Transform;
namespace ui {
class Image;
class Text;
}  // namespace ui
}  // namespace engine

namespace game::Vadiduriz {

// The colour each power-up's icon is drawn in.
glm::vec4 PowerUpColor(VadidurizPowerUpType type);

// A short label over a character when it picks up a power-up: the power-up's name and icon,
// popping in, and shrinking away 2 s later.
class PowerUpCollectIndicatorUI : public engine::Component {
 public:
  engine::SceneObject* parent = nullptr;
  engine::Transform* canvas1 = nullptr;
  engine::ui::Text* powerUpNameText = nullptr;
  engine::ui::Image* powerUpIconImage = nullptr;
  engine::Transform* followTarget = nullptr;
  glm::vec3 followOffset{0, 2, 0};
  engine::Camera* currentCamera = nullptr;

  // Builds a label under `owner` (a character).
  static PowerUpCollectIndicatorUI& Create(engine::SceneObject& owner);
  void ConfigPowerUpUI(engine::Camera* camera, engine::Transform* target, glm::vec3 offset,
                       glm::vec3 scale);
  void ShowPowerUpCollectIndicator(VadidurizPowerUpType type);

 protected:
  void LateUpdate() override;

 private:
  engine::Routine HideLater();
  engine::Tween scaleTween;
  engine::RoutineHandle hide_ = 0;
  glm::vec3 scale_{1};
};

}  // namespace game::Vadiduriz
