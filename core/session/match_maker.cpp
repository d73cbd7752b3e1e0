// The session manager: data, the operation gate, runner primitives, the private / matchmaking
// switch, the advertisement and admission.
//
// Routines here follow session_routines.h: nothing non-trivial is built inside a co_await.

#include "core/session/match_maker.h"

#include <algorithm>

#include "core/app/game_manager.h"
#include "core/room/lobby_info.h"
#include "core/session/host_app_background_informer.h"
#include "core/session/match_maker_settings.h"
#include "core/session/matchmaking_connection_token.h"
#include "core/session/matchmaking_session_policy.h"
#include "core/session/room_code.h"
#include "core/session/runner_liveness.h"
#include "core/session/session_routines.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/text.h"
#include "net/network_config.h"

namespace game {

MatchMaker* MatchMaker::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<MatchMaker>() : nullptr;
}

net::NetworkRunnerTemplate MatchMaker::DefaultRunnerTemplate() {
  net::NetworkRunnerTemplate t;
  // Puts the informer on the runner's own object, where it looks for its runner with GetComponent.
  t.build = [](engine::SceneObject& o) { o.AddComponent<HostAppBackgroundInformer>(); };
  return t;
}

void MatchMaker::ApplySettings(const MatchMakerSettings& s) {
  useCustomNimbraAuthentication = s.useCustomNimbraAuthentication;
  nimbraAuthTokenEndpoint = s.nimbraAuthTokenEndpoint;
  nimbraAuthRequestTimeoutSeconds = s.nimbraAuthRequestTimeoutSeconds;
  editorAndroidVersionCode = s.editorAndroidVersionCode;
  testSessionName = s.testSessionName;
  maxAllowedMatchmakingPing = s.maxAllowedMatchmakingPing;
}

// --- Lifecycle

void MatchMaker::Awake() {
  engine::App& app = GetApp();
  if (app.Singleton<MatchMaker>()) {
    // The first session manager stays registered and this one goes. The flag keeps Start and
    // OnDestroy from acting for an object that never took the singleton's place.
    duplicate_ = true;
    app.Destroy(GetObject());
    return;
  }
  app.SetSingleton<MatchMaker>(this);
  app.SetSingleton<IRoomSession>(this);
  _slotTracker = MatchmakingSlotTracker([&app] { return app.GetTime().realtimeSinceStartup; });
}

void MatchMaker::Start() {
  if (!duplicate_) SubscribeCloudLost();
}

void MatchMaker::OnDisable() {
  UnsubscribeCloudLost();
}

void MatchMaker::OnDestroy() {
  UnsubscribeCloudLost();
  if (duplicate_) return;
  // A runner that outlives the session manager must not call back into it.
  if (net::NetworkRunner* runner = Runner()) {
    runner->RemoveCallbacks(this);
    runner->OnPlayerJoinedEvent.RemoveAll(this);
  }
  runner_ = nullptr;
  engine::App& app = GetApp();
  // Cleared only while it still points here, so another object's registration is kept.
  if (app.Singleton<IRoomSession>() == this) app.SetSingleton<IRoomSession>(nullptr);
}

void MatchMaker::SubscribeCloudLost() {
  // A handle other than 0 means subscribed, so a second call adds no second callback.
  if (cloudLostHandle_) return;
  cloudLostHandle_ = net::NetworkConfig::Of(GetApp()).CloudConnectionLost.Add(
      [this](net::NetworkRunner* runner, net::ShutdownReason reason, bool reconnecting) {
        OnCloudConnectionLost(runner, reason, reconnecting);
      });
}

void MatchMaker::UnsubscribeCloudLost() {
  if (!cloudLostHandle_) return;
  net::NetworkConfig::Of(GetApp()).CloudConnectionLost.Remove(cloudLostHandle_);
  cloudLostHandle_ = 0;
}

// --- State

