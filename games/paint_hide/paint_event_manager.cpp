/*
 * Registers the event hub as its App's singleton while it lives, and drops a subscriber's handlers
 * from all its events at once.
 */
#include "games/paint_hide/paint_event_manager.h"

#include "engine/app.h"

namespace game::PaintAndSeek {

// Null when no App is current or no hub has awoken.
EventManager* EventManager::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<EventManager>() : nullptr;
}

void EventManager::Awake() {
  GetApp().SetSingleton<EventManager>(this);
}

void EventManager::OnDestroy() {
  // Clears the slot only if it still holds this hub, so a newer one stays registered.
  if (GetApp().Singleton<EventManager>() == this) GetApp().SetSingleton<EventManager>(nullptr);
}

void EventManager::RemoveAll(const void* owner) {
  // Every new event in the class needs a line here.
  OnConfigDoneAndPlayersSpawned.RemoveAll(owner);
  OnHidersDisappear.RemoveAll(owner);
  OnPlayerHiderDead.RemoveAll(owner);
  OnLocalPlayerClimbStateChanged.RemoveAll(owner);
  OnLocalPlayerChangedPose.RemoveAll(owner);
  OnPlayerJumped.RemoveAll(owner);
  OnLocalPlayerOpenPaintUI.RemoveAll(owner);
  OnNewColorSelected.RemoveAll(owner);
  OnPaintSizeChanged.RemoveAll(owner);
  SizeSliderPointerAction.RemoveAll(owner);
  ZoomSliderPointerAction.RemoveAll(owner);
  OnZoomSliderValueChangedFromSlider.RemoveAll(owner);
  OnZoomValueChanged.RemoveAll(owner);
}

}  // namespace game::PaintAndSeek
