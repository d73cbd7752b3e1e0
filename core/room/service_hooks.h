#pragma once

#include "engine/app.h"

namespace game {

// The social platform's events that the room triggers. The app services register their
// implementation as the App's singleton: app.SetSingleton<ISocialEventsManager>(this).
class ISocialEventsManager {
 public:
  virtual ~ISocialEventsManager() = default;

  static ISocialEventsManager* I() {
    engine::App* app = engine::App::CurrentOrNull();
    return app ? app->Singleton<ISocialEventsManager>() : nullptr;
  }

  // The once-per-install played-with-friends content view.
  virtual void LogMultiplayerContentViewed() = 0;
};

}  // namespace game
