#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform_stand_in.h"
#include "engine/task.h"

namespace engine {

// The operating system bridge: app identity and opening links.
class OsBridge : public PlatformStandIn {
 public:
  OsBridge() : PlatformStandIn("OsBridge") {}

  const std::string& PackageName() const { return packageName_; }
  void SetPackageName(std::string name) { packageName_ = std::move(name); }
  int64_t VersionCode() const { return versionCode_; }
  void SetVersionCode(int64_t code) { versionCode_ = code; }
  // The version shown to players ("0.1.0").
  const std::string& VersionName() const { return versionName_; }
  void SetVersionName(std::string name) { versionName_ = std::move(name); }
  const std::string& PlatformName() const { return platformName_; }

  // Records the link and hands it to the launcher, if one is set. With a target
  // package the link goes only to that app: it fails (false, LastError) unless
  // the package is installed.
  bool OpenUrl(const std::string& url, const std::string& targetPackage = {});
  // Opens a link on the desktop (see OpenWithDesktop); unset, links are only
  // recorded, as in tests and headless runs.
  std::function<bool(const std::string& url, std::string* error)> launcher;
  void AddInstalledPackage(std::string package) { installed_.insert(std::move(package)); }
  const std::string& LastError() const { return lastError_; }
  const std::vector<std::string>& OpenedUrls() const { return opened_; }

 private:
  std::string packageName_ = "com.partygame.app";
  int64_t versionCode_ = 1;
  std::string versionName_ = "0.0.0";
  std::string platformName_ = "Desktop";
  std::set<std::string> installed_;
  std::vector<std::string> opened_;
  std::string lastError_;
};

// Text clipboard: the SDL clipboard while SDL video is up, else memory.
class Clipboard : public PlatformStandIn {
 public:
  Clipboard() : PlatformStandIn("Clipboard") {}
  void SetText(const std::string& text);
  std::string GetText() const;

 private:
  std::string memory_;
};

enum class ShareResult { Unknown, Shared, NotShared };
std::string_view ShareResultName(ShareResult result);

// Share sheet stand-in: puts the text on the SDL clipboard when SDL video is
// up, records it always, and closes at once with the chosen result.
class ShareSheet : public PlatformStandIn {
 public:
  ShareSheet() : PlatformStandIn("ShareSheet") {}
  // onClosed runs before this returns.
  void ShareText(const std::string& text, std::function<void(ShareResult)> onClosed = {});
  void SetResult(ShareResult result) { result_ = result; }
  const std::vector<std::string>& SharedTexts() const { return shared_; }

 private:
  ShareResult result_ = ShareResult::Unknown;
  std::vector<std::string> shared_;
};

enum class ReviewError { NoError, StoreNotFound, InvalidRequest, NetworkError, InternalError };
std::string_view ReviewErrorName(ReviewError error);

struct ReviewFlow {
  ReviewError error = ReviewError::NoError;
  int reviewInfo = 0;  // handle passed to LaunchReviewFlow
};

// In-app store review stand-in. It logs, and tests choose each step's result;
// on a desktop a launched review runs `desktopReview` (the review dialog,
// ReviewStandInDialog, opens there).
class StoreReview : public PlatformStandIn {
 public:
  StoreReview() : PlatformStandIn("StoreReview") {}
  std::function<void()> desktopReview;
  Task<ReviewFlow> RequestReviewFlow();
  Task<ReviewError> LaunchReviewFlow(int reviewInfo);
  void SetRequestResult(ReviewError error) { requestResult_ = error; }
  void SetLaunchResult(ReviewError error) { launchResult_ = error; }

 private:
  ReviewError requestResult_ = ReviewError::NoError;
  ReviewError launchResult_ = ReviewError::NoError;
  int nextInfo_ = 1;
};

}  // namespace engine
