#pragma once

#include <string>

#include "engine/event.h"
#include "net/network_behaviour.h"

namespace engine {
class App;
}

namespace game {

// On the session runner's own object, every peer. A client that gets no simulation tick for
// tickTimeoutSeconds declares the host away (nothing is shown); a host back from the background
// is warned at most once a day.
class HostAppBackgroundInformer : public net::SimulationBehaviour {
 public:
  static constexpr const char* PrefKey = "HostBgWarning_LastDate";

  float tickTimeoutSeconds = 1.0f;

  // The App's events (the statics of the informer). Nothing in the app subscribes to them.
  struct Events {
    engine::Event<> OnHostWentToBackground;
    engine::Event<> OnHostTicksResumed;
    engine::Event<> OnHostReturnedFromBackground;
  };
  static Events& EventsOf(engine::App& app);

  // Host: shows the warning unless it was shown today.
  void TryShowHostWarning();
  // Client: declares the host away after the time-out.
  void CheckTickTimeout();

  bool IsHost() const { return _isHost; }
  bool WasInBackground() const { return _wasInBackground; }
  bool ClientUIShowing() const { return _clientUIShowing; }

  void FixedUpdateNetwork() override;

 protected:
  void OnEnable() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;

 private:
  double Now() const;
  net::NetworkRunner* OwnRunner() const;
  bool HostWithRunningRunner() const;
  void LeftForeground();
  void ReturnedToForeground();

  bool _isHost = false;
  bool _wasInBackground = false;
  double _lastTickTime = 0;
  bool _clientUIShowing = false;
};

}  // namespace game
