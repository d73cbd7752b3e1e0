#pragma once

#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/platform_analytics.h"

namespace engine {
class Adverts;
struct AdInfo;
struct AdError;
}  // namespace engine

namespace game {
class EventManager;
class GameManager;
}  // namespace game

namespace game::SDK {

// Decides when a full-screen interstitial is shown: never on the first Continue tap of an end
// screen in the app's lifetime, always on the second, then only when enough time has passed
// since the last advert. Keeps one advert loaded, reloads with a growing back-off after load
// failures, reports advert events to analytics and reads the minimum interval from the remote
// configuration. A forced advert is shown only in the menu, where the Continue tap leads: one
// whose load ends after the player has gone on to a lobby or a game waits for the next menu.
class InterAdManager : public engine::Component {
 public:
  static constexpr int FreeContinueTapCount = 1;
  static constexpr const char* LifetimeContinueTapCountKey =
      "InterAdManager_LifetimeContinueTapCount";
  static constexpr float DefaultInterShowFreq = 120;
  // Longest interval a remote value may set; a longer one falls back to the default.
  static constexpr float MaxInterShowFreq = 24 * 60 * 60;
  // The mediation network reported with every advert event.
  static constexpr const char* AdNetworkName = "DesktopStandIn";

  std::string info = "*Describe placement type*";
  std::string androidAdUnitId = "partygame-interstitial";
  std::string gameUnlockRemoteConfigKey = "InterFreqSeconds";
  float remoteConfigInterShowFreq = DefaultInterShowFreq;
  float timeSinceLastInter = 0;
  int retryAttempt = 0;
  bool pendingForcedInterstitial = false;
  bool isInterstitialShowing = false;

  // The category of a failed show's error code.
  static engine::AdErrorCategory ErrorCategoryFor(int errorCode);
  // Seconds before the reload after the `retryAttempt`-th failure in a row: 2^min(6, n).
  static double ReloadDelaySeconds(int retryAttempt);
  // The remote interval as a number of seconds; the default for text that is not a number,
  // a negative value or one over a day.
  static float ParseInterShowFreq(std::string_view text);

  // The end screen's Continue tap (EventManager.OnLocalPlayerPressedTapToContinueOnEnd).
  void OnLocalPlayerPressedTapToContinueOnEnd();

  bool IsReloadScheduled() const { return reloadRoutine_ != 0 && IsRoutineRunning(reloadRoutine_); }
  bool RemoteConfigApplied() const { return remoteConfigApplied_; }

 protected:
  void Start() override;
  void OnDisable() override;
  void Update() override;

 private:
  engine::Routine WaitForRemoteConfig();
  engine::Routine ReloadAfter(double seconds);
  void Hook();
  void Unhook();
  void Load();
  void Show();
  // The forced advert may go on screen now: the app is in the menu (or has no phases).
  bool CanShowForced() const;
  void ShowPendingForced();
  std::string Placement(const engine::AdInfo& ad) const;
  void ReportAd(engine::AdAction action, const engine::AdInfo& ad,
                std::optional<engine::AdErrorCategory> error = std::nullopt);

  void OnLoaded(const std::string& unit, const engine::AdInfo& ad);
  void OnLoadFailed(const std::string& unit, const engine::AdError& error);
  void OnDisplayed(const std::string& unit, const engine::AdInfo& ad);
  void OnDisplayFailed(const std::string& unit, const engine::AdError& error,
                       const engine::AdInfo& ad);
  void OnClicked(const std::string& unit, const engine::AdInfo& ad);
  void OnHidden(const std::string& unit, const engine::AdInfo& ad);
  void OnRevenuePaid(const std::string& unit, const engine::AdInfo& ad);

  engine::Adverts* adverts_ = nullptr;
  EventManager* events_ = nullptr;
  GameManager* phases_ = nullptr;
  int continueHandler_ = 0;
  engine::RoutineHandle reloadRoutine_ = 0;
  engine::RoutineHandle remoteRoutine_ = 0;
  bool remoteConfigApplied_ = false;
};

}  // namespace game::SDK
