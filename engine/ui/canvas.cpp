/*
 * Turns a canvas's render mode, camera and scaler into the numbers used for sizing, placing and
 * pointer handling. ScreenSize feeds ScaleFactor, and both feed CanvasSize and RootMatrix, so in
 * the screen modes the canvas size times the factor gives the screen in pixels again. Enabling a
 * canvas registers it with the app's UiSystem and disabling it takes it out.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/app.h"
#include "engine/render/camera.h"
#include "engine/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

bool Canvas::IsRootCanvas() const {
  for (const SceneObject* o = GetObject().Parent(); o; o = o->Parent())
    if (o->GetComponent<Canvas>()) return false;
  return true;
}

float Canvas::ScaleFactor() const {
  if (renderMode == RenderMode::WorldSpace) return 1;
  auto* scaler = GetObject().GetComponent<CanvasScaler>();
  if (!scaler || !scaler->IsEnabled()) return 1;
  float s = scaler->ComputeScaleFactor(ScreenSize());
  // CanvasSize divides by this factor, so a zero, negative, tiny, infinite or NaN result becomes 1
  // before it can spread.
  return std::isfinite(s) && s > 1e-4f ? s : 1;
}

glm::vec2 Canvas::ScreenSize() const {
  if (renderMode == RenderMode::ScreenSpaceCamera && Camera::IsLive(GetApp(), worldCamera))
    return worldCamera->PixelSize();
  const Screen& s = GetApp().GetScreen();
  return glm::max(glm::vec2(s.width, s.height), glm::vec2(1));
}

glm::vec2 Canvas::CanvasSize() const {
  if (renderMode == RenderMode::WorldSpace) {
    const RectTransform* rt = RectOf(GetObject());
    return rt ? rt->sizeDelta : glm::vec2(0);
  }
  return ScreenSize() / ScaleFactor();
}

glm::mat4 Canvas::RootMatrix() const {
  if (renderMode == RenderMode::WorldSpace) return GetObject().GetTransform().WorldMatrix();
  glm::vec2 screen = ScreenSize();
  glm::vec2 offset(0);
  if (renderMode == RenderMode::ScreenSpaceCamera && Camera::IsLive(GetApp(), worldCamera))
    offset = worldCamera->PixelOffset();
  float s = ScaleFactor();
  // Canvas space has its origin at the screen's centre. With a 1920x1080 screen, factor 2 and no
  // offset, the corner (480, 270) scales to (960, 540) and lands on pixel (1920, 1080).
  glm::mat4 m = glm::translate(glm::mat4(1), glm::vec3(offset + screen * 0.5f, 0));
  return glm::scale(m, glm::vec3(s, s, 1));
}

Camera* Canvas::EventCamera() const {
  if (renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
  if (Camera::IsLive(GetApp(), worldCamera)) return worldCamera;
  if (renderMode == RenderMode::WorldSpace) return Camera::Main(GetApp());
  return nullptr;
}

void Canvas::OnEnable() {
  UiSystem::Of(GetApp()).RegisterCanvas(this);
}

void Canvas::OnDisable() {
  UiSystem::Of(GetApp()).UnregisterCanvas(this);
}

float CanvasScaler::ComputeScaleFactor(glm::vec2 screen) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
  // The trailing 0 is the result, which operator== leaves out, so it doesn't prevent a match.
  Computed now{uiScaleMode, scaleFactor, referenceResolution, screen, matchWidthOrHeight, 0};
  if (last_ && *last_ == now) return last_->result;
  glm::vec2 ref = glm::max(referenceResolution, glm::vec2(1));
  screen = glm::max(screen, glm::vec2(1));
  float logW = std::log2(screen.x / ref.x);
  float logH = std::log2(screen.y / ref.y);
  float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  // Blending logarithms gives doubling and halving equal weight. For an 800x600 reference, a
  // 1600x600 screen and a match of 0.5, logW is 1 and logH is 0, giving 2^0.5, about 1.41.
  now.result = std::pow(2.0f, logW + (logH - logW) * m);
  last_ = now;
  return now.result;
}

Canvas& CreateCanvas(App& app, std::string name, RenderMode mode) {
  App::Scope scope(app);
  SceneObject& o = app.CreateObject(std::move(name));
  o.AddComponent<RectTransform>();
  Canvas& c = o.AddComponent<Canvas>();
  c.renderMode = mode;
  o.AddComponent<CanvasScaler>();
  return c;
}

}  // namespace engine::ui
