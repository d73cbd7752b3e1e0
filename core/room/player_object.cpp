/*
 * Carries one player's record through its life in the room. At spawn the host registers it, and
 * the owner sends its ready state, nickname and wished avatar; the RPC bodies write the fields and
 * raise events for listeners. When the phase returns to Lobby, the host clears the play state and
 * drops the controller, while the owner queues a new ready state for the next frame. That queued
 * reset is shared through readyReset_, so it can be replaced or sent early.
 */
#include "core/room/player_object.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "core/app/game_manager.h"
#include "core/app/resources_manager.h"
#include "core/app/user_data.h"
#include "core/room/event_manager.h"
#include "core/room/network_player_controller.h"
#include "core/room/player_registry.h"
#include "core/room/service_hooks.h"
#include "core/room/session_hooks.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/text.h"
#include "net/network_runner.h"

namespace game {

namespace {

// Avatar indices run from 0 to this value less one; 8 is used while there is no ResourcesManager.
int AvatarPool(engine::App& app) {
  auto* resources = app.Singleton<ResourcesManager>();
  return resources ? resources->playerPicOptionAmount : 8;
}

}  // namespace

PlayerObject* PlayerObject::Local() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<PlayerObject>() : nullptr;
}

net::PlayerRef PlayerObject::Owner() const {
  return Object() ? Object()->InputAuthority() : net::PlayerRef::None();
}

void PlayerObject::Server_Init(net::PlayerRef pRef, uint8_t index) {
  Ref = pRef;
  Index = index;
}

int PlayerObject::ResolveAvatarIndex(int desired, int pool, const std::vector<int>& taken) {
  if (pool <= 0) return 0;
  // In 64 bits, so the most negative int has an absolute value.
  int64_t wide = desired;
  // With a pool of 8, a wish of -11 becomes 11 % 8 = 3.
  int d = static_cast<int>((wide < 0 ? -wide : wide) % pool);
  std::set<int> used;
  for (int v : taken)
    if (v >= 0 && v < pool) used.insert(v);
  // Taken values outside the pool were dropped above, as they can match no candidate. If 3 is
  // wanted and 0 and 3 are taken, the search below gives 1; if all are taken, 3 is shared.
  if (!used.count(d)) return d;
  for (int v = 0; v < pool; ++v)
    if (!used.count(v)) return v;
  return d;
}

int PlayerObject::Server_ResolveAvatarIndex(int desired) const {
  std::vector<int> taken;
  // This record is left out, or its present avatar would count as taken and the player could not
  // keep it. Players() omits spectators, so theirs do not count either.
  for (PlayerObject* p : PlayerRegistry::Players())
    if (p != this) taken.push_back(p->AvatarIndex);
  return ResolveAvatarIndex(desired, AvatarPool(GetApp()), taken);
}

void PlayerObject::OnReadyStateChanged() {
  if (auto* events = GetApp().Singleton<EventManager>()) events->InvokePlayerReadyStateChanged();
}

// --- Spawn and despawn

void PlayerObject::Spawned() {
  engine::App& app = GetApp();
  net::NetworkRunner* runner = Runner();
  net::PlayerRef owner = Owner();
  if (HasStateAuthority()) {
    // Registration comes before the joined event at the end, so listeners on the host already find
    // the record in the registry.
    if (PlayerRegistry* registry = PlayerRegistry::Instance())
      registry->Server_Add(runner, owner, this);
    else
      engine::LogWarning("[PlayerObject] No player registry to register " + owner.ToString());
  }
  if (HasInputAuthority()) {
    app.SetSingleton<PlayerObject>(this);
    // The host counts as ready from the start, a client only once it says so.
    Rpc_SetReadyState(runner->IsServer());
    std::string nick = UserData::Nickname();
    if (engine::text::IsNullOrWhiteSpace(nick))
      nick = engine::text::Format("Wimble{0}", app.GetRandom().Range(100, 1000));
    // The true marks this as the first nickname, which is what lets the host announce the join.
    Rpc_SetNickname(nick, true);
    Rpc_RequestAvatarIndex(UserData::PlayerAvatarIndex());
    auto* session = app.Singleton<IRoomSession>();
    if (IsValid() && runner->ActivePlayers().size() > 1 && session &&
        session->LocalPlayerLobbyConnectType() == PlayerLobbyConnectType::WithCode)
      RPC_SendMultiplayerPlayedWithFriendsEvent();
  }
  PlayerRegistry::PlayerJoinedRoom(owner);
}