net::NetworkRunner* MatchMaker::Runner() const {
  // runner_ can outlast the runner it points to, so it is checked for life on each call. Ask again
  // after a co_await instead of keeping the pointer.
  return IsLiveRunner(GetApp(), runner_) ? runner_ : nullptr;
}

bool MatchMaker::IsActiveHost() const {
  net::NetworkRunner* runner = Runner();
  return runner && runner->IsRunning() && runner->IsServer();
}

bool MatchMaker::IsLobbyMonitorRunning() const {
  return lobbyMonitorRoutine_ != 0 && IsRoutineRunning(lobbyMonitorRoutine_);
}

bool MatchMaker::IsMatchmakingRoutineRunning() const {
  // operationRoutine_ also holds host and join operations, so the matchmaking flag is needed as
  // well.
  return _isMatchmaking && operationRoutine_ != 0 && IsRoutineRunning(operationRoutine_);
}

// Gives the session's name only when it is a valid room code whose region part equals the
// session's own region; in any other case the text is empty.
std::string MatchMaker::ReJoinCode() const {
  net::NetworkRunner* runner = Runner();
  if (!runner || !runner->SessionInfo().IsValid()) return "";
  const std::string& code = runner->SessionInfo().Name();
  if (!RoomCode::IsThisRoomCodeValid(code)) return "";
  if (RoomCode::ExtractRegion(code) != runner->SessionInfo().Region()) return "";
  return code;
}

const net::NetworkRunnerTemplate* MatchMaker::Template() const {
  // The pointer leads into the optional, so it holds only until RunnerTemplate is changed or
  // reset.
  return RunnerTemplate ? &*RunnerTemplate : nullptr;
}

std::string MatchMaker::NormalizeRoomCode(std::string_view code) {
  // For example, " ab12 " becomes "AB12".
  return engine::text::ToUpperInvariant(engine::text::Trim(code));
}

// --- The gate and the end of an operation

bool MatchMaker::Gate() {
  // One operation runs at a time: a caller that gets false must start nothing. Passing clears what
  // the previous operation left and takes the gate, which stays taken until ClearOperationFlags.
  if (_isBusy) return false;
  _intentionalEndShutdown = false;
  _isStartingIntentionalEndShutdown = false;
  _isWaitingForMatchmakingPlayer = false;
  _isCancellingMatchmaking = false;
  _isBusy = true;
  return true;
}

bool MatchMaker::BeginOperation() {
  return Gate();
}

// Opens the gate and forgets the routine without stopping it, because this also runs from inside
// that routine, for example through FailBecauseRoomEnded.
void MatchMaker::ClearOperationFlags() {
  _isBusy = false;
  _isMatchmaking = false;
  _isWaitingForMatchmakingPlayer = false;
  _isCancellingMatchmaking = false;
  operationRoutine_ = 0;
  _activeSessionLobbyBrowser = nullptr;
}

// When an operation ends before StartRoutine returns, ClearOperationFlags has already set the
// handle to 0; storing the routine then would bring back a dead handle.
void MatchMaker::TrackOperation(engine::RoutineHandle routine) {
  // The routine may already have ended (and the operation with it).
  if (_isBusy && IsRoutineRunning(routine)) operationRoutine_ = routine;
}

// Leaves _isBusy set, so no new operation can start until ClearOperationFlags has run as well.
void MatchMaker::StopOperationRoutine() {
  if (operationRoutine_) StopRoutine(operationRoutine_);
  operationRoutine_ = 0;
  // The browser lived in the stopped routine.
  _activeSessionLobbyBrowser = nullptr;
}

void MatchMaker::FinishOperation() {
  ClearOperationFlags();
}

void MatchMaker::FailOperation(net::ShutdownReason reason) {
  // The flags are cleared before the events, so a listener may start the next operation at once.
  // Clearing them afterwards would wipe that operation's busy flag.
  ClearOperationFlags();
  if (reason == net::ShutdownReason::CustomAuthenticationFailed && _lastTokenAuthFailure) {
    // Moved out and reset before the event, since a listener that tries again starts a login that
    // resets the stored failure. This event replaces OnConnectionFailed, so a failure raises one
    // of the two.
    NimbraAuthFailure failure = std::move(*_lastTokenAuthFailure);
    _lastTokenAuthFailure.reset();
    OnNimbraAuthenticationFailed.Invoke(failure);
    return;
  }
  OnConnectionFailed.Invoke(reason);
}

