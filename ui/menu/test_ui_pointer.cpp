/*
 * Moves a round cursor to the followed finger, or to the mouse when there are no touches. Update
 * picks the source each frame, Show switches the cursor's object on or off, and MoveTo turns a
 * screen point into the canvas node's local position.
 */
#include "ui/menu/test_ui_pointer.h"

#include "engine/app.h"
#include "engine/input.h"
#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace game {

void TestUiPointer::Start() {
  Show(false);
}

void TestUiPointer::Show(bool visible) {
  if (cursor) cursor->GetObject().SetActive(visible);
}

void TestUiPointer::MoveTo(glm::vec2 screen) {
  if (!cursor || !canvasRect) return;
  glm::vec2 local;
  if (engine::ui::ScreenPointToLocalPointInRectangle(*canvasRect, screen, uiCamera, local))
    cursor->SetAnchoredPosition(local);
}

void TestUiPointer::Update() {
  const engine::Input& input = GetApp().GetInput();
  const std::vector<engine::Pointer> touches = input.Touches();
  if (!touches.empty()) {
    if (activeFingerId != -1) {
      const engine::Pointer* finger = nullptr;
      for (const engine::Pointer& t : touches)
        if (t.id == activeFingerId) finger = &t;
      // A finger that has ended or is missing from the list is dropped. Another one is picked up
      // only in a later frame, and only if it begins then.
      if (finger && finger->phase != engine::PointerPhase::Ended) {
        MoveTo(finger->position);
      } else {
        activeFingerId = -1;
        Show(false);
      }
    } else {
      for (const engine::Pointer& t : touches) {
        if (t.phase != engine::PointerPhase::Began) continue;
        activeFingerId = t.id;
        Show(true);
        MoveTo(t.position);
        break;
      }
    }
    // Any touch keeps the mouse branch from running, so the two cannot both move the cursor.
    return;
  }
  const bool shown = cursor && cursor->GetObject().ActiveSelf();
  const engine::Pointer* mouse = input.PointerById(engine::Input::kMouseLeft);
  const glm::vec2 at = mouse ? mouse->position : input.MousePosition();
  if (input.GetMouseButtonDown(0)) {
    Show(true);
    MoveTo(at);
  } else if (input.GetMouseButtonUp(0)) {
    // Holding the button moves only a cursor that was already visible when this frame's mouse
    // handling began.
    Show(false);
  } else if (input.GetMouseButton(0) && shown) {
    MoveTo(at);
  }
}

TestUiPointer& CreateTestUiPointer(engine::SceneObject& canvasRoot) {
  using namespace engine::ui;
  RectTransform& holder = AddNode(canvasRoot, "TestUiPointer");
  holder.FillParent();
  RectTransform& cursor = AddNode(holder.GetObject(), "Cursor");
  cursor.sizeDelta = {60, 60};
  Image& image = cursor.GetObject().AddComponent<Image>();
  image.color = {1, 0.85f, 0.2f, 0.8f};
  image.cornerRadius = 30;
  // The cursor lies under the pointer position, so it must not catch the touches meant for the UI.
  image.raycastTarget = false;
  // Sits on the holder, because hiding the cursor's own object would stop Update as well.
  auto& pointer = holder.GetObject().AddComponent<TestUiPointer>();
  pointer.cursor = &cursor;
  pointer.canvasRect = &holder;
  return pointer;
}

}  // namespace game