void PlayerObject::Start() {
  if (!IsValid() || subscribed_) return;
  if (auto* phases = GetApp().Singleton<GameManager>()) {
    phases->OnGamePhaseChange.Add(this, [this](GamePhase phase) { OnGamePhaseChange(phase); });
    subscribed_ = true;
  }
}

void PlayerObject::Despawned(net::NetworkRunner*, bool hasState) {
  engine::App& app = GetApp();
  // Cleared only when it is this record, so that another player leaving does not take away the
  // local one.
  if (app.Singleton<PlayerObject>() == this) app.SetSingleton<PlayerObject>(nullptr);
  // The controller may outlive the record, and its pointer back would then dangle.
  if (NetworkPlayerController* controller = Controller.Get())
    if (controller->playerObject == this) controller->playerObject = nullptr;
  if (hasState) {
    // On the host this clears the link before the check below, so the departing record cannot pass
    // for one still in the game. When no record has a controller left, the running game ends in
    // the menu.
    DespawnController();
    auto* phases = app.Singleton<GameManager>();
    if (phases && phases->currentGamePhase == GamePhase::Game &&
        !PlayerRegistry::Any([](PlayerObject* p) { return p->Controller.Get() != nullptr; }))
      phases->ChangeGameState(GamePhase::Menu);
  }
  Unsubscribe();
}

void PlayerObject::OnDestroy() {
  Unsubscribe();
}

// Both Despawned and OnDestroy come here, and the flag makes the second call do nothing. The
// handler captures this record, so it must be removed before the record is gone.
void PlayerObject::Unsubscribe() {
  if (!subscribed_) return;
  subscribed_ = false;
  if (auto* phases = GetApp().Singleton<GameManager>()) phases->OnGamePhaseChange.RemoveAll(this);
}

void PlayerObject::OnGamePhaseChange(GamePhase phase) {
  if (phase != GamePhase::Lobby || !IsValid()) return;
  if (HasStateAuthority()) isPlaying = false;
  // Until its owner's reset arrives a client would still count as ready from before the game,
  // and a start pressed meanwhile would go without it.
  if (HasStateAuthority() && !HasInputAuthority()) isPlayerReadyForGame = false;
  if (HasInputAuthority()) {
    // A reset still waiting is replaced, so at most one is pending.
    if (readyReset_ && IsRoutineRunning(readyReset_)) StopRoutine(readyReset_);
    readyReset_ = StartRoutine(ResetReadyNextFrame());
  }
  DespawnController();
}

engine::Routine PlayerObject::ResetReadyNextFrame() {
  co_await engine::NextFrame();
  // Zero means that no reset waits. It is cleared before sending, so a later FlushReadyReset does
  // not send a second one.
  readyReset_ = 0;
  // The record may have despawned during the frame, hence the new check.
  if (IsValid() && HasInputAuthority()) Rpc_SetReadyState(Runner()->IsServer());
}

void PlayerObject::FlushReadyReset() {
  // Once the reset has run there is nothing to send, so a ready state chosen since then is not
  // overwritten.
  if (!readyReset_ || !IsRoutineRunning(readyReset_)) return;
  StopRoutine(readyReset_);
  readyReset_ = 0;
  if (!IsValid() || !HasInputAuthority()) return;
  const bool ready = Runner()->IsServer();
  isPlayerReadyForGame = ready;  // this peer's copy, until the host's state arrives
  Rpc_SetReadyState(ready);
}

void PlayerObject::DespawnController() {
  if (!HasStateAuthority()) return;
  // The object must be despawned while the link still leads to it; clearing the link first would
  // leave the controller in the scene.
  if (NetworkPlayerController* controller = Controller.Get())
    if (controller->Object()) Runner()->Despawn(controller->Object());
  Controller = nullptr;
}

// --- RPC bodies

void PlayerObject::LogReady() const {
  // A client may toggle as often as it likes: its lines stay within the runner's limits.
  if (Runner() && !Runner()->AllowPeerLine(Owner(), "ready")) return;
  engine::LogInfo(engine::text::Format("Player {0} is ready: {1}", Nickname->Value(),
                                       isPlayerReadyForGame.Get()));
}

void PlayerObject::ToggleReadyState() {
  // This flips the host's value, so two toggles cancel out, whereas SetReadyState may be repeated
  // with the same result.
  isPlayerReadyForGame = !isPlayerReadyForGame.Get();
  LogReady();
  OnReadyStateChanged();
}

