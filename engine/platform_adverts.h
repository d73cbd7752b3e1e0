#pragma once

#include <map>
#include <string>

#include "engine/event.h"
#include "engine/platform_stand_in.h"

namespace engine {

struct AdInfo {
  std::string adUnitId;
  std::string networkName = "DesktopStandIn";
  std::string placement;
  double revenue = 0;
};

struct AdError {
  int code = 0;
  std::string message;
};

// Advert mediation stand-in. Loads and shows stay pending until a test, or the
// desktop's AdvertStandInOverlay, finishes them with the Complete* calls, which
// raise the callbacks as the mediation SDK would.
class Adverts : public PlatformStandIn {
 public:
  Adverts() : PlatformStandIn("Adverts") {}

  void Initialize();
  bool IsInitialized() const { return initialized_; }

  bool IsInterstitialReady(const std::string& adUnitId) const;
  void LoadInterstitial(const std::string& adUnitId);
  // Without a ready advert the show fails at once (display failed, code -1).
  void ShowInterstitial(const std::string& adUnitId);

  // Callbacks, each with the advert unit id.
  Event<const std::string&, const AdInfo&> OnInterstitialLoaded;
  Event<const std::string&, const AdError&> OnInterstitialLoadFailed;
  Event<const std::string&, const AdInfo&> OnInterstitialDisplayed;
  Event<const std::string&, const AdError&, const AdInfo&> OnInterstitialDisplayFailed;
  Event<const std::string&, const AdInfo&> OnInterstitialClicked;
  Event<const std::string&, const AdInfo&> OnInterstitialHidden;
  Event<const std::string&, const AdInfo&> OnInterstitialRevenuePaid;
  Event<const std::string&, const AdInfo&> OnRewardedRevenuePaid;
  // Impression-level revenue of any advert (what analytics collects).
  Event<const AdInfo&> OnImpressionRevenue;

  // What a driver of the stand-in listens to: a load was asked for while none was pending
  // or ready, and a show put an advert on screen.
  Event<const std::string&> OnLoadRequested;
  Event<const std::string&> OnShowStarted;

  // What a test inspects and finishes.
  bool IsLoadPending(const std::string& adUnitId) const;
  bool IsShowing(const std::string& adUnitId) const;
  // Finishes a pending load: ok makes the advert ready; else load failed with `errorCode`.
  void CompleteLoad(const std::string& adUnitId, bool ok, int errorCode = 204);
  // The advert on screen was displayed, or failed to display with `errorCode`.
  void CompleteShow(const std::string& adUnitId, bool displayed, int errorCode = -1,
                    std::string placement = {});
  void Click(const std::string& adUnitId);
  // Closes the advert on screen (hidden).
  void Close(const std::string& adUnitId);
  void PayRevenue(const std::string& adUnitId, double revenue, bool rewarded = false);

 private:
  struct Unit {
    bool loading = false;
    bool ready = false;
    bool showing = false;
    std::string placement;
  };
  AdInfo Info(const std::string& adUnitId) const;

  bool initialized_ = false;
  std::map<std::string, Unit> units_;
};

}  // namespace engine
