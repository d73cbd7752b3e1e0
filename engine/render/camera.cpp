/*
 * Converts points between world, viewport and screen space, and keeps a per-App list of enabled
 * cameras. World points pass through the view and projection matrices to viewport fractions, then
 * through the rect to pixels. The way back builds a ray from the inverse of the same matrices and
 * walks along it to the wanted depth. OnEnable and OnDisable maintain the list that AllCameras,
 * Main and IsLive read.
 */
#include "engine/render/camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/app.h"
#include "engine/scene_object.h"

namespace engine {

namespace {

struct CameraRegistry {
  std::vector<Camera*> cameras;  // registration order
};

CameraRegistry& Registry(App& app) {
  return app.State<CameraRegistry>();
}

}  // namespace

void Camera::OnEnable() {
  auto& list = Registry(GetApp()).cameras;
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Camera::OnDisable() {
  std::erase(Registry(GetApp()).cameras, this);
}

glm::vec2 Camera::PixelSize() const {
  glm::vec2 full;
  if (targetTexture) {
    full = glm::vec2(targetTexture->Width(), targetTexture->Height());
  } else {
    const Screen& s = GetApp().GetScreen();
    full = glm::vec2(s.width, s.height);
  }
  // At least one pixel each way, so an empty rect or zero-sized screen cannot make Aspect or the
  // screen conversions divide by zero.
  return glm::max(full * glm::vec2(rect.z, rect.w), glm::vec2(1));
}

glm::vec2 Camera::PixelOffset() const {
  glm::vec2 full;
  if (targetTexture) {
    full = glm::vec2(targetTexture->Width(), targetTexture->Height());
  } else {
    const Screen& s = GetApp().GetScreen();
    full = glm::vec2(s.width, s.height);
  }
  return full * glm::vec2(rect.x, rect.y);
}

float Camera::Aspect() const {
  glm::vec2 p = PixelSize();
  return p.x / p.y;
}

glm::mat4 Camera::ViewMatrix() const {
  const Transform& t = GetTransform();
  // The transform's scale is left out, so scaling the object does not stretch the view.
  glm::mat4 world = glm::translate(glm::mat4(1), t.Position()) * glm::mat4_cast(t.Rotation());
  return glm::inverse(world);
}

glm::mat4 Camera::ProjectionMatrix() const {
  // Equal planes would divide by zero in the projection; near 0 and far 0 become 0.0001 and
  // 0.0011.
  float n = std::max(nearClipPlane, 1e-4f);
  float f = std::max(farClipPlane, n + 1e-3f);
  float aspect = Aspect();
  // GL clip depth (-1..1), left-handed view space (+z forward).
  if (orthographic) {
    float h = orthographicSize;
    float w = h * aspect;
    return glm::orthoLH_NO(-w, w, -h, h, n, f);
  }
  return glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 0.01f, 179.0f)), aspect, n, f);
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
  glm::vec4 view = ViewMatrix() * glm::vec4(world, 1);
  glm::vec4 clip = ProjectionMatrix() * view;
  // In perspective, w is the depth in front of the camera and reaches 0 on the camera's own plane.
  // Behind the camera it is negative and mirrors x and y, so callers should check that the
  // returned z is positive.
  float w = std::abs(clip.w) < 1e-12f ? 1e-12f : clip.w;
  glm::vec3 ndc = glm::vec3(clip) / w;
  return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, view.z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  glm::vec3 v = WorldToViewportPoint(world);
  glm::vec2 size = PixelSize();
  glm::vec2 off = PixelOffset();
  return {off.x + v.x * size.x, off.y + v.y * size.y, v.z};
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewport) const {
  Ray r = ViewportPointToRay(glm::vec2(viewport));
  // Distance along the camera's forward axis, not along the ray.
  glm::vec3 fwd = GetTransform().Forward();
  // For a ray 60 degrees off the forward axis this is 0.5, so a depth of 10 needs 20 units along
  // the ray.
  float along = glm::dot(r.direction, fwd);
  if (orthographic || std::abs(along) < 1e-6f) {
    glm::vec3 eye = GetTransform().Position();
    // An orthographic ray starts on the near plane; moving its origin back to the camera's plane
    // makes z count from the camera.
    glm::vec3 onCameraPlane = r.origin - fwd * glm::dot(r.origin - eye, fwd);
    return onCameraPlane + fwd * viewport.z;
  }
  return r.GetPoint(viewport.z / along);
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
  glm::vec2 size = PixelSize();
  glm::vec2 off = PixelOffset();
  return ViewportToWorldPoint({(screen.x - off.x) / size.x, (screen.y - off.y) / size.y, screen.z});
}

Ray Camera::ViewportPointToRay(const glm::vec2& viewport) const {
  glm::mat4 inv = glm::inverse(ViewProjection());
  glm::vec2 ndc = viewport * 2.0f - 1.0f;
  // The same viewport point on the near (-1) and far (1) planes; the line between them gives the
  // direction for both projections.
  glm::vec4 a = inv * glm::vec4(ndc, -1, 1);
  glm::vec4 b = inv * glm::vec4(ndc, 1, 1);
  glm::vec3 pa = glm::vec3(a) / a.w;
  glm::vec3 pb = glm::vec3(b) / b.w;
  Ray r;
  r.direction = glm::normalize(pb - pa);
  r.origin = orthographic ? pa : GetTransform().Position();
  return r;
}

Ray Camera::ScreenPointToRay(const glm::vec2& screen) const {
  glm::vec2 size = PixelSize();
  glm::vec2 off = PixelOffset();
  return ViewportPointToRay((screen - off) / size);
}

std::vector<Camera*> Camera::AllCameras(App& app) {
  std::vector<Camera*> out;
  for (Camera* c : Registry(app).cameras)
    if (c->IsActiveAndEnabled()) out.push_back(c);
  // Cameras of equal depth keep their registration order.
  std::stable_sort(out.begin(), out.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return out;
}

Camera* Camera::Main(App& app) {
  Camera* first = nullptr;
  for (Camera* c : AllCameras(app)) {
    // The search follows drawing order, so the lowest-depth marked camera wins, even one with a
    // target texture.
    if (c->isMainCamera) return c;
    if (!first && !c->targetTexture) first = c;
  }
  return first;
}

// Compares the pointer without dereferencing it, so it may be asked about a camera that has been
// destroyed.
bool Camera::IsLive(App& app, const Camera* camera) {
  if (!camera) return false;
  auto& list = Registry(app).cameras;
  return std::find(list.begin(), list.end(), camera) != list.end();
}

}  // namespace engine
