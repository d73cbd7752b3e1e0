#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class SceneObject;
class SpriteRenderer;
class Transform;
}  // namespace engine

namespace game::ZivuZazarave {

class PlayerController;

// A character's drop shadow on the ground below it (fading and shrinking with the height) and
// its flat shadow on the back wall.
class CharacterShadow : public engine::Component {
 public:
  // The character followed.
  engine::Transform* character = nullptr;
  engine::SceneObject* wallShadow = nullptr;
  engine::SceneObject* groundShadow = nullptr;
  engine::SpriteRenderer* groundShadowSprite = nullptr;
  uint32_t groundMask = 1;
  float rayStartHeight = 2;
  float rayLength = 6;
  float maxShadowDistance = 2;
  float maxShadowAlpha = 0.9f;
  glm::vec3 groundShadowRotationEuler{0};
  float groundYOffset = 0.02f;
  bool scaleWithDistance = true;
  float minShadowScale = 0.75f;
  float maxShadowScale = 1.05f;

  void SetShadowActive(bool active);
  bool IsShadowActive() const { return isActive_; }
  // Places the shadows for this frame (LateUpdate calls it).
  void Refresh();

 protected:
  void LateUpdate() override;

 private:
  bool isActive_ = false;
};

// Step and jump sounds called by the character's animation.
class CharStepSoundByAnim : public engine::Component {
 public:
  PlayerController* pc = nullptr;

  void PlayStepSound();
  void PlayJumpSound();
};

}  // namespace game::ZivuZazarave
