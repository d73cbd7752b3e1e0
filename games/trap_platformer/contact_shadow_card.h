#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class MeshRenderer;
class RenderMaterial;
class SceneObject;
class Transform;
}  // namespace engine

namespace game::ZivuZazarave {

// A soft contact shadow on a wall behind a box: a quad on the wall's plane as large as the box's
// face across the wall's normal plus a fade margin, with the shadow's values on its material.
class ContactShadowCardWorld : public engine::Component {
 public:
  std::shared_ptr<engine::RenderMaterial> sharedShadowMaterial;
  // Its forward axis is the wall's normal.
  engine::Transform* wall = nullptr;
  float fadeWorld = 0.12f;
  float surfaceOffset = 0.0015f;
  float strength = 0.85f;
  glm::vec4 shadowTint{0.25f, 0.25f, 0.25f, 1};

  engine::SceneObject* Quad() const { return quad_; }
  // Places the quad and writes its values (OnEnable runs it).
  void UpdateCard();

 protected:
  void OnEnable() override;

 private:
  void CreateQuad();
  engine::SceneObject* quad_ = nullptr;
  engine::MeshRenderer* renderer_ = nullptr;
  std::shared_ptr<engine::RenderMaterial> block_;
};

}  // namespace game::ZivuZazarave
