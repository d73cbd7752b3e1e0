/*
 * Declares the meeting point between the drawing area, the tool buttons and the code that draws.
 * Listeners reach it through I() and subscribe to its events, while the HUD fills in the button
 * pointers after creating the component.
 */
#pragma once

#include "engine/component.h"
#include "engine/event.h"
#include "engine/ui/events.h"
#include "net/runner_callbacks.h"

namespace net {
class NetworkRunner;
}

namespace game::DrawIt {

namespace UI {
class ToolButton;
}

// The drawing game's input hub on the local phone: the presses and drags on the drawing area
// and the taps on the tool buttons (each with its sound and haptic), passed on as plain events.
class DrawItInputCollector : public engine::Component,
                             public engine::ui::IPointerDownHandler,
                             public engine::ui::IInitializePotentialDragHandler,
                             public engine::ui::IDragHandler,
                             public engine::ui::IPointerUpHandler,
                             public net::INetworkRunnerCallbacks {
 public:
  // Null when there is no current app, so callers have to check.
  static DrawItInputCollector* I();

  // Passes the handler's own event data by reference, so a listener should copy what it needs
  // later.
  engine::Event<engine::ui::PointerEventData&> OnPointerDownEvent;
  engine::Event<engine::ui::PointerEventData&> OnDragEvent;
  engine::Event<engine::ui::PointerEventData&> OnPointerUpEvent;
  engine::Event<> OnResetCanvas;
  engine::Event<> OnUndoCanvas;
  engine::Event<> OnRedoCanvas;
  engine::Event<bool> OnEraserToggled;

  // Change it through SetEraserSelected, which keeps the event and both buttons in step.
  bool isEraserSelected = false;
  // Not owned; the pen and eraser pointers may be null.
  UI::ToolButton* penToolButton = nullptr;
  UI::ToolButton* eraserToolButton = nullptr;
  UI::ToolButton* undoButton = nullptr;
  UI::ToolButton* redoButton = nullptr;

  void OnPointerDown(engine::ui::PointerEventData& e) override;
  void OnInitializePotentialDrag(engine::ui::PointerEventData& e) override;
  void OnDrag(engine::ui::PointerEventData& e) override;
  void OnPointerUp(engine::ui::PointerEventData& e) override;

  void OnClickPenButton();
  void OnClickEraserButton();
  void OnClickUndoCanvas();
  void OnClickRedo();
  void OnClickResetCanvas();
  void SetEraserSelected(bool selected);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  net::NetworkRunner* FindRunner() const;
  // Cached without ownership and compared with a fresh search before callbacks are removed.
  net::NetworkRunner* runner_ = nullptr;
  // Prevents a second AddCallbacks for the same runner.
  bool registered_ = false;
};

}  // namespace game::DrawIt
