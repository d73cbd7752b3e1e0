#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/room/session_hooks.h"
#include "core/session/matchmaking_region_resolver.h"
#include "core/session/matchmaking_slot_tracker.h"
#include "core/session/nimbra_auth_client.h"
#include "core/session/session_types.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/routine.h"
#include "engine/task.h"
#include "net/net_types.h"
#include "net/network_object.h"
#include "net/network_runner.h"
#include "net/runner_callbacks.h"

namespace game {

class SessionLobbyBrowser;
struct MatchMakerSettings;

// The session layer: owns the one live session runner, starts it as host or client, shuts it
// down, and reports through its events. The menus call the Try entry points; one operation runs
// at a time behind the busy gate and reports each failure once. Main thread only.
class MatchMaker : public engine::Component,
                   public net::INetworkRunnerCallbacks,
                   public IRoomSession {
 public:
  static MatchMaker* I();

  using SuccessCallback = std::function<void()>;
  // Success flag and shutdown reason of a step.
  using Completion = std::function<void(bool success, net::ShutdownReason reason)>;
  using AuthCompletion =
      std::function<void(bool success, std::optional<net::AuthenticationValues> values)>;

  static constexpr int MaxMatchmakingRegionAttempts = 3;
  static constexpr double SessionBrowseTimeout = 2.5;
  static constexpr const char* DefaultAppVersion = "0.1.0";

  // --- Settings
  std::optional<net::NetworkRunnerTemplate> RunnerTemplate;
  std::optional<net::NetworkPrefabId> ManagerTemplate;
  // Session name of single-player rooms; empty draws a fresh room code each time.
  std::string testSessionName;
  int maxAllowedMatchmakingPing = 70;
  bool useCustomNimbraAuthentication = false;
  std::string nimbraAuthTokenEndpoint;
  int editorAndroidVersionCode = 4;
  float nimbraAuthRequestTimeoutSeconds = 10;
  // This app's version string (advertised, sent in connection tokens and token requests).
  std::string appVersion = DefaultAppVersion;

  void ApplySettings(const MatchMakerSettings& settings);
  // A runner template whose runners carry the host-away informer.
  static net::NetworkRunnerTemplate DefaultRunnerTemplate();

  // --- Public state
  // The live session runner, or null.
  net::NetworkRunner* Runner() const;
  PlayerLobbyConnectType localPlayerLobbyConnectType = PlayerLobbyConnectType::Host;
  RoomLobbyType CurrentLobbyType() const override { return currentLobbyType_; }
  PlayerLobbyConnectType LocalPlayerLobbyConnectType() const override {
    return localPlayerLobbyConnectType;
  }
  bool IsIntentionalEndShutdown() const { return _intentionalEndShutdown; }
  bool UseCustomNimbraAuthentication() const { return useCustomNimbraAuthentication; }
  void SetUseCustomNimbraAuthentication(bool on) { useCustomNimbraAuthentication = on; }

  // Read-only views of the operation flags.
  bool IsBusy() const { return _isBusy; }
  bool IsMatchmaking() const { return _isMatchmaking; }
  bool IsWaitingForMatchmakingPlayer() const { return _isWaitingForMatchmakingPlayer; }
  bool IsCancellingMatchmaking() const { return _isCancellingMatchmaking; }
  bool IsMatchmakingClosedBecauseGameStarted() const {
    return _matchmakingClosedBecauseGameStarted;
  }
  bool IsLobbyMonitorRunning() const;
  const MatchmakingSlotTracker& SlotTracker() const { return _slotTracker; }
  // The code a re-join of the current room uses: its session name when that is a room code
  // naming the region the room lives in, else "" (the room cannot be re-joined).
  std::string ReJoinCode() const;

  // --- Events
  engine::Event<> onTryHostSession;
  engine::Event<> onTryJoinSession;
  engine::Event<> onTryMatchmaking;
  engine::Event<bool> onLobbyConnected;
  engine::Event<bool> onMatchmakingResult;
  engine::Event<> onMatchmakingLobbyPlayerWait;
  engine::Event<net::ShutdownReason> OnConnectionFailed;
  engine::Event<VersionMismatchType> OnVersionMismatch;
  engine::Event<NimbraAuthFailure> OnNimbraAuthenticationFailed;

  // --- Entry points (return at once; the work runs as a routine)
  void TryHostSession(SuccessCallback onSuccess = {});
  void TryFindMatchmakingSession(SuccessCallback onSuccess = {});
  void TryJoinSession(std::string_view roomCode, SuccessCallback onSuccess = {});
  void TryJoinLastSession(std::string_view roomCode, SuccessCallback onSuccess = {});
  void TryPlaySinglePlayer(SuccessCallback onSuccess = {});
  // The gate alone.
  bool BeginOperation();
  void CancelMatchmakingWait();

  void SetRoomPrivate(bool isPrivate) override;
  void CloseMatchmakingBecauseGameStarted() override;
  void ShutdownSessionForEndGame();
  void MarkIntentionalEndShutdown() override;
  // Leaves the room with `reason`; the task completes once the runner is gone.
  engine::Task<bool> ForceLeaveLobby(net::ShutdownReason reason);
  bool IsActiveHost() const;

  // Trimmed and upper-cased; no code becomes "".
  static std::string NormalizeRoomCode(std::string_view code);

  // --- Runner callbacks (act only for Runner())
  void OnPlayerJoined(net::NetworkRunner* runner, net::PlayerRef player) override;
  void OnPlayerLeft(net::NetworkRunner* runner, net::PlayerRef player) override;
  void OnConnectRequest(net::NetworkRunner* runner, net::ConnectRequest& request,
                        std::span<const uint8_t> token) override;
  void OnShutdown(net::NetworkRunner* runner, net::ShutdownReason reason) override;
  void OnDisconnectedFromServer(net::NetworkRunner* runner,
                                net::NetDisconnectReason reason) override;
  void OnConnectFailed(net::NetworkRunner* runner, net::NetConnectFailedReason reason) override;
  void OnCloudConnectionLost(net::NetworkRunner* runner, net::ShutdownReason reason,
                             bool reconnecting);

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // What an awaited step reported.
  struct StepResult {
    bool success = false;
    net::ShutdownReason reason = net::ShutdownReason::Error;
  };
  struct AuthResult {
    bool success = false;
    std::optional<net::AuthenticationValues> values;
  };
  // A fresh runner after the login: its values, or why the session cannot start.
  struct RunnerSetup {
    bool success = false;
    net::ShutdownReason reason = net::ShutdownReason::Error;
    std::optional<net::AuthenticationValues> authValues;
  };
  // How a runner start ended: ok, or the reason it failed.
  struct StartOutcome {
    bool ok = false;
    net::ShutdownReason reason = net::ShutdownReason::Error;
  };

  bool Gate();
  // Remembers the routine of the operation the gate just accepted (when it is still running).
  void TrackOperation(engine::RoutineHandle routine);
  // The operation was ended from outside (the room shut down, a forced leave): its routine ends
  // quietly, so it reports nothing more and cannot clear the gate of a later operation.
  void StopOperationRoutine();
  void FinishOperation();
  void FailOperation(net::ShutdownReason reason);
  void ClearOperationFlags();
  void ResetAfterShutdown();
  void SubscribeCloudLost();
  void UnsubscribeCloudLost();
  const net::NetworkRunnerTemplate* Template() const;

  // Runner primitives.
  net::NetworkRunner* CreateRunner(const std::string& runnerName, bool spawnManager);
  engine::Routine ShutdownCurrentRunner();
  // Waits for a runner start (none when it could not be made) and shuts the runner down when
  // the start fails; a faulted task is logged as `what` ("Host", "Join").
  engine::Routine AwaitRunnerStart(engine::Task<net::StartGameResult> start, std::string what,
                                   bool logAsError, StartOutcome& outcome);
  engine::Routine HostRoom(std::string region, std::string sessionName, RoomLobbyType lobbyType,
                           Completion completion);
  engine::Routine JoinKnownSession(std::string sessionName, std::string region,
                                   RoomLobbyType lobbyType, LobbyJoinIntent intent,
                                   bool useCurrentConnectionProtocol, Completion completion);
  // After the 0.5 s wait the room must still run; otherwise the operation fails with the reason
  // the room's shutdown recorded and `completed` stays false.
  engine::Routine CompleteHostConnection(bool matchmakingHost, SuccessCallback onSuccess,
                                         bool& completed);
  engine::Routine CompleteClientConnection(SuccessCallback onSuccess, bool& completed);
  // The room's runner exists and runs.
  bool RoomRuns() const;
  // Ends an operation whose room stopped under it: the stopped runner goes, then the failure.
  engine::Routine FailBecauseRoomEnded(net::ShutdownReason reason);
  engine::Routine CreateNimbraAuthenticationValues(AuthCompletion completion);
  // Logs in and keeps the outcome in `auth`.
  engine::Routine Login(AuthResult& auth);
  // Shuts down the current runner, sets the region, creates the session's runner and logs in.
  engine::Routine PrepareSessionRunner(std::string region, RoomLobbyType lobbyType,
                                       std::string runnerName, bool host, RunnerSetup& setup);
  // Ends a private room's host flow: its failure, or the host connection and the operation.
  engine::Routine ConcludePrivateHost(StepResult hosted, SuccessCallback onSuccess);

  void SyncLobbyType(RoomLobbyType lobbyType);
  void UpdateRoomAdvertisement();

  // Flows.
  engine::Routine HostPrivateRoomRoutine(SuccessCallback onSuccess);
  engine::Routine HostGeneratedRoom(std::string region, RoomLobbyType lobbyType,
                                    Completion completion);
  engine::Routine JoinRoomCodeRoutine(std::string sessionCode, SuccessCallback onSuccess,
                                      bool hostIfMissing);
  engine::Routine PlaySinglePlayerRoutine(SuccessCallback onSuccess);

  // Matchmaking.
  engine::Routine MatchmakingRoutine(SuccessCallback onSuccess);
  engine::Routine CancelMatchmakingWaitRoutine();
  void BeginMatchmakingPlayerWait();
  void EndMatchmakingPlayerWait();
  void StartMatchmakingLobbyMonitor();
  engine::Routine MatchmakingLobbyMonitorRoutine();
  bool IsMatchmakingRoutineRunning() const;

  // Shutdown.
  engine::Routine ForceLeaveLobbyRoutine(net::ShutdownReason reason, engine::TaskSource<bool> done);
  engine::Routine IntentionalEndShutdownRoutine();

  net::NetworkRunner* runner_ = nullptr;
  RoomLobbyType currentLobbyType_ = RoomLobbyType::Private;
  MatchmakingRegionResolver _regionResolver;
  MatchmakingSlotTracker _slotTracker;

  bool _isBusy = false;
  bool _isMatchmaking = false;
  bool _isShuttingDownRunner = false;
  bool _matchmakingClosedBecauseGameStarted = false;
  bool _intentionalEndShutdown = false;
  bool _isStartingIntentionalEndShutdown = false;
  bool _isWaitingForMatchmakingPlayer = false;
  bool _isCancellingMatchmaking = false;

  // The routine of the running operation (matchmaking included).
  engine::RoutineHandle operationRoutine_ = 0;
  engine::RoutineHandle lobbyMonitorRoutine_ = 0;
  SessionLobbyBrowser* _activeSessionLobbyBrowser = nullptr;
  std::optional<NimbraAuthFailure> _lastTokenAuthFailure;

  // The reason the room's runner last shut down with (error until it does).
  net::ShutdownReason roomShutdownReason_ = net::ShutdownReason::Error;

  bool duplicate_ = false;
  int cloudLostHandle_ = 0;
};

}  // namespace game
