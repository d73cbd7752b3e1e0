/*
 * Runs the life of one interstitial: load, show on a Continue tap, then load the next. Start hooks
 * the advert, end-screen and phase events, and from then on the callbacks drive the work. A tap
 * either shows an advert at once, leaves a forced one pending or only asks for a load. The pending
 * flag, the showing flag and the time since the last advert are shared by the taps and the
 * callbacks, so each callback has to leave them right for the next tap.
 */
#include "services/inter_ad_manager.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/app/game_manager.h"
#include "core/room/event_manager.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/preferences.h"
#include "engine/text.h"

namespace game::SDK {

namespace {
constexpr const char* kTag = "[InterAdManager] ";
}

engine::AdErrorCategory InterAdManager::ErrorCategoryFor(int errorCode) {
  switch (errorCode) {
    case -5603:
      return engine::AdErrorCategory::Undefined;
    case -1009:
    case -1001:
    case -1000:
      return engine::AdErrorCategory::Offline;
    case -1:
      return engine::AdErrorCategory::Unknown;
    case 204:
      return engine::AdErrorCategory::NoFill;
    default:
      return engine::AdErrorCategory::InternalError;
  }
}

double InterAdManager::ReloadDelaySeconds(int retryAttempt) {
  // ldexp(1, n) is 2^n. OnLoadFailed counts the failure before it asks, so the first one waits 2
  // s, the third 8 s, and the sixth and later ones 64 s.
  return std::ldexp(1.0, std::clamp(retryAttempt, 0, 6));
}

float InterAdManager::ParseInterShowFreq(std::string_view text) {
  std::string trimmed = engine::text::Trim(text);
  std::string_view t = trimmed;
  // from_chars does not accept a leading plus sign, so it is dropped first. A lone "+" is kept and
  // then fails to parse.
  if (t.size() > 1 && t.front() == '+') t.remove_prefix(1);
  float value = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // The whole text has to be used up: "90" gives 90, while "90s" falls back to 120. The isfinite
  // test is needed because from_chars also reads "inf" and "nan", and a NaN would pass both range
  // checks.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value) ||
      value < 0 || value > MaxInterShowFreq)
    return DefaultInterShowFreq;
  return value;
}

void InterAdManager::Start() {
  adverts_ = &GetApp().GetPlatform().Adverts();
  remoteRoutine_ = StartRoutine(WaitForRemoteConfig());
  // Hooked before the first load, so that its result cannot arrive with no handler in place. Hook
  // and Load both need adverts_, which is set above.
  Hook();
  if (!adverts_->IsInterstitialReady(androidAdUnitId)) Load();
}

void InterAdManager::OnDisable() {
  Unhook();
  if (reloadRoutine_) StopRoutine(reloadRoutine_);
  reloadRoutine_ = 0;
}

void InterAdManager::Update() {
  // Unscaled time, so the interval between adverts does not depend on the game's time scale.
  timeSinceLastInter += GetApp().GetTime().unscaledDeltaTime;
}

void InterAdManager::Hook() {
  engine::Adverts& a = *adverts_;
  a.OnInterstitialLoaded.Add(this, [this](auto& u, auto& ad) { OnLoaded(u, ad); });
  a.OnInterstitialLoadFailed.Add(this, [this](auto& u, auto& e) { OnLoadFailed(u, e); });
  a.OnInterstitialDisplayed.Add(this, [this](auto& u, auto& ad) { OnDisplayed(u, ad); });
  a.OnInterstitialDisplayFailed.Add(
      this, [this](auto& u, auto& e, auto& ad) { OnDisplayFailed(u, e, ad); });
  a.OnInterstitialClicked.Add(this, [this](auto& u, auto& ad) { OnClicked(u, ad); });
  a.OnInterstitialHidden.Add(this, [this](auto& u, auto& ad) { OnHidden(u, ad); });
  a.OnInterstitialRevenuePaid.Add(this, [this](auto& u, auto& ad) { OnRevenuePaid(u, ad); });
  // Rewarded revenue resets the timer whatever its unit.
  a.OnRewardedRevenuePaid.Add(this, [this](auto&, auto&) { timeSinceLastInter = 0; });
  if ((events_ = EventManager::I()))
    continueHandler_ = events_->OnLocalPlayerPressedTapToContinueOnEnd.Add(
        [this] { OnLocalPlayerPressedTapToContinueOnEnd(); });
  if ((phases_ = GameManager::I()))
    phases_->OnGamePhaseChange.Add(this, [this](GamePhase phase) {
      // Picks up a forced advert that finished loading while the player was in a lobby or a game.
      if (phase == GamePhase::Menu) ShowPendingForced();
    });
}