// --- Entry points

void MatchMaker::TryHostSession(SuccessCallback onSuccess) {
  engine::App::Scope scope(GetApp());
  if (!Gate()) return;
  // Set before the event so that its listeners already read the new connect type.
  localPlayerLobbyConnectType = PlayerLobbyConnectType::Host;
  onTryHostSession.Invoke();
  TrackOperation(StartRoutine(HostPrivateRoomRoutine(std::move(onSuccess))));
}

void MatchMaker::TryFindMatchmakingSession(SuccessCallback onSuccess) {
  engine::App::Scope scope(GetApp());
  if (!Gate()) return;
  // The gate does not touch this flag; ClearOperationFlags resets it when the operation ends.
  _isMatchmaking = true;
  localPlayerLobbyConnectType = PlayerLobbyConnectType::WithMatchmaking;
  onTryMatchmaking.Invoke();
  TrackOperation(StartRoutine(MatchmakingRoutine(std::move(onSuccess))));
}

void MatchMaker::TryJoinSession(std::string_view roomCode, SuccessCallback onSuccess) {
  engine::App::Scope scope(GetApp());
  if (!Gate()) return;
  localPlayerLobbyConnectType = PlayerLobbyConnectType::WithCode;
  onTryJoinSession.Invoke();
  // NormalizeRoomCode makes a string of its own, which the routine needs because the caller's view
  // may be gone when it resumes.
  TrackOperation(
      StartRoutine(JoinRoomCodeRoutine(NormalizeRoomCode(roomCode), std::move(onSuccess), false)));
}

// Differs from TryJoinSession only in the last argument given to the shared routine; listeners get
// the same event.
void MatchMaker::TryJoinLastSession(std::string_view roomCode, SuccessCallback onSuccess) {
  engine::App::Scope scope(GetApp());
  if (!Gate()) return;
  localPlayerLobbyConnectType = PlayerLobbyConnectType::WithCode;
  onTryJoinSession.Invoke();
  TrackOperation(
      StartRoutine(JoinRoomCodeRoutine(NormalizeRoomCode(roomCode), std::move(onSuccess), true)));
}

void MatchMaker::TryPlaySinglePlayer(SuccessCallback onSuccess) {
  engine::App::Scope scope(GetApp());
  if (!Gate()) return;
  // Playing alone counts as hosting, but unlike the other entry points it raises no event of its
  // own.
  localPlayerLobbyConnectType = PlayerLobbyConnectType::Host;
  TrackOperation(StartRoutine(PlaySinglePlayerRoutine(std::move(onSuccess))));
}

// --- Runner primitives

net::NetworkRunner* MatchMaker::CreateRunner(const std::string& runnerName, bool spawnManager) {
  // Gives null when there is no template. The new runner is not stored here: the caller must put
  // it in runner_, or Runner() will not find it.
  const net::NetworkRunnerTemplate* tmpl = Template();
  if (!tmpl) {
    engine::LogError("[MatchMaker] Cannot create " + runnerName +
                     ": the runner template is missing.");
    return nullptr;
  }
  net::NetworkRunner& runner = tmpl->Instantiate(GetApp(), runnerName);
  // Drops the reason left by an earlier runner, so that CompleteHostConnection and
  // CompleteClientConnection cannot report an old one for this room.
  roomShutdownReason_ = net::ShutdownReason::Error;
  runner.ProvideInput = true;
  runner.AddCallbacks(this);
  if (spawnManager) {
    runner.OnPlayerJoinedEvent.Add(this, [this](net::NetworkRunner* r, net::PlayerRef player) {
      // The joins of clients come through here too, so without this test each of them would spawn
      // another room manager.
      if (!r->IsServer() || player != r->LocalPlayer()) return;
      if (!ManagerTemplate) {
        engine::LogError("[MatchMaker] No room manager template to spawn.");
        return;
      }
      // glm::quat takes w first, so this is the identity rotation.
      r->Spawn(*ManagerTemplate, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), player);
    });
  }
  return &runner;
}

