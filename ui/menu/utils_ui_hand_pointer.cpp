/*
 * Shows an image at the primary pointer while it is down and hides it on release.
 * CreateHandPointer builds the node and gives its image to the component, whose Update then acts
 * on the pointer's phase.
 */
#include "ui/menu/utils_ui_hand_pointer.h"

#include "engine/app.h"
#include "engine/input.h"
#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace game {

namespace {

// The mouse's left button, or else the first touch.
const engine::Pointer* Primary(const engine::Input& input) {
  if (const engine::Pointer* mouse = input.PointerById(engine::Input::kMouseLeft)) return mouse;
  for (const engine::Pointer& p : input.Pointers())
    if (p.id >= 0) return &p;
  return nullptr;
}

}  // namespace

void Utils_UiHandPointer::Update() {
  if (!img) return;
  const engine::Pointer* p = Primary(GetApp().GetInput());
  if (!p) return;
  switch (p->phase) {
    case engine::PointerPhase::Began:
      img->SetEnabled(true);
      // Places the marker in the same update that shows it, not at its last position.
      [[fallthrough]];
    case engine::PointerPhase::Moved:
    case engine::PointerPhase::Stationary:
      if (engine::ui::RectTransform* rect = img->GetRectTransform())
        rect->SetWorldPosition({p->position, rect->WorldPosition().z});
      break;
    case engine::PointerPhase::Ended:
      img->SetEnabled(false);
      break;
  }
}

Utils_UiHandPointer& CreateHandPointer(engine::SceneObject& parent) {
  using namespace engine::ui;
  RectTransform& node = AddNode(parent, "HandPointer");
  node.sizeDelta = {90, 90};
  Image& image = node.GetObject().AddComponent<Image>();
  image.color = {1, 1, 1, 0.55f};
  image.cornerRadius = 45;
  // The marker sits under the pointer, so as a raycast target it could take clicks meant for the
  // UI below.
  image.raycastTarget = false;
  // Disables the image alone; the component added next must keep updating to show it on a press.
  image.SetEnabled(false);
  auto& pointer = node.GetObject().AddComponent<Utils_UiHandPointer>();
  pointer.img = &image;
  return pointer;
}

}  // namespace game
