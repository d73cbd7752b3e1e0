/*
 * Shows a button's state by the height of its face: kRaisedY while it can be pressed, 0 while it
 * is held down or disabled. Pointer events and ChangeInteractableStatus both end in PlaceFace,
 * which moves the listed parts. CreateCustomButton builds the nodes and wires the component to
 * them.
 */
#include "ui/menu/ui_custom_button.h"

#include "engine/app.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace game {

void Ui_CustomButton::Start() {
  PlaceFace(Interactable() ? kRaisedY : 0);
}

bool Ui_CustomButton::Interactable() const {
  return button && button->Interactable();
}

// Each part keeps its own x; y is replaced and z becomes 0.
void Ui_CustomButton::PlaceFace(float y) {
  for (engine::ui::RectTransform* part : childs) {
    if (!part) continue;
    part->SetLocalPosition({part->LocalPosition().x, y, 0});
  }
}

void Ui_CustomButton::ChangeInteractableStatus(bool isInteractable) {
  if (button) button->SetInteractable(isInteractable);
  // Asks the button again instead of using the argument, so with no button the face stays down.
  PlaceFace(Interactable() ? kRaisedY : 0);
}

void Ui_CustomButton::OnPointerDown(engine::ui::PointerEventData&) {
  if (!Interactable()) return;
  PlaceFace(0);
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::MediumImpact);
}

void Ui_CustomButton::OnPointerUp(engine::ui::PointerEventData&) {
  // A button disabled while held keeps its face down, because the release is ignored.
  if (!Interactable()) return;
  PlaceFace(kRaisedY);
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
}

Ui_CustomButton& CreateCustomButton(engine::SceneObject& parent, const std::string& name,
                                    const std::string& label, glm::vec2 size, glm::vec4 color) {
  using namespace engine::ui;
  RectTransform& root = AddNode(parent, name);
  root.sizeDelta = size;
  Image& base = root.GetObject().AddComponent<Image>();
  // The base has 60% of the face's brightness: a channel of 0.5 becomes 0.3, and alpha is kept.
  base.color = {color.r * 0.6f, color.g * 0.6f, color.b * 0.6f, color.a};
  base.cornerRadius = 28;
  Button& button = root.GetObject().AddComponent<Button>();
  button.transition = Selectable::Transition::None;

  RectTransform& face = AddNode(root.GetObject(), "Face");
  face.FillParent();
  Image& faceImage = face.GetObject().AddComponent<Image>();
  faceImage.color = color;
  faceImage.cornerRadius = 28;

  RectTransform& labelNode = AddNode(face.GetObject(), "Label");
  labelNode.FillParent();
  Text& text = labelNode.GetObject().AddComponent<Text>();
  text.text = label;
  text.fontSize = 44;
  text.bold = true;
  text.alignment = TextAnchor::MiddleCenter;
  text.color = {1, 1, 1, 1};
  text.raycastTarget = false;

  auto& custom = root.GetObject().AddComponent<Ui_CustomButton>();
  custom.button = &button;
  // The label is a child of the face and moves with it, so it is not listed.
  custom.childs = {&face};
  return custom;
}

}  // namespace game
