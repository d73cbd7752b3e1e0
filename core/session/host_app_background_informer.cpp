/*
 * Watches a host's absence from both ends. On a client, simulation ticks stamp a clock that the
 * frame update compares with the time-out, and one flag makes the away and resumed events
 * alternate. On a host, pause and focus changes set and use up a second flag, and a return can
 * then lead to the daily warning.
 */
#include "core/session/host_app_background_informer.h"

#include "core/session/session_screens.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/preferences.h"
#include "net/network_runner.h"

namespace game {

HostAppBackgroundInformer::Events& HostAppBackgroundInformer::EventsOf(engine::App& app) {
  return app.State<Events>();
}

double HostAppBackgroundInformer::Now() const {
  return GetApp().GetTime().realtimeSinceStartup;
}

net::NetworkRunner* HostAppBackgroundInformer::OwnRunner() const {
  // The runner sets Runner() at its first tick; it is the runner of this object.
  if (net::NetworkRunner* runner = Runner()) return runner;
  return GetObject().GetComponent<net::NetworkRunner>();
}

bool HostAppBackgroundInformer::HostWithRunningRunner() const {
  net::NetworkRunner* runner = OwnRunner();
  return runner && runner->IsRunning() && runner->IsServer();
}

void HostAppBackgroundInformer::OnEnable() {
  // Starts the clock here, since measured from 0 a client could declare the host away before its
  // first tick was due.
  _lastTickTime = Now();
}

void HostAppBackgroundInformer::FixedUpdateNetwork() {
  _lastTickTime = Now();
  net::NetworkRunner* runner = OwnRunner();
  bool host = runner && runner->IsServer();
  if (_clientUIShowing && !host) {
    _clientUIShowing = false;
    EventsOf(GetApp()).OnHostTicksResumed.Invoke();
  }
}

void HostAppBackgroundInformer::Update() {
  net::NetworkRunner* runner = OwnRunner();
  if (!runner || !runner->IsRunning()) return;
  _isHost = runner->IsServer();
  if (!_isHost) CheckTickTimeout();
}

void HostAppBackgroundInformer::CheckTickTimeout() {
  // With a last tick at 20.0 and a time-out of 1.0, the update at 21.0 raises the event; the flag
  // then keeps later updates quiet until a tick arrives.
  if (Now() - _lastTickTime >= tickTimeoutSeconds && !_clientUIShowing) {
    _clientUIShowing = true;
    EventsOf(GetApp()).OnHostWentToBackground.Invoke();
  }
}

void HostAppBackgroundInformer::OnApplicationPause(bool paused) {
  if (paused)
    LeftForeground();
  else
    ReturnedToForeground();
}

void HostAppBackgroundInformer::OnApplicationFocus(bool focused) {
  if (focused)
    ReturnedToForeground();
  else
    LeftForeground();
}

void HostAppBackgroundInformer::LeftForeground() {
  if (HostWithRunningRunner()) _wasInBackground = true;
}

void HostAppBackgroundInformer::ReturnedToForeground() {
  if (!HostWithRunningRunner() || !_wasInBackground) return;
  // Pause and focus can both report the same trip; the first return uses up the flag and the
  // second stops above.
  _wasInBackground = false;
  TryShowHostWarning();
}

void HostAppBackgroundInformer::TryShowHostWarning() {
  engine::App& app = GetApp();
  std::string today = app.GetTime().LocalDateText();
  if (app.Prefs().GetString(PrefKey, "") == today) return;
  app.Prefs().SetString(PrefKey, today);
  app.Prefs().Save();
  EventsOf(app).OnHostReturnedFromBackground.Invoke();
  engine::App::Scope scope(app);
  if (auto* popUp = ScreenHook<IHostBackgroundWarning>()) popUp->ShowPopUp();
  engine::LogInfo("[HostAppBackgroundInformer] Host returned from background, showing warning.");
}

}  // namespace game