void InterAdManager::Unhook() {
  if (adverts_) {
    engine::Adverts& a = *adverts_;
    a.OnInterstitialLoaded.RemoveAll(this);
    a.OnInterstitialLoadFailed.RemoveAll(this);
    a.OnInterstitialDisplayed.RemoveAll(this);
    a.OnInterstitialDisplayFailed.RemoveAll(this);
    a.OnInterstitialClicked.RemoveAll(this);
    a.OnInterstitialHidden.RemoveAll(this);
    a.OnInterstitialRevenuePaid.RemoveAll(this);
    a.OnRewardedRevenuePaid.RemoveAll(this);
  }
  // The remembered pointer is compared with the current instance before it is used, since the
  // manager hooked in Start may have been replaced or destroyed by now.
  if (events_ && events_ == EventManager::I())
    events_->OnLocalPlayerPressedTapToContinueOnEnd.Remove(continueHandler_);
  events_ = nullptr;
  continueHandler_ = 0;
  if (phases_ && phases_ == GameManager::I()) phases_->OnGamePhaseChange.RemoveAll(this);
  phases_ = nullptr;
}

engine::Routine InterAdManager::WaitForRemoteConfig() {
  engine::Analytics& analytics = GetApp().GetPlatform().Analytics();
  while (!analytics.IsRemoteConfigReady()) co_await engine::WaitRealSeconds(1);
  // Until this point the default interval of 120 s applies. The value is read once, so a later
  // change of the remote configuration has no effect on this instance.
  remoteConfigInterShowFreq =
      ParseInterShowFreq(analytics.GetRemoteValue(gameUnlockRemoteConfigKey));
  remoteConfigApplied_ = true;
  engine::LogInfo(engine::text::Format("{0}Remote config ready. {1} = {2}", kTag,
                                       gameUnlockRemoteConfigKey, remoteConfigInterShowFreq));
}

engine::Routine InterAdManager::ReloadAfter(double seconds) {
  co_await engine::WaitRealSeconds(seconds);
  // Cleared before the load: if a failure were reported from inside Load, OnLoadFailed would
  // otherwise stop the very routine that is running here.
  reloadRoutine_ = 0;
  Load();
}

void InterAdManager::Load() {
  if (adverts_) adverts_->LoadInterstitial(androidAdUnitId);
}

void InterAdManager::Show() {
  if (isInterstitialShowing) return;
  // Both flags change before the SDK is called, so a callback raised during the call finds them up
  // to date. OnHidden or OnDisplayFailed clears the showing flag again.
  pendingForcedInterstitial = false;
  isInterstitialShowing = true;
  adverts_->ShowInterstitial(androidAdUnitId);
}

bool InterAdManager::CanShowForced() const {
  GameManager* phases = GameManager::I();
  return !phases || phases->currentGamePhase == GamePhase::Menu;
}

void InterAdManager::ShowPendingForced() {
  // Tried after the forced tap, after a load and on entering the menu, as the conditions can come
  // true in any order. Show clears the pending flag, so the advert is shown for one of these tries
  // only.
  if (pendingForcedInterstitial && !isInterstitialShowing && CanShowForced() && adverts_ &&
      adverts_->IsInterstitialReady(androidAdUnitId))
    Show();
}