engine::Routine MatchMaker::ShutdownCurrentRunner() {
  net::NetworkRunner* runner = Runner();
  // Cleared before the wait: Runner() is null during the whole shutdown, and callbacks that
  // compare against it ignore the old runner.
  runner_ = nullptr;
  if (!runner) co_return;
  // Cleared also when the routine is stopped while it waits.
  struct ShuttingDown {
    bool& flag;
    ~ShuttingDown() { flag = false; }
  } shuttingDown{_isShuttingDownRunner};
  _isShuttingDownRunner = true;
  // Detached before Shutdown, so this planned end does not come back to this object as a callback.
  runner->RemoveCallbacks(this);
  runner->OnPlayerJoinedEvent.RemoveAll(this);
  engine::Task<net::ShutdownReason> done = runner->Shutdown(false, net::ShutdownReason::Ok, false);
  if (!done.IsCompleted()) {
    engine::WaitFor wait = WaitForTask(done);
    co_await wait;
  }
  // The runner may have been destroyed during the wait, so its object is touched only after a
  // fresh check.
  if (IsLiveRunner(GetApp(), runner)) GetApp().Destroy(runner->GetObject());
  _slotTracker.Reset();
}

// Calls `completion` once before it ends: true without values when custom authentication is off,
// true with values on success, false on failure. The failure is kept in _lastTokenAuthFailure,
// where FailOperation picks it up.
engine::Routine MatchMaker::CreateNimbraAuthenticationValues(AuthCompletion completion) {
  _lastTokenAuthFailure.reset();
  if (!useCustomNimbraAuthentication) {
    if (completion) completion(true, std::nullopt);
    co_return;
  }
  std::optional<NimbraAuthTokenResult> result;
  // The callback writes into a local of this routine, which lives in the coroutine's frame and so
  // lasts over the co_await.
  engine::Routine request = NimbraAuthClient::RequestAuthenticationValues(
      GetApp(), nimbraAuthTokenEndpoint, editorAndroidVersionCode, nimbraAuthRequestTimeoutSeconds,
      appVersion, [&result](const NimbraAuthTokenResult& r) { result = r; });
  co_await request;
  if (result && result->Success) {
    if (completion) completion(true, result->AuthValues);
    co_return;
  }
  // A request that ended without a result or without details is stored as the generic failure, so
  // each failed login leaves something to report.
  _lastTokenAuthFailure =
      result && result->Failure ? *result->Failure : NimbraAuthFailure::Generic();
  if (completion) completion(false, std::nullopt);
}

// Turns the completion callback into a result the caller can read after its co_await. `auth` is
// held by reference and must outlive this routine.
engine::Routine MatchMaker::Login(AuthResult& auth) {
  auth = {};
  engine::Routine login = CreateNimbraAuthenticationValues(
      [&auth](bool ok, std::optional<net::AuthenticationValues> v) {
        auth.success = ok;
        auth.values = std::move(v);
      });
  co_await login;
}

