/*
 * Registers the hub as the App's singleton on Awake and looks it up on each call.
 */
#include "core/room/event_manager.h"

#include "engine/app.h"

namespace game {

EventManager* EventManager::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<EventManager>() : nullptr;
}

void EventManager::Awake() {
  GetApp().SetSingleton<EventManager>(this);
}

}  // namespace game