void PlayerObject::SetReadyState(bool ready) {
  isPlayerReadyForGame = ready;
  LogReady();
  OnReadyStateChanged();
}

void PlayerObject::ReturnedLobbyWillingly() {
  auto* phases = GetApp().Singleton<GameManager>();
  // Outside a running game the request changes nothing. Inside one, only this player's controller
  // and flag go; the phase stays, so the others play on.
  if (!phases || phases->currentGamePhase != GamePhase::Game) return;
  DespawnController();
  isPlaying = false;
}

void PlayerObject::RequestAvatarIndex(int32_t desired) {
  if (!Runner() || !Runner()->IsServer()) return;
  // The host turns the wish into a resolved index and sends that to all peers, so they store the
  // same value instead of each working it out.
  Rpc_ServerSetAvatarIndex(Server_ResolveAvatarIndex(desired));
}

bool PlayerObject::IsValidAvatar(int32_t avatarIndex, const char* rpcName,
                                 net::PlayerRef from) const {
  // The bound is this peer's own pool: with 8 avatars, 0 to 7 pass.
  int pool = AvatarPool(GetApp());
  if (avatarIndex >= 0 && avatarIndex < pool) return true;
  std::string line =
      engine::text::Format("[PlayerObject] {0} from {1} ignored: avatar {2} is not in 0..{3}",
                           rpcName, Owner().ToString(), avatarIndex, pool - 1);
  if (Runner())
    Runner()->WarnAboutPeer(from, line);
  else
    engine::LogWarning(line);
  return false;
}

void PlayerObject::ServerSetAvatarIndex(int32_t avatarIndex) {
  if (!IsValidAvatar(avatarIndex, "Rpc_ServerSetAvatarIndex", net::PlayerRef::None())) return;
  AvatarIndex = avatarIndex;
  // The host may have picked another avatar than the one wished for, so the owner hands the result
  // to UserData, which Spawned reads for its next request.
  if (HasInputAuthority()) UserData::PlayerAvatarIndex(avatarIndex);
  if (auto* events = GetApp().Singleton<EventManager>()) events->InvokePlayerUpdated();
}

net::RpcResult PlayerObject::SetAvatarIndex(int32_t avatarIndex) {
  // Refused stops the host from sending the index on to the other peers.
  if (!IsValidAvatar(avatarIndex, "Rpc_SetAvatarIndex", Owner())) return net::RpcResult::Refused;
  AvatarIndex = avatarIndex;
  if (auto* events = GetApp().Singleton<EventManager>()) events->InvokePlayerUpdated();
  return net::RpcResult::Accepted;
}

void PlayerObject::SetNickname(const std::string& nick, bool isInit) {
  // Each receiving peer runs the name through SanitizeNickname itself before storing it.
  Nickname = net::NetworkString<kNicknameMaxLength>(SanitizeNickname(nick));
  if (auto* events = GetApp().Singleton<EventManager>()) events->InvokePlayerUpdated();
  if (!isInit || !Runner() || !Runner()->IsServer()) return;
  PlayerRegistry* registry = PlayerRegistry::Instance();
  // Returning here leaves joinAnnounced_ unset, so a repeated first nickname can still announce
  // the join once the registry is valid.
  if (!registry || !registry->IsValid()) return;
  // One notice per record, however often the owner repeats its first nickname.
  if (joinAnnounced_) return;
  joinAnnounced_ = true;
  registry->RPC_JoinNotification(Nickname->Value());
}

net::RpcResult PlayerObject::PlayedWithFriends() {
  // The owner sends it once, when its record spawns; the host takes no repeats.
  if (playedWithFriendsTaken_) return net::RpcResult::Refused;
  playedWithFriendsTaken_ = true;
  engine::App& app = GetApp();
  auto* session = app.Singleton<IRoomSession>();
  // Each peer goes by its own connect type: one that came through matchmaking logs nothing. It
  // still accepts, so on the host the event goes on to the others.
  if (session && session->LocalPlayerLobbyConnectType() == PlayerLobbyConnectType::WithMatchmaking)
    return net::RpcResult::Accepted;
  if (auto* social = app.Singleton<ISocialEventsManager>()) social->LogMultiplayerContentViewed();
  return net::RpcResult::Accepted;
}

}  // namespace game