// Leaves a logged-in runner in runner_, ready for StartGame: the old runner goes down, the region
// and lobby type are set, then the new one is made. On failure `setup` holds the reason and
// runner_ is null, so the caller has nothing to tidy up.
engine::Routine MatchMaker::PrepareSessionRunner(std::string region, RoomLobbyType lobbyType,
                                                 std::string runnerName, bool host,
                                                 RunnerSetup& setup) {
  setup = {};
  {
    engine::Routine shutdown = ShutdownCurrentRunner();
    co_await shutdown;
  }
  // The region belongs to the App's configuration and not to a runner, so it changes only after
  // the old runner is down and before the new one exists.
  net::NetworkConfig::Of(GetApp()).FixedRegion = region;
  // A newly hosted room begins with matchmaking open, whatever the last one ended with.
  if (host) _matchmakingClosedBecauseGameStarted = false;
  currentLobbyType_ = lobbyType;
  _slotTracker.Reset();
  // Stored before the login, so that ShutdownCurrentRunner finds this runner when the login fails.
  runner_ = CreateRunner(runnerName, host);
  if (!runner_) {
    setup.reason = net::ShutdownReason::Error;
    co_return;
  }

  AuthResult auth;
  {
    engine::Routine login = Login(auth);
    co_await login;
  }
  if (!auth.success) {
    engine::Routine shutdown = ShutdownCurrentRunner();
    co_await shutdown;
    setup.reason = net::ShutdownReason::CustomAuthenticationFailed;
    co_return;
  }
  setup.success = true;
  setup.reason = net::ShutdownReason::Ok;
  setup.authValues = std::move(auth.values);
}

// Waits for a start and sorts its end into `outcome`. A missing task, a fault and a refused start
// all fall through to the shutdown at the end, so after a failure the caller only has to report.
engine::Routine MatchMaker::AwaitRunnerStart(engine::Task<net::StartGameResult> start,
                                             std::string what, bool logAsError,
                                             StartOutcome& outcome) {
  outcome = {};
  if (start.IsValid()) {
    if (!start.IsCompleted()) {
      engine::WaitFor wait = WaitForTask(start);
      co_await wait;
    }
    // Tested before Result() is read, since a faulted task has a fault in place of a result; the
    // outcome then keeps its default reason.
    if (start.IsFaulted()) {
      std::string line = "[MatchMaker] " + what + " task failed: " + start.Fault();
      if (logAsError)
        engine::LogError(line);
      else
        engine::LogWarning(line);
    } else if (!start.Result().Ok) {
      outcome.reason = start.Result().ShutdownReason;
    } else {
      outcome.ok = true;
      outcome.reason = net::ShutdownReason::Ok;
      co_return;
    }
  }
  engine::Routine shutdown = ShutdownCurrentRunner();
  co_await shutdown;
}

// Prepares a runner, starts it as host and advertises the room. `completion` gets one call at the
// end, and after a failure the runner is already shut down by then.
engine::Routine MatchMaker::HostRoom(std::string region, std::string sessionName,
                                     RoomLobbyType lobbyType, Completion completion) {
  auto report = [&completion](bool ok, net::ShutdownReason reason) {
    if (completion) completion(ok, reason);
  };
  RunnerSetup setup;
  {
    engine::Routine prepare =
        PrepareSessionRunner(region, lobbyType, "HostRunner_" + sessionName, true, setup);
    co_await prepare;
  }
  if (!setup.success) {
    report(false, setup.reason);
    co_return;
  }

  // Stays empty (no start) when the runner is gone or the start throws.
  engine::Task<net::StartGameResult> start;
  // AwaitRunnerStart takes the empty task for a failure and cleans up, so the catch only has to
  // log.
  try {
    net::StartGameArgs args;
    args.Mode = net::GameMode::Host;
    args.SessionName = sessionName;
    args.PlayerCount = MatchmakingSessionPolicy::MaxRoomPlayers;
    args.AuthValues = setup.authValues;
    bool matchmaking = lobbyType == RoomLobbyType::Matchmaking;
    // Opening figures: 3 matchmaking and 4 invite slots in a matchmaking room, 0 and 7 in a
    // private one. UpdateRoomAdvertisement puts counted figures in their place once the room runs.
    args.SessionProperties = MatchmakingSessionPolicy::CreateProperties(
        appVersion, lobbyType, matchmaking ? 3 : 0, matchmaking ? 4 : 7, false);
    // Private rooms are never listed; a join by code names the room in its browse.
    args.IsVisible = matchmaking;
    if (net::NetworkRunner* runner = Runner()) start = runner->StartGame(args);
  } catch (const std::exception& e) {
    engine::LogError(std::string("[MatchMaker] Host start failed: ") + e.what());
  }
  StartOutcome outcome;
  {
    engine::Routine finish = AwaitRunnerStart(start, "Host", true, outcome);
    co_await finish;
  }
  if (!outcome.ok) {
    report(false, outcome.reason);
    co_return;
  }
  UpdateRoomAdvertisement();
  report(true, net::ShutdownReason::Ok);
}

