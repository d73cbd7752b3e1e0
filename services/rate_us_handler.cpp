/*
 * Runs the store review as a routine of two awaited steps: request the flow, then launch it with
 * the information from the request. When either step fails, the error is logged and the store page
 * opens instead, so a click still leads somewhere.
 */
#include "services/rate_us_handler.h"

#include <string>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/text.h"
#include "services/store_page_helper.h"

namespace game::Others {

RateUsHandler* RateUsHandler::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<RateUsHandler>() : nullptr;
}

void RateUsHandler::Awake() {
  if (!I()) GetApp().SetSingleton<RateUsHandler>(this);
}

void RateUsHandler::OnClickRateUs() {
  routine_ = StartRoutine(Review());
}

engine::Routine RateUsHandler::Review() {
  engine::StoreReview& review = GetApp().GetPlatform().StoreReview();
  engine::Task<engine::ReviewFlow> request = review.RequestReviewFlow();
  co_await request;
  // A faulted task has no result to read, so the fault is turned into InternalError before
  // Result() is touched.
  engine::ReviewError error =
      request.IsFaulted() ? engine::ReviewError::InternalError : request.Result().error;
  if (error != engine::ReviewError::NoError) {
    engine::LogError(
        engine::text::Format("Review request failed: {0}", engine::ReviewErrorName(error)));
    OpenStoreAppPage();
    // The launch below needs the review information of a request that succeeded, so the routine
    // has to end here.
    co_return;
  }
  engine::Task<engine::ReviewError> launch = review.LaunchReviewFlow(request.Result().reviewInfo);
  co_await launch;
  error = launch.IsFaulted() ? engine::ReviewError::InternalError : launch.Result();
  if (error != engine::ReviewError::NoError) {
    engine::LogError(
        engine::text::Format("Review launch failed: {0}", engine::ReviewErrorName(error)));
    OpenStoreAppPage();
  }
}

void RateUsHandler::OpenStoreAppPage() {
  engine::OsBridge& os = GetApp().GetPlatform().OsBridge();
  // Both links are built from this name, so the app link and its web fallback lead to the same
  // app's page.
  const std::string package = os.PackageName();
  // Where no store app takes the link (a desktop), its web page does.
  if (!os.OpenUrl(StorePageHelper::StoreAppLink(package)))
    os.OpenUrl(StorePageHelper::WebUrl(package));
}

}  // namespace game::Others
