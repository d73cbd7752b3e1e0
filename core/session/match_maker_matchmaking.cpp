// Matchmaking: region choice, browsing low-ping regions, joining or hosting, the host's wait
// for a second player, the lobby monitor and the cancel.
//
// Routines here follow session_routines.h: nothing non-trivial is built inside a co_await.

#include <algorithm>
#include <memory>

#include "core/app/game_manager.h"
#include "core/room/player_registry.h"
#include "core/session/match_maker.h"
#include "core/session/matchmaking_session_policy.h"
#include "core/session/session_lobby_browser.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/text.h"

namespace game {

// At each cancel check the routine hands over to the cancel's clean-up and ends.
#define MATCHMAKING_CANCEL_CHECK()                              \
  if (_isCancellingMatchmaking) {                               \
    engine::Routine cancelled = CancelMatchmakingWaitRoutine(); \
    co_await cancelled;                                         \
    co_return;                                                  \
  }

// Searches before it hosts: it leaves the current room, logs in, ranks regions, browses up to
// three low-ping ones and tries their candidates, and hosts a room of its own only when no join
// succeeds. As host it then waits for a second player and hands the room to the lobby monitor. A
// cancel arrives as a flag set by CancelMatchmakingWait, which the routine notices only at its own
// checks between awaited steps, so a new long step needs a check after it.
engine::Routine MatchMaker::MatchmakingRoutine(SuccessCallback onSuccess) {
  {
    engine::Routine shutdown = ShutdownCurrentRunner();
    co_await shutdown;
  }
  MATCHMAKING_CANCEL_CHECK()

  AuthResult auth;
  {
    engine::Routine login = Login(auth);
    co_await login;
  }
  if (!auth.success) {
    FailOperation(net::ShutdownReason::CustomAuthenticationFailed);
    co_return;
  }
  MATCHMAKING_CANCEL_CHECK()

  std::optional<std::vector<RegionPingResult>> regions;
  {
    engine::Routine resolve = _regionResolver.Resolve(
        GetApp(), Template(),
        [&regions](std::optional<std::vector<RegionPingResult>> r) { regions = std::move(r); });
    co_await resolve;
  }
  // Checked before the regions are read, so a cancel during the resolve ends as a cancel and not
  // as an error.
  MATCHMAKING_CANCEL_CHECK()
  if (!regions || regions->empty()) {
    FailOperation(net::ShutdownReason::Error);
    co_return;
  }

  // Kept as the hosting region whatever its ping: when all regions are over the limit, nothing is
  // browsed and the room is hosted here.
  RegionPingResult best = (*regions)[0];
  std::vector<RegionPingResult> searchable;
  for (const RegionPingResult& r : *regions) {
    // Counts accepted regions, not inspected ones. With the default limit of 70, pings 40, 90, 65,
    // 70, 68 give 40, 65 and 70; 90 is passed over without using up an attempt, and 68 comes too
    // late.
    if (static_cast<int>(searchable.size()) >= MaxMatchmakingRegionAttempts) break;
    if (r.Ping <= maxAllowedMatchmakingPing) searchable.push_back(r);
  }

  bool joined = false;
  for (size_t regionIndex = 0; regionIndex < searchable.size() && !joined; ++regionIndex) {
    std::string region = searchable[regionIndex].Region;
    auto browser = std::make_unique<SessionLobbyBrowser>(GetApp());
    // Lets CancelMatchmakingWait cut a running browse short instead of waiting for its timeout.
    _activeSessionLobbyBrowser = browser.get();

    AuthResult browseAuth;
    {
      engine::Routine login = Login(browseAuth);
      co_await login;
    }
    if (!browseAuth.success) {
      FailOperation(net::ShutdownReason::CustomAuthenticationFailed);
      co_return;
    }

    std::optional<SessionBrowseResult> browse;
    // The cloud lists the rooms this app could join first, so a flood of others cannot hide
    // a room that waits for a player.
    browser->PreferSessions(MatchmakingSessionPolicy::MatchmakingCandidateConditions(appVersion));
    {
      engine::Routine run =
          browser->Browse(Template(), region, SessionBrowseTimeout, browseAuth.values, "",
                          [&browse](const SessionBrowseResult& r) { browse = r; });
      co_await run;
    }
    // Cleared before the browser is destroyed, so a later cancel cannot call into a deleted
    // object.
    _activeSessionLobbyBrowser = nullptr;
    browser.reset();
    MATCHMAKING_CANCEL_CHECK()

    if (!browse) continue;
    if (!browse->Succeeded) {
      // A rejected login ends the whole search; other browse failures only cost this region.
      if (browse->FailureReason == net::ShutdownReason::CustomAuthenticationFailed) {
        FailOperation(net::ShutdownReason::CustomAuthenticationFailed);
        co_return;
      }
      continue;
    }

    // Candidates in random order: a fresh random number per session.
    std::vector<std::pair<float, net::SessionInfo>> keyed;
    for (const net::SessionInfo& s : browse->Sessions)
      if (MatchmakingSessionPolicy::IsMatchmakingCandidate(&s, appVersion))
        keyed.emplace_back(GetApp().GetRandom().Value(), s);
    // Compares the random keys alone, since the sessions themselves have no order that matters
    // here.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    engine::LogInfo("[Matchmaking] Region " + region + " has " +
                    engine::text::Format("{0} compatible candidate(s).", keyed.size()));

    for (size_t candidate = 0; candidate < keyed.size(); ++candidate) {
      std::string name = keyed[candidate].second.Name;
      StepResult attempt;
      {
        engine::Routine join =
            JoinKnownSession(name, region, RoomLobbyType::Matchmaking, LobbyJoinIntent::Matchmaking,
                             true, [&attempt](bool ok, net::ShutdownReason reason) {
                               attempt = {ok, reason};
                             });
        co_await join;
      }
      // Comes before the success test, so a cancel made while a join was succeeding still leaves
      // the joined room.
      MATCHMAKING_CANCEL_CHECK()
      if (attempt.success) {
        joined = true;
        break;
      }
      if (attempt.reason == net::ShutdownReason::CustomAuthenticationFailed) {
        FailOperation(net::ShutdownReason::CustomAuthenticationFailed);
        co_return;
      }
    }
  }

