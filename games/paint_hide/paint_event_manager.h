/*
 * Declares a hub through which parts of the paint game signal one another without holding pointers
 * to each other. A sender calls an Invoke method, which passes its argument unchanged to the
 * matching event; subscribers add handlers to the public events and drop them by owner.
 * Subscribers must call RemoveAll before they die, or their handlers stay behind.
 */
#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/event.h"

namespace game {
// Only pointers to it are passed here, so a declaration is enough.
class InGameUserDataContainer;
}

namespace game::PaintAndSeek {

// The paint game's own local signals between the round logic, the hiders, the cameras, the
// painter and the on-screen tools. One per level; nothing in it is networked.
class EventManager : public engine::Component {
 public:
  // Can return null, so callers test it before use.
  static EventManager* I();

  engine::Event<> OnConfigDoneAndPlayersSpawned;
  engine::Event<> OnHidersDisappear;
  // Carries a plain pointer, and null is passed on unchecked.
  engine::Event<InGameUserDataContainer*> OnPlayerHiderDead;
  engine::Event<bool> OnLocalPlayerClimbStateChanged;
  engine::Event<int> OnLocalPlayerChangedPose;
  engine::Event<> OnPlayerJumped;
  engine::Event<bool> OnLocalPlayerOpenPaintUI;
  engine::Event<glm::vec4> OnNewColorSelected;
  // The script command sends values limited to 0..1.
  engine::Event<float> OnPaintSizeChanged;
  engine::Event<bool> SizeSliderPointerAction;
  engine::Event<bool> ZoomSliderPointerAction;
  // A separate event from OnZoomValueChanged, so a handler can tell slider movement from other
  // zoom changes.
  engine::Event<float> OnZoomSliderValueChangedFromSlider;
  engine::Event<float> OnZoomValueChanged;

  void InvokeConfigDoneAndPlayersSpawned() { OnConfigDoneAndPlayersSpawned.Invoke(); }
  void InvokeOnHidersDisappear() { OnHidersDisappear.Invoke(); }
  void InvokeOnPlayerHiderDead(InGameUserDataContainer* record) {
    OnPlayerHiderDead.Invoke(record);
  }
  void InvokeOnLocalPlayerClimbStateChanged(bool climbing) {
    OnLocalPlayerClimbStateChanged.Invoke(climbing);
  }
  void InvokeOnLocalPlayerChangedPose(int pose) { OnLocalPlayerChangedPose.Invoke(pose); }
  void InvokeOnPlayerJumped() { OnPlayerJumped.Invoke(); }
  void InvokeOnLocalPlayerOpenPaintUI(bool open) { OnLocalPlayerOpenPaintUI.Invoke(open); }
  void InvokeNewColorSelected(glm::vec4 color) { OnNewColorSelected.Invoke(color); }
  void InvokePaintSizeChanged(float size) { OnPaintSizeChanged.Invoke(size); }
  void InvokeSizeSliderPointerAction(bool pressed) { SizeSliderPointerAction.Invoke(pressed); }
  void InvokeZoomSliderPointerAction(bool pressed) { ZoomSliderPointerAction.Invoke(pressed); }
  void InvokeZoomSliderValueChangedFromSlider(float v) {
    OnZoomSliderValueChangedFromSlider.Invoke(v);
  }
  void InvokeZoomValueChanged(float v) { OnZoomValueChanged.Invoke(v); }

  // Drops every handler `owner` added.
  void RemoveAll(const void* owner);

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace game::PaintAndSeek
