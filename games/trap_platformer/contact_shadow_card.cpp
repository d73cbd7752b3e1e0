/*
 * Lays a shadow quad on a wall, sized and turned to match the box this component sits on. The
 * first enabling with a wall set creates the quad as the wall's child, and each enabling places it
 * again. Nothing here follows movement, so a box or wall that moves while enabled needs another
 * UpdateCard call.
 */
#include "games/trap_platformer/contact_shadow_card.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/physics/collider.h"
#include "engine/render/mesh.h"
#include "engine/render/render_material.h"
#include "engine/render/renderers.h"
#include "engine/scene_object.h"
#include "engine/transform.h"

namespace game::ZivuZazarave {

namespace {

// Removes the part of v along n; n must have unit length.
glm::vec3 OnPlane(const glm::vec3& v, const glm::vec3& n) {
  return v - n * glm::dot(v, n);
}

}  // namespace

void ContactShadowCardWorld::OnEnable() {
  if (!quad_) CreateQuad();
  UpdateCard();
}

void ContactShadowCardWorld::CreateQuad() {
  if (!wall) return;
  engine::SceneObject& quad = wall->Owner().CreateChild("ContactShadowQuad");
  auto mesh = std::make_shared<engine::Mesh>();
  mesh->name = "Quad";
  // One unit wide and high, so the local scale set later is the quad's size before the wall's
  // scale.
  mesh->positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}};
  mesh->uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  mesh->indices = {0, 2, 1, 2, 3, 1};
  mesh->RecalculateNormals();
  auto& renderer = quad.AddComponent<engine::MeshRenderer>();
  renderer.sharedMesh = mesh;
  renderer.castShadows = false;
  renderer.receiveShadows = false;
  quad_ = &quad;
  renderer_ = &renderer;
}

void ContactShadowCardWorld::UpdateCard() {
  if (!renderer_ || !sharedShadowMaterial || !wall) return;
  // A private copy, so the values written below don't reach other users of the shared material. It
  // is made once and then reused.
  if (!block_) block_ = std::make_shared<engine::RenderMaterial>(*sharedShadowMaterial);
  renderer_->SetMaterial(block_);
  engine::Transform& self = GetTransform();
  glm::vec3 n = wall->Forward();
  if (glm::length(n) < 1e-6f) return;
  n = glm::normalize(n);
  glm::vec3 up = OnPlane(self.Up(), n);
  // When the box's up axis runs along the normal, nothing of it is left on the plane, so its right
  // axis gives the direction instead.
  if (glm::length(up) < 1e-4f) up = OnPlane(self.Right(), n);
  if (glm::length(up) < 1e-4f) up = wall->Up();
  up = glm::normalize(up);
  engine::Transform& q = quad_->GetTransform();
  q.SetRotation(glm::quatLookAtLH(n, up));
  const glm::vec3 p = self.Position();
  // Drops the box's position onto the wall's plane, then lifts it slightly along the normal so the
  // quad and the wall don't share a depth.
  q.SetPosition(p - n * glm::dot(p - wall->Position(), n) + n * surfaceOffset);

  glm::vec3 size(1);
  if (auto* box = GetObject().GetComponent<engine::BoxCollider>()) size = box->size;
  size *= self.LossyScale();
  const float alongRight = std::abs(glm::dot(n, glm::normalize(self.Right())));
  const float alongUp = std::abs(glm::dot(n, glm::normalize(self.Up())));
  const float alongForward = std::abs(glm::dot(n, glm::normalize(self.Forward())));
  glm::vec2 face(size.x, size.y);
  // The box axis closest to the normal is left out and the other two span the face. Size (1, 2, 3)
  // with its right axis along the normal gives (2, 3).
  if (alongRight >= alongUp && alongRight >= alongForward)
    face = {size.y, size.z};
  else if (alongUp >= alongForward)
    face = {size.x, size.z};
  // The margin lies on both sides: a 1 by 2 face with a fade of 0.12 needs 1.24 by 2.24.
  const glm::vec2 outer = face + glm::vec2(2 * fadeWorld);
  // Scale is local: divide out what the wall's own scale adds.
  const glm::vec3 ws = wall->LossyScale();
  q.localScale = {outer.x / (ws.x != 0 ? ws.x : 1), outer.y / (ws.y != 0 ? ws.y : 1), 1};
  block_->SetVector("_ShadowTint", shadowTint);
  block_->SetFloat("_Strength", strength);
  block_->SetVector("_OuterSize", {outer.x, outer.y, 0, 0});
  block_->SetVector("_InnerHalfWorld", {face.x / 2, face.y / 2, 0, 0});
  block_->SetFloat("_FadeWorld", fadeWorld);
  // Our renderer's stand-in for the shadow shader: the tint at the strength, blended.
  block_->color = {shadowTint.r, shadowTint.g, shadowTint.b, strength * 0.5f};
  block_->transparent = true;
}

}  // namespace game::ZivuZazarave