  if (joined) {
    onMatchmakingResult.Invoke(true);
    bool completed = false;
    {
      engine::Routine complete = CompleteClientConnection(std::move(onSuccess), completed);
      co_await complete;
    }
    // When completion fails, the operation has already been failed there, and finishing it as well
    // would end it twice.
    if (completed) FinishOperation();
    co_return;
  }

  engine::LogInfo("[Matchmaking] No room found. Hosting in best region " +
                  engine::text::Format("{0} ({1}ms).", best.Region, best.Ping));
  StepResult hosted;
  {
    engine::Routine host = HostGeneratedRoom(best.Region, RoomLobbyType::Matchmaking,
                                             [&hosted](bool ok, net::ShutdownReason reason) {
                                               hosted = {ok, reason};
                                             });
    co_await host;
  }
  MATCHMAKING_CANCEL_CHECK()
  if (!hosted.success) {
    FailOperation(hosted.reason);
    co_return;
  }

  // The cancel check above has to come first: beginning the wait clears the cancel flag and would
  // swallow a cancel made during hosting.
  BeginMatchmakingPlayerWait();
  while (true) {
    MATCHMAKING_CANCEL_CHECK()
    if (!IsActiveHost()) break;
    // The host alone counts as one player, so the wait goes on until the registry is populated and
    // holds at least two.
    if (PlayerRegistry::IsFullyPopulated() && PlayerRegistry::CountPlayers() >= 2) break;
    engine::WaitFor next = engine::NextFrame();
    co_await next;
  }
  // Separates the two ways out of the loop: the room ended, or a second player arrived.
  if (!IsActiveHost()) {
    engine::Routine fail = FailBecauseRoomEnded(net::ShutdownReason::Error);
    co_await fail;
    co_return;
  }
  EndMatchmakingPlayerWait();
  bool completed = false;
  {
    engine::Routine complete = CompleteHostConnection(true, std::move(onSuccess), completed);
    co_await complete;
  }
  if (!completed) co_return;
  FinishOperation();
  // The monitor outlives this operation and is tracked by its own handle, so it starts only after
  // the operation has finished.
  StartMatchmakingLobbyMonitor();
}

#undef MATCHMAKING_CANCEL_CHECK

