#include "app/app_services_setup.h"

#include <memory>

#include "core/app/app_scenes.h"
#include "core/app/user_data.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "engine/platform_advert_overlay.h"
#include "engine/platform_event_file.h"
#include "engine/platform_review_dialog.h"
#include "services/app_services.h"
#include "ui/menu/on_boarding_manager.h"

namespace game {

bool SetUpAppServices(engine::App& app, const CommandLine& options, bool windowed,
                      std::string& error) {
  engine::App::Scope scope(app);
  engine::Platform& platform = app.GetPlatform();
  platform.OsBridge().SetVersionName(PARTY_VERSION);

  if (!options.remoteConfigFile.empty() &&
      !platform.Analytics().LoadRemoteConfig(options.remoteConfigFile, error))
    return false;
  engine::AdvertSimulationSettings adverts;
  if (!options.advertSettingsFile.empty()) {
    auto loaded = engine::LoadAdvertSimulationSettings(options.advertSettingsFile);
    if (!loaded.Ok()) {
      error = loaded.error;
      return false;
    }
    adverts = *loaded.settings;
  }
  if (options.nickname) {
    if (!UserData::TrySetNickname(*options.nickname, error)) {
      error = "--nickname: " + error;
      return false;
    }
    // A player named on the command line does not walk through the onboarding.
    OnBoardingManager::StoreCompleted(app);
  }

  if (!app.Options().dataDir.empty())
    platform.SetEventFile(
        std::make_shared<engine::EventFile>(app.Options().dataDir / kAnalyticsEventsFile));
  engine::AdvertStandInOverlay::Install(app, std::move(adverts), !windowed);
  // No system settings page on the desktop: the permission popup's settings button asks again.
  platform.Permissions().desktopSettingsPage = true;
  // In a window a launched review shows the store's prompt as a dialog of the app's own.
  if (windowed) engine::ReviewStandInDialog::Install(app, "partygame");
  AddMainSceneBuilder(app, CreateAppServices);
  return true;
}

}  // namespace game
