// How the session manager reacts when its runner stops: shutdowns, lost hosts, failed
// connects, a lost cloud, and the quiet end-of-game close.
//
// Routines here follow session_routines.h: nothing non-trivial is built inside a co_await.

#include "core/room/event_manager.h"
#include "core/room/game_loader.h"
#include "core/room/screen_hooks.h"
#include "core/session/match_maker.h"
#include "core/session/runner_liveness.h"
#include "core/session/session_failures.h"
#include "core/session/session_routines.h"
#include "core/session/session_screens.h"
#include "engine/app.h"
#include "engine/log.h"

namespace game {

// Drops the runner and returns the session state to idle without telling listeners; OnShutdown
// invokes OnConnectionFailed itself where that is wanted. With no runner left, just the local
// state is reset.
void MatchMaker::ResetAfterShutdown() {
  if (net::NetworkRunner* runner = Runner()) {
    runner->RemoveCallbacks(this);
    runner->OnPlayerJoinedEvent.RemoveAll(this);
  }
  runner_ = nullptr;
  _slotTracker.Reset();
  StopOperationRoutine();
  ClearOperationFlags();
}

// Handles the stop of the current runner. A report from any other runner is ignored, which
// includes one that ForceLeaveLobbyRoutine has already taken out of runner_.
void MatchMaker::OnShutdown(net::NetworkRunner* runner, net::ShutdownReason reason) {
  if (!runner || runner != runner_) return;
  roomShutdownReason_ = reason;
  // An end of game announced beforehand is quiet: whatever the reason, OnConnectionFailed is not
  // invoked.
  if (_intentionalEndShutdown) {
    ResetAfterShutdown();
    return;
  }
  if (reason != net::ShutdownReason::Ok) {
    // A running operation or forced leave does its own cleanup. The reason has already been stored
    // in roomShutdownReason_ above.
    if (_isShuttingDownRunner || _isBusy) return;
    // runner_ is cleared before the event fires, so a listener that looks at the session no longer
    // finds the failed runner.
    runner_ = nullptr;
    runner->RemoveCallbacks(this);
    runner->OnPlayerJoinedEvent.RemoveAll(this);
    if (!runner->GetObject().IsDestroyed()) GetApp().Destroy(runner->GetObject());
    OnConnectionFailed.Invoke(reason);
    return;
  }
  ResetAfterShutdown();
  // A normal stop is announced through the same event, with Ok as the reason.
  OnConnectionFailed.Invoke(net::ShutdownReason::Ok);
}

// Turns a lost host into a shutdown of the runner and does not notify listeners itself. The
// end-of-game test comes before the busy test, so an announced close goes ahead even while an
// operation is running.
void MatchMaker::OnDisconnectedFromServer(net::NetworkRunner* runner,
                                          net::NetDisconnectReason reason) {
  if (!runner || runner != runner_ || _isShuttingDownRunner) return;
  if (_intentionalEndShutdown) {
    if (runner->IsRunning()) runner->Shutdown(true, net::ShutdownReason::Ok);
    return;
  }
  if (_isBusy) return;
  runner->Shutdown(true, ShutdownReasonForDisconnect(reason));
}

// Failures during matchmaking are not announced as a failed join; outside it, the reason is
// translated and passed to the EventManager if there is one.
void MatchMaker::OnConnectFailed(net::NetworkRunner* runner, net::NetConnectFailedReason reason) {
  if (!runner || runner != runner_ || _isMatchmaking) return;
  if (EventManager* events = GetApp().Singleton<EventManager>())
    events->InvokePlayerFailedToJoin(ToConnectFailedReason(reason));
}

// While the cloud is reconnecting this just shows the overlay and keeps the session. Once
// reconnecting is false the session is given up. An announced end of game ignores both cases.
void MatchMaker::OnCloudConnectionLost(net::NetworkRunner* runner, net::ShutdownReason reason,
                                       bool reconnecting) {
  if (!runner || runner != runner_ || _intentionalEndShutdown) return;
  engine::App::Scope scope(GetApp());
  IConnectingOverlay* overlay = ScreenHook<IConnectingOverlay>();
  if (reconnecting) {
    if (overlay) overlay->ShowLoading("Reconnecting...");
    return;
  }
  if (overlay) overlay->HideLoading();
  ForceLeaveLobby(reason);
}

// Starts the leave routine and returns a task that completes with true after the runner is gone
// and listeners have been told. Callers may drop the task, as OnCloudConnectionLost does.
engine::Task<bool> MatchMaker::ForceLeaveLobby(net::ShutdownReason reason) {
  engine::TaskSource<bool> done;
  engine::Task<bool> task = done.GetTask();
  StartRoutine(ForceLeaveLobbyRoutine(reason, done));
  return task;
}

engine::Routine MatchMaker::ForceLeaveLobbyRoutine(net::ShutdownReason reason,
                                                   engine::TaskSource<bool> done) {
  // The operation in progress, if any, ends here; its routine reports nothing more.
  StopOperationRoutine();
  net::NetworkRunner* runner = Runner();
  // Cleared before the shutdown starts, so that callbacks comparing against runner_ treat this
  // runner as a stranger. The local pointer carries it through the rest of the routine.
  runner_ = nullptr;
  if (runner) {
    // Stays set across the wait below, where other callbacks can run and test it.
    _isShuttingDownRunner = true;
    runner->RemoveCallbacks(this);
    runner->OnPlayerJoinedEvent.RemoveAll(this);
    if (runner->IsRunning()) {
      engine::Task<net::ShutdownReason> stopped = runner->Shutdown(false, reason, false);
      if (!stopped.IsCompleted()) {
        engine::WaitFor wait = WaitForTask(stopped);
        co_await wait;
      }
    }
    // The runner may have been destroyed during the wait, so it is checked again before its object
    // is touched.
    if (IsLiveRunner(GetApp(), runner)) GetApp().Destroy(runner->GetObject());
    _isShuttingDownRunner = false;
  }
  // Flags go back to idle before the event, so a listener that starts a new session is not held up
  // by the old operation.
  ClearOperationFlags();
  OnConnectionFailed.Invoke(reason);
  done.SetResult(true);
}

// Does nothing unless this is the active host, and repeated calls are ignored while the closing
// routine is under way.
void MatchMaker::ShutdownSessionForEndGame() {
  engine::App::Scope scope(GetApp());
  if (!IsActiveHost() || _isStartingIntentionalEndShutdown) return;
  StartRoutine(IntentionalEndShutdownRoutine());
}

// From here on OnShutdown and OnDisconnectedFromServer close without reporting a failure, and
// OnCloudConnectionLost does nothing.
void MatchMaker::MarkIntentionalEndShutdown() {
  _intentionalEndShutdown = true;
  if (auto* panel = ScreenHook<IDisconnectPanel>()) panel->HideDisconnectUI();
}

// Marks the close as intended, asks the clients to acknowledge it, waits for them up to a limit
// and then stops the runner. The mark has to come first, because disconnects can arrive during the
// wait.
engine::Routine MatchMaker::IntentionalEndShutdownRoutine() {
  _isStartingIntentionalEndShutdown = true;
  MarkIntentionalEndShutdown();
  engine::App& app = GetApp();
  if (GameLoader* loader = app.Singleton<GameLoader>())
    loader->BeginIntentionalEndShutdownHandshake();
  // The wait is bounded to two seconds of real time: begun at 10.0, it gives up at 12.0 even if a
  // client never answers.
  double deadline = app.GetTime().realtimeSinceStartup + 2.0;
  // The loader is looked up on every check because it may disappear between frames. No loader
  // counts as acknowledged, which ends the wait at once.
  auto acknowledged = [&app] {
    GameLoader* loader = app.Singleton<GameLoader>();
    return !loader || loader->HaveAllClientsAcknowledgedIntentionalEndShutdown();
  };
  while (!acknowledged() && app.GetTime().realtimeSinceStartup < deadline) {
    engine::WaitFor next = engine::NextFrame();
    co_await next;
  }
  if (!acknowledged())
    engine::LogWarning(
        "[MatchMaker] Intentional end shutdown handshake timed out. Closing the session after "
        "the safety timeout.");
  // The runner is fetched anew after the wait, since it may have stopped or been replaced
  // meanwhile. A timed-out handshake still leads to the shutdown.
  if (net::NetworkRunner* runner = Runner(); runner && runner->IsRunning() && runner->IsServer())
    runner->Shutdown(true, net::ShutdownReason::Ok);
  _isStartingIntentionalEndShutdown = false;
}

}  // namespace game