// Follows the same steps as HostRoom with a client runner, but logs a failed start as a warning
// and leaves the advertisement to the host.
engine::Routine MatchMaker::JoinKnownSession(std::string sessionName, std::string region,
                                             RoomLobbyType lobbyType, LobbyJoinIntent intent,
                                             bool useCurrentConnectionProtocol,
                                             Completion completion) {
  auto report = [&completion](bool ok, net::ShutdownReason reason) {
    if (completion) completion(ok, reason);
  };
  RunnerSetup setup;
  {
    engine::Routine prepare =
        PrepareSessionRunner(region, lobbyType, "ClientRunner_" + sessionName, false, setup);
    co_await prepare;
  }
  if (!setup.success) {
    report(false, setup.reason);
    co_return;
  }

  // Stays empty (no start) when the runner is gone or the start throws.
  engine::Task<net::StartGameResult> start;
  try {
    net::StartGameArgs args;
    args.Mode = net::GameMode::Client;
    args.SessionName = sessionName;
    // A name that is no longer hosted must fail the join and not open a new room under that name.
    args.EnableClientSessionCreation = false;
    args.AuthValues = setup.authValues;
    // This is the token the host reads in OnConnectRequest. The current form carries the version
    // and the intent; the legacy form is made from the version alone.
    args.ConnectionToken = useCurrentConnectionProtocol
                               ? MatchmakingConnectionToken::Create(appVersion, intent)
                               : MatchmakingConnectionToken::CreateLegacy(appVersion);
    if (net::NetworkRunner* runner = Runner()) start = runner->StartGame(args);
  } catch (const std::exception& e) {
    engine::LogWarning(std::string("[MatchMaker] Join start failed: ") + e.what());
  }
  StartOutcome outcome;
  {
    engine::Routine finish = AwaitRunnerStart(start, "Join", false, outcome);
    co_await finish;
  }
  report(outcome.ok, outcome.reason);
}

bool MatchMaker::RoomRuns() const {
  net::NetworkRunner* runner = Runner();
  return runner && runner->IsRunning();
}

engine::Routine MatchMaker::FailBecauseRoomEnded(net::ShutdownReason reason) {
  {
    engine::Routine shutdown = ShutdownCurrentRunner();
    co_await shutdown;
  }
  // Comes after the shutdown because it opens the gate: a listener that starts again at once must
  // not meet the old runner.
  FailOperation(reason);
}

// Last step of hosting: enters the lobby phase if the room still runs after half a second. When
// `completed` is false the operation has already been failed here, so the caller must not report
// it again. On success the gate is still closed, and ending the operation is left to the caller.
engine::Routine MatchMaker::CompleteHostConnection(bool matchmakingHost, SuccessCallback onSuccess,
                                                   bool& completed) {
  completed = false;
  // Matchmaking can end with this peer hosting, and its connect type is then WithMatchmaking
  // although it is the server.
  localPlayerLobbyConnectType =
      matchmakingHost ? PlayerLobbyConnectType::WithMatchmaking : PlayerLobbyConnectType::Host;
  {
    engine::WaitFor wait = engine::WaitSeconds(0.5);
    co_await wait;
  }
  if (!RoomRuns()) {
    engine::Routine fail = FailBecauseRoomEnded(roomShutdownReason_);
    co_await fail;
    co_return;
  }
  completed = true;
  UpdateRoomAdvertisement();
  onLobbyConnected.Invoke(true);
  if (GameManager* gm = GameManager::I()) gm->ChangeGameState(GamePhase::Lobby);
  if (onSuccess) onSuccess();
}

