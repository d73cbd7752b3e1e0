#pragma once

#include "engine/component.h"
#include "engine/event.h"
#include "engine/ui/events.h"

namespace engine::ui {

// Pointer events of a node as multicast events, for screens built from
// functions. It claims press, release, click, enter and exit (not drags, so
// a scroll view above still scrolls).
class PointerEvents : public Component,
                      public IPointerDownHandler,
                      public IPointerUpHandler,
                      public IPointerClickHandler,
                      public IPointerEnterHandler,
                      public IPointerExitHandler {
 public:
  Event<PointerEventData&> onDown;
  Event<PointerEventData&> onUp;
  Event<PointerEventData&> onClick;
  Event<PointerEventData&> onEnter;
  Event<PointerEventData&> onExit;

  void OnPointerDown(PointerEventData& e) override { onDown.Invoke(e); }
  void OnPointerUp(PointerEventData& e) override { onUp.Invoke(e); }
  void OnPointerClick(PointerEventData& e) override { onClick.Invoke(e); }
  void OnPointerEnter(PointerEventData& e) override { onEnter.Invoke(e); }
  void OnPointerExit(PointerEventData& e) override { onExit.Invoke(e); }
};

// Drag events of a node as multicast events.
class DragEvents : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
 public:
  // Off: the drag starts with the first movement.
  bool useDragThreshold = true;
  Event<PointerEventData&> onBeginDrag;
  Event<PointerEventData&> onDrag;
  Event<PointerEventData&> onEndDrag;

  void OnInitializePotentialDrag(PointerEventData& e) override {
    e.useDragThreshold = useDragThreshold;
  }
  void OnBeginDrag(PointerEventData& e) override { onBeginDrag.Invoke(e); }
  void OnDrag(PointerEventData& e) override { onDrag.Invoke(e); }
  void OnEndDrag(PointerEventData& e) override { onEndDrag.Invoke(e); }
};

}  // namespace engine::ui
