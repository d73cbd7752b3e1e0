#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform_stand_in.h"

namespace engine {

struct AdInfo;

enum class ProgressionStatus { Start, Complete, Fail };
enum class ErrorSeverity { Debug, Info, Warning, Error, Critical };
enum class AdAction { Loaded, Show, Clicked, FailedShow, RewardReceived, Request };
enum class AdType { Interstitial, RewardedVideo, Banner };
enum class AdErrorCategory { Undefined, Unknown, Offline, NoFill, InternalError };

std::string_view ProgressionStatusName(ProgressionStatus status);
std::string_view ErrorSeverityName(ErrorSeverity severity);
std::string_view AdActionName(AdAction action);
std::string_view AdTypeName(AdType type);
std::string_view AdErrorCategoryName(AdErrorCategory category);

// Analytics SDK stand-in: keeps every event, and a remote configuration that
// tests fill.
class Analytics : public PlatformStandIn {
 public:
  struct DesignEvent {
    std::string name;
    std::optional<float> value;
  };
  struct ProgressionEvent {
    ProgressionStatus status;
    std::string progression01, progression02, progression03;
  };
  struct ErrorEvent {
    ErrorSeverity severity;
    std::string text;
  };
  struct AdEvent {
    AdAction action;
    AdType type;
    std::string network, placement;
    std::optional<AdErrorCategory> error;
  };

  Analytics() : PlatformStandIn("Analytics") {}

  // Also makes the remote configuration ready (desktop: no values).
  void Initialize();
  bool IsInitialized() const { return initialized_; }

  void AddDesignEvent(std::string name, std::optional<float> value = std::nullopt);
  void AddProgressionEvent(ProgressionStatus status, std::string progression01,
                           std::string progression02 = {}, std::string progression03 = {});
  // Not written to the log: the app forwards log lines here.
  void AddErrorEvent(ErrorSeverity severity, std::string text);
  void AddAdEvent(AdAction action, AdType type, std::string network, std::string placement,
                  std::optional<AdErrorCategory> error = std::nullopt);
  void SetCustomDimension01(std::string value);
  const std::string& CustomDimension01() const { return dimension01_; }
  // Collect the mediation SDK's impression revenue from now on.
  void SubscribeImpressionRevenue();
  bool ImpressionRevenueSubscribed() const { return impressionsSubscribed_; }
  void RecordImpression(const AdInfo& info);

  const std::vector<DesignEvent>& DesignEvents() const { return design_; }
  const std::vector<ProgressionEvent>& ProgressionEvents() const { return progression_; }
  const std::vector<ErrorEvent>& ErrorEvents() const { return errors_; }
  const std::vector<AdEvent>& AdEvents() const { return ads_; }
  int ImpressionCount() const { return impressions_; }

  // Remote configuration.
  bool IsRemoteConfigReady() const { return remoteReady_; }
  void SetRemoteConfigReady(bool ready) { remoteReady_ = ready; }
  void SetRemoteValue(const std::string& key, std::string value) {
    remote_[key] = std::move(value);
  }
  void ClearRemoteValues() { remote_.clear(); }
  // Replaces the remote values with a JSON object's members (each value kept as text, as the
  // SDK hands them over). False with `error` set, and the values unchanged, on a bad file.
  bool LoadRemoteConfig(const std::filesystem::path& file, std::string& error);
  // The remote values of such a file's text; none with `error` set when it is not an object.
  static std::optional<std::map<std::string, std::string>> ParseRemoteConfig(std::string_view text,
                                                                             std::string& error);
  // The value as text, or `fallback` when the key is absent.
  std::string GetRemoteValue(const std::string& key, std::string fallback = {}) const;
  // Typed reads: `fallback` when absent or when the whole text does not parse.
  int GetRemoteInt(const std::string& key, int fallback) const;
  float GetRemoteFloat(const std::string& key, float fallback) const;
  bool GetRemoteBool(const std::string& key, bool fallback) const;

 private:
  bool initialized_ = false;
  bool remoteReady_ = false;
  bool impressionsSubscribed_ = false;
  int impressions_ = 0;
  std::string dimension01_;
  std::vector<DesignEvent> design_;
  std::vector<ProgressionEvent> progression_;
  std::vector<ErrorEvent> errors_;
  std::vector<AdEvent> ads_;
  std::map<std::string, std::string> remote_;
};

// Social platform SDK stand-in: app events with a name, value and parameters.
class SocialEvents : public PlatformStandIn {
 public:
  struct AppEvent {
    std::string name;
    std::optional<float> value;
    std::map<std::string, std::string> parameters;
  };

  SocialEvents() : PlatformStandIn("SocialEvents") {}

  // Runs onComplete before returning. Whether it succeeds is set by SetInitSucceeds.
  void Initialize(std::function<void()> onComplete = {});
  bool IsInitialized() const { return initialized_; }
  void SetInitSucceeds(bool succeeds) { initSucceeds_ = succeeds; }
  void ActivateApp();
  void LogAppEvent(std::string name, std::optional<float> value = std::nullopt,
                   std::map<std::string, std::string> parameters = {});
  const std::vector<AppEvent>& AppEvents() const { return events_; }

 private:
  bool initialized_ = false;
  bool initSucceeds_ = true;
  std::vector<AppEvent> events_;
};

}  // namespace engine
