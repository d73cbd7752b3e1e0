/*
 * Turns pointer strokes on the screen into paint on a mesh's texture, even while bones deform the
 * mesh. PaintPointerSource decides which pointers may draw, MeshPaintHitScreen casts their rays
 * and sends points and lines to the receivers under a root object, and MeshPaintBrush passes these
 * on to the target's surface. Positions travel between them in world space but describe the mesh
 * at rest, so the pose does not shift the paint. PaintableMesh::Build has to succeed first: until
 * then rays miss and brushes paint nothing.
 */
#include "engine/world/mesh_paint.h"

#include <algorithm>

#include <glm/gtx/quaternion.hpp>

#include "engine/app.h"
#include "engine/input.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/render_material.h"
#include "engine/render/renderers.h"
#include "engine/scene_object.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {

// The shortest turn from +z to the normal, so the spin around the normal is left to chance. A zero
// normal cannot be normalized and must not get here.
glm::quat FacingNormal(const glm::vec3& normal) {
  return glm::rotation(glm::vec3(0, 0, 1), glm::normalize(normal));
}

}  // namespace

// --- PaintableMesh

Transform& PaintableMesh::Space() const {
  // Both conversions below use this one transform, so a point taken to world space and back
  // returns to its spot as long as the transform stays still in between.
  return space ? *space : GetTransform();
}

// Building again replaces the surface, and earlier paint survives only if `base` carries it.
// Without a mesh, an existing surface is left as it was.
void PaintableMesh::Build(int width, int height, const Image* base) {
  if (!renderer || !renderer->sharedMesh) {
    LogWarning("PaintableMesh: no mesh to paint on " + GetObject().Name());
    return;
  }
  surface_ = std::make_unique<PaintSurface>(*renderer->sharedMesh, width, height, base);
  // A material of its own: each character shows its own paint.
  RenderMaterial* current = renderer->GetMaterial();
  material_ = current ? std::make_shared<RenderMaterial>(*current)
                      : RenderMaterial::Lit(glm::vec4(1), "Paint");
  material_->texture = surface_->GetTexture();
  // Tiling copied from the previous material would show the paint away from where it was laid.
  material_->textureScale = glm::vec2(1);
  material_->textureOffset = glm::vec2(0);
  renderer->SetMaterial(material_);
}

glm::vec3 PaintableMesh::WorldToSurface(const glm::vec3& world) const {
  return glm::vec3(glm::inverse(Space().WorldMatrix()) * glm::vec4(world, 1));
}

glm::vec3 PaintableMesh::SurfaceToWorld(const glm::vec3& local) const {
  return glm::vec3(Space().WorldMatrix() * glm::vec4(local, 1));
}

// Poses every vertex on the CPU for each call, so the cost grows with the vertex count. The hit is
// found on the mesh as posed now.
bool PaintableMesh::Raycast(const Ray& ray, float maxDistance, MeshRayHit& hit) const {
  if (!surface_ || !renderer || !renderer->sharedMesh) return false;
  const Mesh& mesh = *renderer->sharedMesh;
  std::vector<glm::vec3> world(mesh.positions.size());
  auto* skin = dynamic_cast<SkinnedMeshRenderer*>(renderer);
  // Skinning needs a bind pose for each bone and a bone index for each vertex; otherwise the mesh
  // is treated as rigid.
  if (skin && !skin->bones.empty() && skin->bindPoses.size() == skin->bones.size() &&
      mesh.boneIndices.size() == mesh.positions.size()) {
    std::vector<glm::mat4> palette(skin->bones.size());
    const glm::mat4 model = renderer->GetTransform().WorldMatrix();
    for (size_t b = 0; b < skin->bones.size(); ++b)
      palette[b] = skin->bones[b] ? skin->bones[b]->WorldMatrix() * skin->bindPoses[b] : model;
    for (size_t v = 0; v < world.size(); ++v) {
      // Indices beyond the palette use the last bone: with 4 bones, index 6 becomes 3. The palette
      // is not empty here, so the subtraction cannot wrap.
      const size_t b = std::min<size_t>(mesh.boneIndices[v], palette.size() - 1);
      world[v] = glm::vec3(palette[b] * glm::vec4(mesh.positions[v], 1));
    }
  } else {
    const glm::mat4 model = renderer->GetTransform().WorldMatrix();
    for (size_t v = 0; v < world.size(); ++v)
      world[v] = glm::vec3(model * glm::vec4(mesh.positions[v], 1));
  }
  return surface_->Raycast(ray, world, maxDistance, hit);
}

// --- MeshPaintBrush

void MeshPaintBrush::HandleHitPoint(bool preview, int, float, int, glm::vec3 position, glm::quat) {
  // Cleared before the early return, so a preview or a missing target reads as nothing painted
  // instead of repeating the previous result.
  lastPainted = 0;
  if (preview || !target || !target->Surface()) return;
  // Only the position is converted; the radius is passed on unchanged, in surface units.
  lastPainted =
      target->Surface()->PaintSphere(target->WorldToSurface(position), radius, ToPaintColor(color));
}

