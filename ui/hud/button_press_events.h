#pragma once

#include "engine/component.h"
#include "engine/event.h"
#include "engine/ui/events.h"

namespace game {

// Turns a button into a hold control: one press when a pointer goes down on it
// (or slides onto it while down), one release when that pointer lets go, leaves,
// vanishes, or the component is disabled. One pointer holds it at a time.
class ButtonPressEvents : public engine::Component,
                          public engine::ui::IPointerDownHandler,
                          public engine::ui::IPointerUpHandler,
                          public engine::ui::IPointerEnterHandler,
                          public engine::ui::IPointerExitHandler {
 public:
  static constexpr int NoPointer = -999;

  engine::Event<> onPointerDown;
  engine::Event<> onPointerUp;
  bool pressOnDragEnter = true;
  bool releaseOnExitWhileHeld = true;

  bool IsHeld() const { return _pointerId != NoPointer; }
  int HoldingPointer() const { return _pointerId; }
  // The mouse (negative id) while its primary button is held; a touch while it
  // exists and has not ended.
  bool IsPointerPressed(int pointerId) const;

  void OnPointerDown(engine::ui::PointerEventData& e) override;
  void OnPointerUp(engine::ui::PointerEventData& e) override;
  void OnPointerEnter(engine::ui::PointerEventData& e) override;
  void OnPointerExit(engine::ui::PointerEventData& e) override;

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  void Hold(int pointerId);
  void Release();

  int _pointerId = NoPointer;
};

}  // namespace game
