/*
 * Pops up a label with a power-up's name and colour beside a followed character, then shrinks it
 * away. Create builds the nodes, and ConfigPowerUpUI must supply the target and camera before the
 * label can follow and face anything. ShowPowerUpCollectIndicator starts the growth and a timer
 * routine, which later starts the shrinking. Both tweens share scaleTween and LateUpdate sets only
 * position and rotation, so scale and pose do not disturb each other.
 */
#include "games/bomb_maze/hud/power_up_collect_indicator_ui.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/tween_transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace game::Vadiduriz {

namespace {
constexpr const char* kGameTweenId = "game";
// World size of one canvas unit: the 260 by 60 canvas comes out about 0.57 by 0.13 units large.
constexpr float kUnitsPerPixel = 0.0022f;
}  // namespace

glm::vec4 PowerUpColor(VadidurizPowerUpType type) {
  switch (type) {
    case VadidurizPowerUpType::ExtraBomb:
      return {0.25f, 0.28f, 0.45f, 1};
    case VadidurizPowerUpType::BombPower:
      return {1.0f, 0.45f, 0.12f, 1};
    case VadidurizPowerUpType::Shield:
      return {0.24f, 0.59f, 1.0f, 1};
    case VadidurizPowerUpType::PushBomb:
      return {0.27f, 0.78f, 0.47f, 1};
    case VadidurizPowerUpType::RemoteExplode:
      return {0.86f, 0.16f, 0.2f, 1};
  }
  // Reached only by a value outside the listed types, which gets plain white.
  return glm::vec4(1);
}

PowerUpCollectIndicatorUI& PowerUpCollectIndicatorUI::Create(engine::SceneObject& owner) {
  engine::SceneObject& root = owner.CreateChild("PowerUpCollectIndicator");
  auto& ui = root.AddComponent<PowerUpCollectIndicatorUI>();
  engine::SceneObject& label = root.CreateChild("Label");
  // Only this child is switched and scaled. The component sits on the root above it, so hiding the
  // label does not deactivate the object that has to show it again.
  ui.parent = &label;
  engine::SceneObject& face = label.CreateChild("Canvas");
  face.GetTransform().localScale = glm::vec3(kUnitsPerPixel);
  auto& canvas = face.AddComponent<engine::ui::Canvas>();
  canvas.renderMode = engine::ui::RenderMode::WorldSpace;
  face.AddComponent<engine::ui::RectTransform>().sizeDelta = {260, 60};
  ui.canvas1 = &face.GetTransform();
  engine::ui::RectTransform& icon = engine::ui::AddNode(face, "Icon");
  icon.sizeDelta = {52, 52};
  icon.SetAnchoredPosition({-118, 0});
  auto& iconImage = icon.GetObject().AddComponent<engine::ui::Image>();
  iconImage.cornerRadius = 14;
  iconImage.raycastTarget = false;
  ui.powerUpIconImage = &iconImage;
  engine::ui::RectTransform& plate = engine::ui::AddNode(face, "Plate");
  plate.sizeDelta = {220, 52};
  plate.SetAnchoredPosition({24, 0});
  auto& back = plate.GetObject().AddComponent<engine::ui::Image>();
  back.color = {0.05f, 0.04f, 0.12f, 0.7f};
  back.cornerRadius = 26;
  back.raycastTarget = false;
  engine::ui::RectTransform& textNode = engine::ui::AddNode(plate.GetObject(), "Text");
  textNode.FillParent();
  auto& text = textNode.GetObject().AddComponent<engine::ui::Text>();
  text.fontSize = 30;
  text.bold = true;
  text.wrap = false;
  text.alignment = engine::ui::TextAnchor::MiddleCenter;
  text.raycastTarget = false;
  ui.powerUpNameText = &text;
  label.SetActive(false);
  return ui;
}

void PowerUpCollectIndicatorUI::ConfigPowerUpUI(engine::Camera* camera, engine::Transform* target,
                                                glm::vec3 offset, glm::vec3 scale) {
  currentCamera = camera;
  followTarget = target;
  followOffset = offset;
  // A scale of practically zero length (under 0.00001) is taken as 1; otherwise the label would
  // grow to nothing and never be seen.
  scale_ = glm::dot(scale, scale) < 1e-10f ? glm::vec3(1) : scale;
  // The wanted scale is kept for the grow tween, and the root stays at 1 so that it is not applied
  // twice.
  GetTransform().localScale = glm::vec3(1);
}

void PowerUpCollectIndicatorUI::ShowPowerUpCollectIndicator(VadidurizPowerUpType type) {
  // Checked before anything is touched, so an unknown type leaves a label already on show as it
  // is.
  if (!IsPowerUpType(static_cast<int>(type))) {
    engine::LogError("[Vadiduriz] No collect label for power-up type " +
                     std::to_string(static_cast<int>(type)));
    return;
  }
  if (powerUpNameText) powerUpNameText->text = PowerUpLabel(type);
  if (powerUpIconImage) powerUpIconImage->color = PowerUpColor(type);
  if (!parent) return;
  parent->SetActive(true);
  // The previous tween may still be growing or shrinking the label; left running, it would write
  // the same localScale as the new one.
  scaleTween.Kill();
  engine::Transform& t = parent->GetTransform();
  t.localScale = glm::vec3(0);
  scaleTween =
      engine::TweenLocalScale(t, scale_, 0.5f).SetEase(engine::Ease::OutBack).SetId(kGameTweenId);
  // Restarts the countdown. Without this, a pick-up 1.5 seconds after another would see its label
  // shrink after half a second, when the first timer ran out.
  if (hide_) StopRoutine(hide_);
  hide_ = StartRoutine(HideLater());
}

// The two seconds count from the start of the growth, which takes 0.5 of them, so the label stands
// for about 1.5 seconds and is gone at about 2.3. It ends at scale zero but still active, and the
// next show starts from zero as well.
engine::Routine PowerUpCollectIndicatorUI::HideLater() {
  co_await engine::WaitSeconds(2);
  if (!parent) co_return;
  scaleTween.Kill();
  scaleTween = engine::TweenLocalScale(parent->GetTransform(), 0.0f, 0.3f)
                   .SetEase(engine::Ease::InBack)
                   .SetId(kGameTweenId);
}

void PowerUpCollectIndicatorUI::LateUpdate() {
  if (!followTarget || !parent) return;
  // The label keeps its own pose, not the character's turn.
  parent->GetTransform().SetPosition(followTarget->Position() + followOffset);
  // The camera is checked for being live before it is used; without one the label still follows
  // its target but keeps its last rotation.
  if (canvas1 && currentCamera && engine::Camera::IsLive(GetApp(), currentCamera)) {
    // Face the camera: the canvas's back (+z) points away from it.
    const glm::vec3 forward = currentCamera->GetTransform().Forward();
    // Uses the camera's own direction, not the line from camera to label, so the label stays
    // parallel to the screen even near its edges.
    canvas1->SetRotation(glm::quatLookAtLH(forward, currentCamera->GetTransform().Up()));
  }
}

}  // namespace game::Vadiduriz