// Unlike on the host, onLobbyConnected fires before the half-second wait, so its listeners may
// hear of a connection that still fails. The phase change and `onSuccess` come only after the
// check.
engine::Routine MatchMaker::CompleteClientConnection(SuccessCallback onSuccess, bool& completed) {
  completed = false;
  onLobbyConnected.Invoke(false);
  {
    engine::WaitFor wait = engine::WaitSeconds(0.5);
    co_await wait;
  }
  if (!RoomRuns()) {
    engine::Routine fail = FailBecauseRoomEnded(roomShutdownReason_);
    co_await fail;
    co_return;
  }
  completed = true;
  if (GameManager* gm = GameManager::I()) gm->ChangeGameState(GamePhase::Lobby);
  if (onSuccess) onSuccess();
}

// --- Private and matchmaking switch, advertisement

void MatchMaker::SetRoomPrivate(bool isPrivate) {
  // Also makes sure that Runner() is not null where it is dereferenced below.
  if (!IsActiveHost()) return;
  RoomLobbyType kind = RoomLobbyType::Private;
  if (!isPrivate) {
    int matchmakingPlayers = 0, invitedPlayers = 0;
    MatchmakingSlotTracker::CountPlayers(*Runner(), matchmakingPlayers, invitedPlayers);
    // With five invited players the limit of four is passed, so `kind` stays Private and the room
    // is set to private, not left as it was.
    if (invitedPlayers > MatchmakingSessionPolicy::MaxInvitedPlayers) {
      engine::LogWarning(
          "[MatchMaker] The room cannot become a matchmaking room because more than four "
          "invited players are already connected.");
    } else {
      kind = RoomLobbyType::Matchmaking;
    }
  }
  // The type goes first because UpdateRoomAdvertisement reads currentLobbyType_ to work out the
  // slots.
  SyncLobbyType(kind);
  UpdateRoomAdvertisement();
}

// The local type is stored in any case. The lobby object's two flags are written only by its
// server, and always as opposites.
void MatchMaker::SyncLobbyType(RoomLobbyType lobbyType) {
  currentLobbyType_ = lobbyType;
  LobbyInfo* lobby = GetApp().Singleton<LobbyInfo>();
  if (!lobby || !lobby->Runner() || !lobby->Runner()->IsServer()) return;
  lobby->isPrivateLobby = lobbyType == RoomLobbyType::Private;
  lobby->isMatchmakingRoom = lobbyType == RoomLobbyType::Matchmaking;
}

void MatchMaker::CloseMatchmakingBecauseGameStarted() {
  if (!IsActiveHost()) return;
  // Stays set for the rest of this room; PrepareSessionRunner clears it when the next room is
  // hosted.
  _matchmakingClosedBecauseGameStarted = true;
  UpdateRoomAdvertisement();
  engine::LogInfo(
      "[MatchMaker] The game started. This room is no longer a matchmaking candidate, but "
      "room-code joins remain available.");
}