void MeshPaintBrush::HandleHitLine(bool preview, int, float, int, glm::vec3 position,
                                   glm::vec3 endPosition, glm::quat, bool) {
  lastPainted = 0;
  if (preview || !target || !target->Surface()) return;
  lastPainted = target->Surface()->PaintLine(target->WorldToSurface(position),
                                             target->WorldToSurface(endPosition), radius,
                                             ToPaintColor(color));
}

// --- MeshPaintHitScreen

bool MeshPaintHitScreen::HitAt(glm::vec2 screen, glm::vec3& world, glm::quat& rotation) const {
  if (!camera || !target || !Camera::IsLive(GetApp(), camera)) return false;
  MeshRayHit hit;
  if (!target->Raycast(camera->ScreenPointToRay(screen), maxDistance, hit)) return false;
  // The spot at rest, so a posed character is painted where its surface belongs.
  world = target->SurfaceToWorld(hit.restPoint);
  // The rotation follows the posed surface, although the position is the one at rest.
  rotation = FacingNormal(hit.worldNormal);
  return true;
}

// The stroke is recorded even when the press misses, so a drag that starts beside the mesh begins
// painting once PointerMove reaches it.
bool MeshPaintHitScreen::PointerDown(int pointerId, glm::vec2 screen) {
  Stroke& s = strokes_[pointerId];
  glm::vec3 p;
  glm::quat q;
  s.onMesh = HitAt(screen, p, q);
  if (!s.onMesh) return false;
  ++seed_;
  s.last = p;
  SendPoint(p, q);
  return true;
}

void MeshPaintHitScreen::PointerMove(int pointerId, glm::vec2 screen) {
  auto it = strokes_.find(pointerId);
  if (it == strokes_.end()) return;
  Stroke& s = it->second;
  glm::vec3 p;
  glm::quat q;
  if (!HitAt(screen, p, q)) {
    // Coming back onto the mesh then starts with a new point and seed, not a line drawn across the
    // gap.
    s.onMesh = false;
    return;
  }
  if (!s.onMesh) {
    s.onMesh = true;
    ++seed_;
    s.last = p;
    SendPoint(p, q);
    return;
  }
  // The last position stays put on a skipped move, so slow motion adds up: with a spacing of 0.1,
  // steps of 0.04 draw a line on the third, at 0.12.
  if (glm::length(p - s.last) < minSpacing) return;
  SendLine(s.last, p, q);
  s.last = p;
}

void MeshPaintHitScreen::PointerUp(int pointerId) {
  strokes_.erase(pointerId);
}

// Receivers are looked up on every send, so ones added in the middle of a stroke take part at
// once.
void MeshPaintHitScreen::SendPoint(const glm::vec3& p, const glm::quat& q) {
  SceneObject& root = receiversRoot ? *receiversRoot : GetObject();
  for (IPaintPointReceiver* r : root.GetComponentsInChildren<IPaintPointReceiver>(true))
    r->HandleHitPoint(false, 0, 1.0f, seed_, p, q);
}

void MeshPaintHitScreen::SendLine(const glm::vec3& a, const glm::vec3& b, const glm::quat& q) {
  SceneObject& root = receiversRoot ? *receiversRoot : GetObject();
  for (IPaintLineReceiver* r : root.GetComponentsInChildren<IPaintLineReceiver>(true))
    r->HandleHitLine(false, 0, 1.0f, seed_, a, b, q, false);
}

// --- PaintPointerSource

void PaintPointerSource::Update() {
  if (!hitScreen) return;
  const Input& in = GetApp().GetInput();
  ui::UiSystem& ui = ui::UiSystem::Of(GetApp());
  for (const Pointer& p : in.Pointers()) {
    const bool mine = kind == Kind::Touch ? p.id >= 0 : p.id == Input::kMouseLeft;
    if (!mine) continue;
    const bool held = std::find(held_.begin(), held_.end(), p.id) != held_.end();
    if (p.phase == PointerPhase::Began) {
      // The UI is checked only at the press. A stroke begun outside it continues across it, while
      // a press that began on it is never held and its moves are ignored.
      if (held || ui.IsPointerOverUi(p.id)) continue;
      held_.push_back(p.id);
      hitScreen->PointerDown(p.id, p.position);
    } else if (p.phase == PointerPhase::Ended) {
      if (!held) continue;
      std::erase(held_, p.id);
      hitScreen->PointerUp(p.id);
    } else if (held && p.phase == PointerPhase::Moved) {
      hitScreen->PointerMove(p.id, p.position);
    }
  }
  // Pointers that vanished without an end (focus lost).
  for (int id : std::vector(held_))
    if (!in.PointerById(id)) {
      // The loop walks a copy because this erase changes the list.
      std::erase(held_, id);
      hitScreen->PointerUp(id);
    }
}

// Ends open strokes, which would otherwise remain in the hit screen with no pointer left to close
// them.
void PaintPointerSource::OnDisable() {
  if (hitScreen)
    for (int id : held_) hitScreen->PointerUp(id);
  held_.clear();
}

}  // namespace engine
