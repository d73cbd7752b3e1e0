// Host a private room, join by room code, re-join, single player.
//
// Routines here follow session_routines.h: nothing non-trivial is built inside a co_await.

#include <memory>

#include "core/room/player_registry.h"
#include "core/room/screen_hooks.h"
#include "core/session/match_maker.h"
#include "core/session/matchmaking_session_policy.h"
#include "core/session/room_code.h"
#include "core/session/session_lobby_browser.h"
#include "core/session/session_screens.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/text.h"
#include "net/network_config.h"

namespace game {

engine::Routine MatchMaker::HostPrivateRoomRoutine(SuccessCallback onSuccess) {
  {
    engine::Routine shutdown = ShutdownCurrentRunner();
    co_await shutdown;
  }
  // Only the login's success counts here; the host start requests its own token.
  AuthResult auth;
  {
    engine::Routine login = Login(auth);
    co_await login;
  }
  if (!auth.success) {
    FailOperation(net::ShutdownReason::CustomAuthenticationFailed);
    co_return;
  }

  std::optional<std::vector<RegionPingResult>> regions;
  {
    engine::Routine resolve = _regionResolver.Resolve(
        GetApp(), Template(),
        [&regions](std::optional<std::vector<RegionPingResult>> r) { regions = std::move(r); });
    co_await resolve;
  }
  if (!regions || regions->empty()) {
    FailOperation(net::ShutdownReason::Error);
    co_return;
  }

  StepResult hosted;
  {
    engine::Routine host = HostGeneratedRoom((*regions)[0].Region, RoomLobbyType::Private,
                                             [&hosted](bool ok, net::ShutdownReason reason) {
                                               hosted = {ok, reason};
                                             });
    co_await host;
  }
  {
    engine::Routine conclude = ConcludePrivateHost(hosted, std::move(onSuccess));
    co_await conclude;
  }
}

engine::Routine MatchMaker::ConcludePrivateHost(StepResult hosted, SuccessCallback onSuccess) {
  if (!hosted.success) {
    FailOperation(hosted.reason);
    co_return;
  }
  bool completed = false;
  {
    engine::Routine complete = CompleteHostConnection(false, std::move(onSuccess), completed);
    co_await complete;
  }
  if (completed) FinishOperation();
}

engine::Routine MatchMaker::HostGeneratedRoom(std::string region, RoomLobbyType lobbyType,
                                              Completion completion) {
  int attempt = 0;
  net::ShutdownReason lastFailure = net::ShutdownReason::Error;
  while (true) {
    std::string code = RoomCode::Create(region);
    StepResult hosted;
    {
      engine::Routine host =
          HostRoom(region, code, lobbyType, [&hosted](bool ok, net::ShutdownReason reason) {
            hosted = {ok, reason};
          });
      co_await host;
    }
    if (hosted.success) {
      if (completion) completion(true, net::ShutdownReason::Ok);
      co_return;
    }
    lastFailure = hosted.reason;
    if (hosted.reason != net::ShutdownReason::RoomNameAlreadyExists) break;
    if (++attempt >= 3) break;
  }
  if (completion) completion(false, lastFailure);
}

engine::Routine MatchMaker::JoinRoomCodeRoutine(std::string sessionCode, SuccessCallback onSuccess,
                                                bool hostIfMissing) {
  // A code that cannot lead anywhere is refused before the live room is left.
  if (!RoomCode::IsThisRoomCodeValid(sessionCode)) {
    FailOperation(net::ShutdownReason::InvalidArguments);
    co_return;
  }
  std::string region = RoomCode::ExtractRegion(sessionCode);
  if (!net::NetworkConfig::Of(GetApp()).ServesRegion(region)) {
    FailOperation(net::ShutdownReason::InvalidRegion);
    co_return;
  }
  // The code is looked up while a room this app hosts (or is in) goes on: it is left only once
  // the join is certain (the host or join start below shuts it down first), so a code that
  // names no room, a full room or another version keeps it.

  AuthResult auth;
  {
    engine::Routine login = Login(auth);
    co_await login;
  }
  if (!auth.success) {
    FailOperation(net::ShutdownReason::CustomAuthenticationFailed);
    co_return;
  }

  // A join by code cannot be cancelled, so this browser is not remembered. The browse names
  // the code, which lists the room even though private rooms are not listed.
  std::optional<SessionBrowseResult> browse;
  {
    auto browser = std::make_unique<SessionLobbyBrowser>(GetApp());
    engine::Routine run =
        browser->Browse(Template(), region, SessionBrowseTimeout, auth.values, sessionCode,
                        [&browse](const SessionBrowseResult& r) { browse = r; });
    co_await run;
  }
  if (!browse) {
    FailOperation(net::ShutdownReason::Error);
    co_return;
  }
  if (!browse->Succeeded) {
    FailOperation(browse->FailureReason);
    co_return;
  }

  const net::SessionInfo* found = nullptr;
  for (const net::SessionInfo& s : browse->Sessions) {
    if (s.IsValid && engine::text::EqualsIgnoreCaseInvariant(s.Name, sessionCode)) {
      found = &s;
      break;
    }
  }
  if (!found) {
    if (!hostIfMissing) {
      FailOperation(net::ShutdownReason::RoomNotFound);
      co_return;
    }
    localPlayerLobbyConnectType = PlayerLobbyConnectType::Host;
    StepResult hosted;
    {
      engine::Routine host = HostRoom(region, sessionCode, RoomLobbyType::Private,
                                      [&hosted](bool ok, net::ShutdownReason reason) {
                                        hosted = {ok, reason};
                                      });
      co_await host;
    }
    {
      engine::Routine conclude = ConcludePrivateHost(hosted, std::move(onSuccess));
      co_await conclude;
    }
    co_return;
  }

  if (!MatchmakingSessionPolicy::IsCompatibleVersion(found, appVersion)) {
    OnVersionMismatch.Invoke(MatchmakingSessionPolicy::GetVersionMismatch(found, appVersion));
    FinishOperation();
    co_return;
  }
  RoomLobbyType kind = RoomLobbyType::Private;
  MatchmakingSessionPolicy::TryGetLobbyType(found, kind);
  if (!MatchmakingSessionPolicy::HasRoomCodeSlot(found, kind)) {
    FailOperation(net::ShutdownReason::RoomIsFull);
    co_return;
  }
  std::string name = found->Name;
  bool currentProtocol = MatchmakingSessionPolicy::UsesCurrentConnectionProtocol(found);
  StepResult joined;
  {
    engine::Routine join =
        JoinKnownSession(name, region, kind, LobbyJoinIntent::RoomCode, currentProtocol,
                         [&joined](bool ok, net::ShutdownReason reason) {
                           joined = {ok, reason};
                         });
    co_await join;
  }
  if (!joined.success) {
    FailOperation(joined.reason);
    co_return;
  }
  bool completed = false;
  {
    engine::Routine complete = CompleteClientConnection(std::move(onSuccess), completed);
    co_await complete;
  }
  if (completed) FinishOperation();
}

engine::Routine MatchMaker::PlaySinglePlayerRoutine(SuccessCallback onSuccess) {
  if (auto* overlay = ScreenHook<IConnectingOverlay>()) overlay->ShowLoading("Creating AI players");
  {
    float seconds = GetApp().GetRandom().Range(1.0f, 2.0f);
    engine::WaitFor wait = engine::WaitSeconds(seconds);
    co_await wait;
  }
  {
    engine::Routine shutdown = ShutdownCurrentRunner();
    co_await shutdown;
  }
  // The framework picks the region; a generated code names that region, so it can be re-joined.
  net::NetworkConfig& network = net::NetworkConfig::Of(GetApp());
  network.FixedRegion = "";
  std::string region = network.StartRegion();
  std::string sessionName = testSessionName.empty() ? RoomCode::Create(region) : testSessionName;
  StepResult hosted;
  {
    engine::Routine host = HostRoom(region, sessionName, RoomLobbyType::Private,
                                    [&hosted](bool ok, net::ShutdownReason reason) {
                                      hosted = {ok, reason};
                                    });
    co_await host;
  }
  if (!hosted.success) {
    FailOperation(hosted.reason);
    co_return;
  }
  // The host's own record; a room that ends meanwhile ends the wait too.
  {
    engine::WaitFor populated =
        engine::WaitUntil([this] { return PlayerRegistry::IsFullyPopulated() || !IsActiveHost(); });
    co_await populated;
  }
  if (!RoomRuns()) {
    engine::Routine fail = FailBecauseRoomEnded(roomShutdownReason_);
    co_await fail;
    co_return;
  }
  onLobbyConnected.Invoke(true);
  if (auto* overlay = ScreenHook<IConnectingOverlay>()) overlay->HideLoading();
  if (auto* lobby = ScreenHook<ILobbyStartButton>()) lobby->OnClickedStartGameButton();
  if (onSuccess) onSuccess();
  FinishOperation();
}

}  // namespace game