void InterAdManager::OnLocalPlayerPressedTapToContinueOnEnd() {
  if (!adverts_) return;
  engine::Preferences& prefs = GetApp().Prefs();
  int count = prefs.GetInt(LifetimeContinueTapCountKey, 0);
  // A negative stored count starts again at 1, and the largest int stays where it is instead of
  // overflowing.
  count = count < 0 ? 1 : (count == INT32_MAX ? count : count + 1);
  prefs.SetInt(LifetimeContinueTapCountKey, count);
  prefs.Save();
  engine::LogInfo(std::string(kTag) + "Lifetime continue tap count: " + std::to_string(count));
  if (count <= FreeContinueTapCount) return;
  const bool ready = adverts_->IsInterstitialReady(androidAdUnitId);
  // With one free tap, tap 1 has returned above, tap 2 comes in here whatever the timer says, and
  // tap 3 onwards goes on to the interval check below.
  if (count == FreeContinueTapCount + 1) {
    if (isInterstitialShowing) return;
    pendingForcedInterstitial = true;
    if (ready)
      ShowPendingForced();
    else
      Load();
    return;
  }
  if (pendingForcedInterstitial || isInterstitialShowing ||
      timeSinceLastInter < remoteConfigInterShowFreq)
    return;
  // Unlike the forced case, nothing is left pending: when no advert is ready, this tap shows none
  // and the load serves a later tap.
  if (ready)
    Show();
  else
    Load();
}

std::string InterAdManager::Placement(const engine::AdInfo& ad) const {
  return ad.placement.empty() ? info : ad.placement;
}

void InterAdManager::ReportAd(engine::AdAction action, const engine::AdInfo& ad,
                              std::optional<engine::AdErrorCategory> error) {
  GetApp().GetPlatform().Analytics().AddAdEvent(action, engine::AdType::Interstitial, AdNetworkName,
                                                Placement(ad), error);
}

void InterAdManager::OnLoaded(const std::string& unit, const engine::AdInfo& ad) {
  if (unit != androidAdUnitId) return;
  ReportAd(engine::AdAction::Loaded, ad);
  // Ends the run of failures, so the next one starts again with the 2 s delay.
  retryAttempt = 0;
  ShowPendingForced();
}

void InterAdManager::OnLoadFailed(const std::string& unit, const engine::AdError&) {
  if (unit != androidAdUnitId) return;
  if (retryAttempt < INT32_MAX) ++retryAttempt;
  // A reload that is still waiting is replaced, so two failures in a row do not lead to two loads.
  if (reloadRoutine_) StopRoutine(reloadRoutine_);
  reloadRoutine_ = 0;
  reloadRoutine_ = StartRoutine(ReloadAfter(ReloadDelaySeconds(retryAttempt)));
}

void InterAdManager::OnDisplayed(const std::string& unit, const engine::AdInfo& ad) {
  if (unit != androidAdUnitId) return;
  ReportAd(engine::AdAction::Show, ad);
}

void InterAdManager::OnDisplayFailed(const std::string& unit, const engine::AdError& error,
                                     const engine::AdInfo& ad) {
  if (unit != androidAdUnitId) return;
  // The timer is left alone, as no advert was seen: the next tap may show one without a new wait.
  isInterstitialShowing = false;
  ReportAd(engine::AdAction::FailedShow, ad, ErrorCategoryFor(error.code));
  Load();
}

void InterAdManager::OnClicked(const std::string& unit, const engine::AdInfo& ad) {
  if (unit != androidAdUnitId) return;
  ReportAd(engine::AdAction::Clicked, ad);
}

void InterAdManager::OnHidden(const std::string& unit, const engine::AdInfo&) {
  if (unit != androidAdUnitId) return;
  isInterstitialShowing = false;
  // The interval counts from the moment the advert closes, so the time spent watching it is not
  // part of the wait.
  timeSinceLastInter = 0;
  Load();
}

void InterAdManager::OnRevenuePaid(const std::string& unit, const engine::AdInfo&) {
  if (unit != androidAdUnitId) return;
  timeSinceLastInter = 0;
}

}  // namespace game::SDK