// Works everything out from the present players instead of counting up and down, so it can be
// called after any change and repeated without harm.
void MatchMaker::UpdateRoomAdvertisement() {
  if (!IsActiveHost()) return;
  net::NetworkRunner* runner = Runner();
  net::NetworkSessionInfo& info = runner->SessionInfo();
  if (!info.IsValid()) return;
  int active = static_cast<int>(runner->ActivePlayers().size());
  int matchmakingSlots = 0, inviteSlots = 0;
  if (currentLobbyType_ == RoomLobbyType::Private) {
    // In a private room each free place is an invite slot.
    inviteSlots = std::max(0, MatchmakingSessionPolicy::MaxRoomPlayers - active);
  } else {
    int matchmakingPlayers = 0, invitedPlayers = 0;
    MatchmakingSlotTracker::CountPlayers(*runner, matchmakingPlayers, invitedPlayers);
    // With one invited player and a limit of four, 3 slots remain; the lower bound of 0 covers a
    // room that is over its limit.
    inviteSlots = std::max(0, MatchmakingSessionPolicy::MaxInvitedPlayers - invitedPlayers);
    // Once the game has started the matchmaking slots stay 0, while the invite slots are still
    // counted for joins by code.
    if (!_matchmakingClosedBecauseGameStarted)
      matchmakingSlots =
          std::max(0, MatchmakingSessionPolicy::MaxMatchmakingPlayers - matchmakingPlayers);
  }
  info.UpdateCustomProperties(MatchmakingSessionPolicy::CreateProperties(
      appVersion, currentLobbyType_, matchmakingSlots, inviteSlots,
      _matchmakingClosedBecauseGameStarted));
  // Private rooms stay out of the lists: their code is the key to them.
  info.SetIsVisible(currentLobbyType_ == RoomLobbyType::Matchmaking);
  // Depends on the total alone, so a full room closes whatever its type and opens again at the
  // update after a player leaves.
  info.SetIsOpen(active < MatchmakingSessionPolicy::MaxRoomPlayers);
  engine::LogInfo(
      engine::text::Format("[MatchMaker] Room type: {0}, ", RoomLobbyTypeName(currentLobbyType_)) +
      engine::text::Format("players: {0}/", active) +
      engine::text::Format("{0}, ", MatchmakingSessionPolicy::MaxRoomPlayers) +
      engine::text::Format("matchmaking slots: {0}, ", matchmakingSlots) +
      engine::text::Format("invite slots: {0}, ", inviteSlots) +
      engine::text::Format("game started: {0}", _matchmakingClosedBecauseGameStarted));
}

// --- Runner callbacks: players and admission

void MatchMaker::OnPlayerJoined(net::NetworkRunner* runner, net::PlayerRef player) {
  // A runner that has been replaced may still call, so only the current one counts, and only where
  // it is the server.
  if (!runner || runner != Runner() || !runner->IsServer()) return;
  _slotTracker.ConfirmJoined(*runner, player);
  UpdateRoomAdvertisement();
}

void MatchMaker::OnPlayerLeft(net::NetworkRunner* runner, net::PlayerRef /*player*/) {
  if (!runner || runner != Runner() || !runner->IsServer()) return;
  UpdateRoomAdvertisement();
}

// Tests the token, the version and the free slots in that order, because the token supplies the
// version and intent for the later tests. Past the first guard each path answers the request once,
// by refusing or accepting.
void MatchMaker::OnConnectRequest(net::NetworkRunner* runner, net::ConnectRequest& request,
                                  std::span<const uint8_t> token) {
  if (!runner || runner != Runner() || !runner->IsServer()) return;
  std::string clientVersion;
  LobbyJoinIntent intent = LobbyJoinIntent::RoomCode;
  if (!MatchmakingConnectionToken::TryParse(token, clientVersion, intent)) {
    request.Refuse();
    return;
  }
  if (!MatchmakingSessionPolicy::IsSameMinorVersion(clientVersion, appVersion)) {
    // The version text came over the network, so control characters are taken out before it goes
    // into the log.
    engine::LogWarning("[MatchMaker] Version mismatch. Client: " +
                       engine::text::StripControlChars(clientVersion) + ", host: " + appVersion);
    request.Refuse();
    return;
  }
  std::string refusal;
  if (!_slotTracker.CanAccept(*runner, currentLobbyType_, intent,
                              _matchmakingClosedBecauseGameStarted, refusal)) {
    engine::LogWarning("[MatchMaker] Connection refused: " + refusal);
    request.Refuse();
    return;
  }
  // An accepted player is not yet among the active ones until OnPlayerJoined confirms the join.
  // Without the reservation, two requests close together could both be given the last slot.
  _slotTracker.Reserve(intent);
  request.Accept();
}

}  // namespace game
