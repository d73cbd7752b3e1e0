/*
 * Brings up the platform's social SDK when the component awakes and reports multiplayer content
 * once, guarded by a flag in the preference store. Other code reaches the component through the
 * singleton that Awake registers, under both the class and its interface.
 */
#include "services/social_events_manager.h"

#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/preferences.h"
#include "services/analytics_sdk_manager.h"

namespace game::SDK {

SocialEventsManager* SocialEventsManager::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<SocialEventsManager>() : nullptr;
}

void SocialEventsManager::Awake() {
  engine::App& app = GetApp();
  // A later instance leaves the first one registered, but still runs the SDK start below.
  if (!I()) {
    app.SetSingleton<SocialEventsManager>(this);
    app.SetSingleton<ISocialEventsManager>(this);
  }
  engine::SocialEvents& social = app.GetPlatform().SocialEvents();
  if (social.IsInitialized()) {
    social.ActivateApp();
    return;
  }
  // The callback captures the platform's object rather than this component, so it does not depend
  // on the component still existing when it runs.
  social.Initialize([&social] {
    if (social.IsInitialized())
      social.ActivateApp();
    else
      engine::LogWarning("[SocialEventsManager] The social SDK failed to initialise");
  });
}

void SocialEventsManager::LogMultiplayerContentViewed() {
  engine::App& app = GetApp();
  engine::Preferences& prefs = app.Prefs();
  if (prefs.GetInt(KeyTutorialCompletedSent, 0) == 1) return;
  app.GetPlatform().SocialEvents().LogAppEvent(ContentViewEvent);
  if (AnalyticsSdkManager* analytics = AnalyticsSdkManager::I())
    analytics->SetPlayedWithFriendsDimensionEvent(true);
  engine::LogInfo("[SocialEventsManager] Multiplayer content view sent");
  // Stored after sending: a run that ends before the save repeats the event next time instead of
  // losing it.
  prefs.SetInt(KeyTutorialCompletedSent, 1);
  prefs.Save();
}

}  // namespace game::SDK
