/*
 * Fetches the session list of one region through a temporary runner. Browse creates the runner,
 * joins the lobby, waits frame by frame for the list, then shuts the runner down and reports the
 * result. The runner's callbacks only store what arrived in members, which Browse polls, and
 * Cancel sets a flag that the same loops check. That flag is not reset, so a cancelled browser
 * stays cancelled.
 */
#include "core/session/session_lobby_browser.h"

#include "core/session/runner_liveness.h"
#include "engine/app.h"
#include "engine/log.h"
#include "net/network_config.h"
#include "net/network_runner.h"

namespace game {

SessionLobbyBrowser::SessionLobbyBrowser(engine::App& app) : app_(app) {}

SessionLobbyBrowser::~SessionLobbyBrowser() {
  // A destructor cannot wait over frames, so it starts the shutdown and destroys the runner's
  // object at once. The callbacks are removed first so that the shutdown does not call into a
  // browser being destroyed.
  net::NetworkRunner* runner = std::exchange(_runner, nullptr);
  if (!IsLiveRunner(app_, runner)) return;
  runner->RemoveCallbacks(this);
  runner->Shutdown(false, net::ShutdownReason::Ok, false);
  app_.Destroy(runner->GetObject());
}

double SessionLobbyBrowser::Now() const {
  return app_.GetTime().realtimeSinceStartup;
}

void SessionLobbyBrowser::OnSessionListUpdated(net::NetworkRunner* runner,
                                               const std::vector<net::SessionInfo>& sessions) {
  // Once ShutdownRunner has cleared _runner, late calls from the old runner end here and leave the
  // stored state alone.
  if (runner != _runner) return;
  _sessions = sessions;
  _sessionListReceived = true;
}

void SessionLobbyBrowser::OnShutdown(net::NetworkRunner* runner, net::ShutdownReason reason) {
  if (runner != _runner) return;
  _shutdownReason = reason;
  _wasShutdown = true;
}

engine::Routine SessionLobbyBrowser::ShutdownRunner() {
  // Taking the pointer out before the first wait means that a second call, or the destructor,
  // finds null and does not shut the same runner down again. IsBrowsing is already false during
  // the wait.
  net::NetworkRunner* runner = std::exchange(_runner, nullptr);
  if (!IsLiveRunner(app_, runner)) co_return;
  runner->RemoveCallbacks(this);
  engine::Task<net::ShutdownReason> done = runner->Shutdown(false, net::ShutdownReason::Ok, false);
  while (!done.IsCompleted()) {
    engine::WaitFor next = engine::NextFrame();
    co_await next;
  }
  // Frames have passed since the first check, so the runner may have been destroyed from outside
  // meanwhile.
  if (IsLiveRunner(app_, runner)) app_.Destroy(runner->GetObject());
}

engine::Routine SessionLobbyBrowser::Browse(const net::NetworkRunnerTemplate* runnerTemplate,
                                            std::string region, double timeoutSeconds,
                                            std::optional<net::AuthenticationValues> authValues,
                                            std::string includeSession, Completion completion) {
  // Awaited routines are built in their own statement: GCC 12 may destroy temporaries of a
  // co_await expression twice.
  SessionBrowseResult result;
  result.FailureReason = net::ShutdownReason::Error;
  auto complete = [&] {
    if (completion) completion(result);
  };

  // This is the App's shared configuration, set before the runner is created; Browse does not put
  // the earlier region back.
  net::NetworkConfig::Of(app_).FixedRegion = region;
  _sessions.clear();
  _sessionListReceived = false;
  _wasShutdown = false;
  _shutdownReason = net::ShutdownReason::Error;
  // One browse per browser: a cancel that came before it (during its token login) ends it
  // before it joins anything.
  if (_cancelRequested) {
    result.FailureReason = net::ShutdownReason::OperationCancelled;
    complete();
    co_return;
  }
  if (!runnerTemplate) {
    engine::LogWarning("[Matchmaking] Could not browse region " + region +
                       ": the runner template is missing");
    complete();
    co_return;
  }
  _runner = &runnerTemplate->Instantiate(app_, "SessionBrowser_" + region);
  _runner->AddCallbacks(this);

  net::JoinLobbyArgs args;
  args.AuthValues = std::move(authValues);
  args.IncludeSession = std::move(includeSession);
  // Copied, not moved: the warning about a shortened list still reads preferSessions_ later.
  args.PreferSessions = preferSessions_;
  // The lobby join completes with the first list, so the browse's time-out is the join's.
  args.TimeoutSeconds = timeoutSeconds;
  engine::Task<net::StartGameResult> join =
      _runner->JoinSessionLobby(net::SessionLobby::ClientServer, args);
  if (!join.IsValid()) {
    engine::LogWarning("[Matchmaking] Could not browse region " + region +
                       ": the lobby join did not start");
    engine::Routine shutdown = ShutdownRunner();
    co_await shutdown;
    complete();
    co_return;
  }

  while (!join.IsCompleted() && !_cancelRequested) {
    engine::WaitFor next = engine::NextFrame();
    co_await next;
  }
  bool joined = false;
  // Cancellation is tested first, so it wins even when the join completes in the same frame.
  if (_cancelRequested) {
    result.FailureReason = net::ShutdownReason::OperationCancelled;
  } else if (join.IsFaulted()) {
    engine::LogWarning("[Matchmaking] Lobby browse task failed in " + region + ": " + join.Fault());
  } else if (!join.Result().Ok) {
    result.FailureReason = join.Result().ShutdownReason;
    if (!join.Result().ErrorMessage.empty())
      engine::LogWarning("[Matchmaking] Lobby browse failed in " + region + ": " +
                         join.Result().ErrorMessage);
  } else {
    joined = true;
  }
  if (!joined) {
    engine::Routine shutdown = ShutdownRunner();
    co_await shutdown;
    complete();
    co_return;
  }

  // The wait for the list gets a time-out of its own. With 10 seconds and a join that took 9, it
  // may last until second 19; if the list is already there, the loop is skipped.
  double deadline = Now() + timeoutSeconds;
  while (!_sessionListReceived && !_wasShutdown && !_cancelRequested && Now() < deadline) {
    engine::WaitFor next = engine::NextFrame();
    co_await next;
  }
  // The order decides when several things happened: a list that arrived before a shutdown is
  // dropped and the shutdown reason reported.
  if (_cancelRequested) {
    result.FailureReason = net::ShutdownReason::OperationCancelled;
  } else if (_wasShutdown) {
    result.FailureReason = _shutdownReason;
  } else if (_sessionListReceived) {
    result.Succeeded = true;
    result.FailureReason = net::ShutdownReason::Ok;
    result.Sessions = _sessions;
    if (IsLiveRunner(app_, _runner) && _runner->SessionListTruncated())
      engine::LogWarning("[Matchmaking] Region " + region +
                         " has more rooms than the cloud lists at once; " +
                         std::to_string(_sessions.size()) + " shown, " +
                         (preferSessions_.empty()
                              ? "the named room and the newest open ones first"
                              : "the ones this app can join first, the longest-waiting first"));
  } else {
    result.FailureReason = net::ShutdownReason::OperationTimeout;
  }
  engine::Routine shutdown = ShutdownRunner();
  co_await shutdown;
  complete();
}

}  // namespace game
