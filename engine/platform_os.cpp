/*
 * Stands in for link opening, the clipboard, the share sheet and store review on a desktop,
 * recording the actions asked for. Outcomes come from state set beforehand, such as installed
 * packages and chosen review results, while outside effects depend on a launcher, a desktopReview
 * callback or SDL video being present. A review takes two steps: the handle from RequestReviewFlow
 * goes to LaunchReviewFlow.
 */
#include "engine/platform_os.h"

#include <SDL2/SDL.h>

#include "engine/log.h"

namespace engine {

namespace {
bool SdlVideoUp() {
  return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}
}  // namespace

bool OsBridge::OpenUrl(const std::string& url, const std::string& targetPackage) {
  lastError_.clear();
  if (!targetPackage.empty() && !installed_.contains(targetPackage)) {
    lastError_ = "No activity found in package " + targetPackage;
    Record("OpenUrl failed " + url + " (" + targetPackage + ")");
    return false;
  }
  Record("OpenUrl " + url + (targetPackage.empty() ? "" : " (" + targetPackage + ")"));
  // Added before the launcher runs, so OpenedUrls also holds links whose launch then failed; a
  // missing target package returns earlier and is not added.
  opened_.push_back(url);
  if (launcher && !launcher(url, &lastError_)) {
    LogWarning("OpenUrl: " + lastError_);
    return false;
  }
  return true;
}

void Clipboard::SetText(const std::string& text) {
  Record("SetText " + text);
  // Memory is written only when video is down or SDL refuses the text.
  if (SdlVideoUp() && SDL_SetClipboardText(text.c_str()) == 0) return;
  memory_ = text;
}

std::string Clipboard::GetText() const {
  if (SdlVideoUp()) {
    // SDL allocates this string for the caller, so it is copied and then released with SDL_free.
    if (char* t = SDL_GetClipboardText()) {
      std::string out(t);
      SDL_free(t);
      return out;
    }
  }
  return memory_;
}

std::string_view ShareResultName(ShareResult result) {
  switch (result) {
    case ShareResult::Unknown:
      return "Unknown";
    case ShareResult::Shared:
      return "Shared";
    case ShareResult::NotShared:
      return "NotShared";
  }
  return "Unknown";
}

void ShareSheet::ShareText(const std::string& text, std::function<void(ShareResult)> onClosed) {
  Record("ShareText " + text);
  shared_.push_back(text);
  if (SdlVideoUp()) SDL_SetClipboardText(text.c_str());
  if (onClosed) onClosed(result_);
}

std::string_view ReviewErrorName(ReviewError error) {
  switch (error) {
    case ReviewError::NoError:
      return "NoError";
    case ReviewError::StoreNotFound:
      return "StoreNotFound";
    case ReviewError::InvalidRequest:
      return "InvalidRequest";
    case ReviewError::NetworkError:
      return "NetworkError";
    case ReviewError::InternalError:
      return "InternalError";
  }
  return "Unknown";
}

Task<ReviewFlow> StoreReview::RequestReviewFlow() {
  Record("RequestReviewFlow " + std::string(ReviewErrorName(requestResult_)));
  // Only a successful request uses up a handle. They count from 1, so the 0 of a failed request is
  // one LaunchReviewFlow rejects.
  ReviewFlow flow{requestResult_, requestResult_ == ReviewError::NoError ? nextInfo_++ : 0};
  return Task<ReviewFlow>::FromResult(flow);
}

Task<ReviewError> StoreReview::LaunchReviewFlow(int reviewInfo) {
  // A handle of 0 or less gives InvalidRequest whatever launch result was chosen.
  ReviewError result = reviewInfo > 0 ? launchResult_ : ReviewError::InvalidRequest;
  Record("LaunchReviewFlow " + std::string(ReviewErrorName(result)));
  // The result does not wait for the player: the callback only has to return before the task is
  // made.
  if (result == ReviewError::NoError && desktopReview) desktopReview();
  return Task<ReviewError>::FromResult(result);
}

}  // namespace engine