// The flag is set before the event, so listeners already see the waiting state; false means that
// no second player is there yet.
void MatchMaker::BeginMatchmakingPlayerWait() {
  if (_isWaitingForMatchmakingPlayer) return;
  _isWaitingForMatchmakingPlayer = true;
  _isCancellingMatchmaking = false;
  onMatchmakingResult.Invoke(false);
}

// The guard lets the monitor call this every frame while true is reported once per wait.
void MatchMaker::EndMatchmakingPlayerWait() {
  if (!_isWaitingForMatchmakingPlayer) return;
  _isWaitingForMatchmakingPlayer = false;
  onMatchmakingResult.Invoke(true);
}

void MatchMaker::CancelMatchmakingWait() {
  engine::App::Scope scope(GetApp());
  if (!((_isBusy && _isMatchmaking) || _isWaitingForMatchmakingPlayer)) return;
  if (_isCancellingMatchmaking) return;
  // Cleared directly and not through EndMatchmakingPlayerWait, which would report a found player.
  _isWaitingForMatchmakingPlayer = false;
  _isCancellingMatchmaking = true;
  if (_activeSessionLobbyBrowser) _activeSessionLobbyBrowser->Cancel();
  // A running matchmaking routine does the clean-up itself at its next check; a second clean-up
  // must not start beside it.
  if (IsMatchmakingRoutineRunning()) return;
  // Left running, the monitor could see a lone player with no wait active, begin a new wait and so
  // reset the cancel flag.
  if (lobbyMonitorRoutine_) StopRoutine(lobbyMonitorRoutine_);
  lobbyMonitorRoutine_ = 0;
  StartRoutine(CancelMatchmakingWaitRoutine());
}

engine::Routine MatchMaker::CancelMatchmakingWaitRoutine() {
  {
    engine::Routine shutdown = ShutdownCurrentRunner();
    co_await shutdown;
  }
  ClearOperationFlags();
  // Ok as the reason marks a cancel, as opposed to a real failure, and is sent after the runner is
  // shut down and the flags are cleared.
  OnConnectionFailed.Invoke(net::ShutdownReason::Ok);
}

void MatchMaker::StartMatchmakingLobbyMonitor() {
  if (lobbyMonitorRoutine_) StopRoutine(lobbyMonitorRoutine_);
  lobbyMonitorRoutine_ = 0;
  engine::RoutineHandle handle = StartRoutine(MatchmakingLobbyMonitorRoutine());
  // The monitor may end during StartRoutine and zero the field itself; storing the handle
  // regardless would leave a stale one.
  if (IsRoutineRunning(handle)) lobbyMonitorRoutine_ = handle;
}

// Compares the player count with the waiting flag once a frame and acts only on a change. If one
// of two players leaves the lobby, the count of 1 starts a wait and reports false; when another
// joins, the count of 2 ends it and reports true.
engine::Routine MatchMaker::MatchmakingLobbyMonitorRoutine() {
  while (true) {
    if (!IsActiveHost() || localPlayerLobbyConnectType != PlayerLobbyConnectType::WithMatchmaking) {
      // During a cancel no result is reported, since the cancel sends its own event.
      if (_isWaitingForMatchmakingPlayer && !_isCancellingMatchmaking) EndMatchmakingPlayerWait();
      lobbyMonitorRoutine_ = 0;
      co_return;
    }
    GameManager* gm = GameManager::I();
    bool inLobby = gm && gm->currentGamePhase == GamePhase::Lobby;
    // Ends the wait but not the monitor, which keeps polling and can start a new wait once these
    // conditions no longer hold.
    if (!inLobby || currentLobbyType_ != RoomLobbyType::Matchmaking ||
        _matchmakingClosedBecauseGameStarted) {
      EndMatchmakingPlayerWait();
    } else if (PlayerRegistry::IsFullyPopulated() && !_isWaitingForMatchmakingPlayer &&
               PlayerRegistry::CountPlayers() < 2) {
      onMatchmakingLobbyPlayerWait.Invoke();
      BeginMatchmakingPlayerWait();
    } else if (PlayerRegistry::IsFullyPopulated() && _isWaitingForMatchmakingPlayer &&
               PlayerRegistry::CountPlayers() > 1) {
      EndMatchmakingPlayerWait();
    }
    engine::WaitFor next = engine::NextFrame();
    co_await next;
  }
}

}  // namespace game
