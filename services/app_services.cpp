/*
 * Builds the app's service objects in a fixed order, each a named object that carries one
 * component.
 */
#include "services/app_services.h"

#include "engine/app.h"
#include "services/analytics_events_manager.h"
#include "services/analytics_sdk_manager.h"
#include "services/inter_ad_manager.h"
#include "services/rate_us_handler.h"
#include "services/rate_us_timer.h"
#include "services/social_events_manager.h"
#include "services/store_page_helper.h"

namespace game {

void CreateAppServices(engine::App& app) {
  // The services find each other through the current app: AnalyticsSdkManager::Awake, for one,
  // calls I(), which looks there for the singleton. The scope therefore has to span all of the
  // creation below.
  engine::App::Scope scope(app);
  app.CreateObject("AnalyticsSdkManager").AddComponent<SDK::AnalyticsSdkManager>();
  app.CreateObject("AnalyticsEventsManager").AddComponent<SDK::AnalyticsEventsManager>();
  app.CreateObject("SocialEventsManager").AddComponent<SDK::SocialEventsManager>();
  app.CreateObject("InterAdManager").AddComponent<SDK::InterAdManager>();
  app.CreateObject("RateUsTimer").AddComponent<Others::RateUsTimer>();
  app.CreateObject("RateUsHandler").AddComponent<Others::RateUsHandler>();
  app.CreateObject("StorePageHelper").AddComponent<Others::StorePageHelper>();
}

}  // namespace game
