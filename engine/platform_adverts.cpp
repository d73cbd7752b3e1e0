#include "engine/platform_adverts.h"

#include <cstdio>

namespace engine {

void Adverts::Initialize() {
  initialized_ = true;
  Record("Initialize");
}

// Uses find, so asking does not create a unit; one not yet known gives an empty placement.
AdInfo Adverts::Info(const std::string& adUnitId) const {
  AdInfo info;
  info.adUnitId = adUnitId;
  if (auto it = units_.find(adUnitId); it != units_.end()) info.placement = it->second.placement;
  return info;
}

bool Adverts::IsInterstitialReady(const std::string& adUnitId) const {
  auto it = units_.find(adUnitId);
  return it != units_.end() && it->second.ready;
}

bool Adverts::IsLoadPending(const std::string& adUnitId) const {
  auto it = units_.find(adUnitId);
  return it != units_.end() && it->second.loading;
}

bool Adverts::IsShowing(const std::string& adUnitId) const {
  auto it = units_.find(adUnitId);
  return it != units_.end() && it->second.showing;
}

void Adverts::LoadInterstitial(const std::string& adUnitId) {
  Record("LoadInterstitial " + adUnitId);
  Unit& u = units_[adUnitId];
  if (u.ready || u.loading) return;
  u.loading = true;
  OnLoadRequested.Invoke(adUnitId);
}

void Adverts::ShowInterstitial(const std::string& adUnitId) {
  Record("ShowInterstitial " + adUnitId);
  Unit& u = units_[adUnitId];
  // A unit can be loaded again while its advert is up, so `ready` alone is not enough. A show uses
  // up the ready advert, and the next needs a new load.
  if (!u.ready || u.showing) {
    OnInterstitialDisplayFailed.Invoke(adUnitId, AdError{-1, "No advert ready"}, Info(adUnitId));
    return;
  }
  u.ready = false;
  u.showing = true;
  OnShowStarted.Invoke(adUnitId);
}

void Adverts::CompleteLoad(const std::string& adUnitId, bool ok, int errorCode) {
  Unit& u = units_[adUnitId];
  // Cleared first so that a listener to the failure can retry; with `loading` still set,
  // LoadInterstitial would ignore the request.
  u.loading = false;
  if (ok) {
    u.ready = true;
    Record("Loaded " + adUnitId);
    OnInterstitialLoaded.Invoke(adUnitId, Info(adUnitId));
  } else {
    Record("LoadFailed " + adUnitId + " " + std::to_string(errorCode));
    OnInterstitialLoadFailed.Invoke(adUnitId, AdError{errorCode, "Load failed"});
  }
}

void Adverts::CompleteShow(const std::string& adUnitId, bool displayed, int errorCode,
                           std::string placement) {
  Unit& u = units_[adUnitId];
  // Overwritten on each call, so leaving the placement out clears the last one. Close and
  // PayRevenue report what is stored here.
  u.placement = std::move(placement);
  if (displayed) {
    Record("Displayed " + adUnitId);
    OnInterstitialDisplayed.Invoke(adUnitId, Info(adUnitId));
  } else {
    u.showing = false;
    Record("DisplayFailed " + adUnitId + " " + std::to_string(errorCode));
    OnInterstitialDisplayFailed.Invoke(adUnitId, AdError{errorCode, "Display failed"},
                                       Info(adUnitId));
  }
}

void Adverts::Click(const std::string& adUnitId) {
  Record("Clicked " + adUnitId);
  OnInterstitialClicked.Invoke(adUnitId, Info(adUnitId));
}

void Adverts::Close(const std::string& adUnitId) {
  Unit& u = units_[adUnitId];
  u.showing = false;
  Record("Hidden " + adUnitId);
  OnInterstitialHidden.Invoke(adUnitId, Info(adUnitId));
}

void Adverts::PayRevenue(const std::string& adUnitId, double revenue, bool rewarded) {
  AdInfo info = Info(adUnitId);
  info.revenue = revenue;
  char buf[32];
  // The record gets six decimals, 0.0015 as 0.001500; listeners get the unrounded value.
  std::snprintf(buf, sizeof buf, "%.6f", revenue);
  Record(std::string(rewarded ? "RewardedRevenuePaid " : "RevenuePaid ") + adUnitId + " " + buf);
  if (rewarded)
    OnRewardedRevenuePaid.Invoke(adUnitId, info);
  else
    OnInterstitialRevenuePaid.Invoke(adUnitId, info);
  OnImpressionRevenue.Invoke(info);
}

}  // namespace engine
