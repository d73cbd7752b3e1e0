/*
 * Keeps the room's player records in a networked map keyed by PlayerRef, answers questions about
 * them and announces joins and leaves. The static queries reach the map through Instance() and
 * resolve its entries to the records present on this peer. Only the host adds and removes entries,
 * giving each record a slot number as its Index. A leave is announced at once on the host, but on
 * a client it is counted and announced from AfterStateApplied.
 */
#include "core/room/player_registry.h"

#include "core/app/audio_service.h"
#include "core/room/event_manager.h"
#include "core/room/room_text.h"
#include "core/room/screen_hooks.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/text.h"
#include "net/network_runner.h"

namespace game {

namespace {

EventManager* Events() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<EventManager>() : nullptr;
}

void PlayRoomSound(engine::App& app, Audio::SoundType sound) {
  if (auto* audio = app.Singleton<Audio::AudioService>()) audio->PlaySound(sound, 1, 1, 1);
}

void Notify(const std::string& message, NotificationBgColor color) {
  if (auto* notices = ScreenHook<IPeerNotifications>()) notices->ShowNotification(message, color);
}

}  // namespace

PlayerRegistry* PlayerRegistry::Instance() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<PlayerRegistry>() : nullptr;
}

// --- Lifecycle

void PlayerRegistry::Awake() {
  // The first registry claims the singleton here, before it is spawned, so Instance() can return
  // one that is not yet valid; queries that read the map test IsRegistryValid() first.
  PlayerRegistry* current = GetApp().Singleton<PlayerRegistry>();
  if (!current) {
    GetApp().SetSingleton<PlayerRegistry>(this);
    return;
  }
  if (current == this) return;
  // A second registry gives way to the one that exists.
  duplicate_ = true;
  engine::LogWarning("[PlayerRegistry] A registry already exists; destroying the second one");
  StartRoutine(DestroyOwnObject());
}

engine::Routine PlayerRegistry::DestroyOwnObject() {
  // Not at once: the object may still be in the middle of being built.
  co_await engine::NextFrame();
  GetApp().Destroy(GetObject());
}

void PlayerRegistry::Spawned() {
  // Despawned clears the singleton, so a registry spawned again has to claim it anew. A duplicate
  // must not, since it is about to be destroyed.
  if (!duplicate_) GetApp().SetSingleton<PlayerRegistry>(this);
}

void PlayerRegistry::Despawned(net::NetworkRunner*, bool) {
  // A duplicate that despawns must leave the real registry in place.
  if (GetApp().Singleton<PlayerRegistry>() == this) GetApp().SetSingleton<PlayerRegistry>(nullptr);
  // Leaves still waiting belong to the state that has ended and must not be announced in a later
  // one.
  pendingLeaves_ = 0;
}

// --- Queries

bool PlayerRegistry::IsRegistryValid() {
  PlayerRegistry* registry = Instance();
  return registry && registry->IsValid();
}

std::vector<PlayerObject*> PlayerRegistry::Resolve() const {
  std::vector<PlayerObject*> out;
  net::NetworkRunner* runner = Runner();
  // An entry whose record does not resolve on this peer is skipped, so the result can be shorter
  // than the map.
  for (const auto& [pRef, record] : ObjectByRef.Get())
    if (PlayerObject* p = record.Get(runner)) out.push_back(p);
  return out;
}

std::vector<PlayerObject*> PlayerRegistry::Everyone() {
  if (!IsRegistryValid()) return {};
  return Instance()->Resolve();
}

std::vector<PlayerObject*> PlayerRegistry::Players() {
  std::vector<PlayerObject*> out;
  for (PlayerObject* p : Everyone())
    if (p->IsValid() && !p->IsSpectator) out.push_back(p);
  return out;
}

std::vector<PlayerObject*> PlayerRegistry::Sequence(bool includeSpectators) {
  return includeSpectators ? Everyone() : Players();
}

int PlayerRegistry::CountAll() {
  // This counts map entries, spectators and unresolved records included, so it may exceed the size
  // of Everyone().
  return IsRegistryValid() ? Instance()->ObjectByRef->Count() : 0;
}

int PlayerRegistry::CountPlayers() {
  return static_cast<int>(Players().size());
}

int PlayerRegistry::CountSpectators() {
  int n = 0;
  for (PlayerObject* p : Everyone())
    if (p->IsSpectator) ++n;
  return n;
}

int PlayerRegistry::CountInGamePlayers() {
  return CountWhere([](PlayerObject* p) { return p->isPlaying.Get(); });
}

bool PlayerRegistry::IsLocalPlayerInGame() {
  PlayerObject* local = PlayerObject::Local();
  return local && local->isPlaying;
}

net::NetworkRunner* PlayerRegistry::CurrentRunner() {
  PlayerRegistry* registry = Instance();
  return registry ? registry->Runner() : nullptr;
}

PlayerObject* PlayerRegistry::GetPlayer(net::PlayerRef pRef) {
  if (!IsRegistryValid()) return nullptr;
  PlayerRegistry* registry = Instance();
  net::NetworkBehaviourRef<PlayerObject> record;
  if (!registry->ObjectByRef->TryGet(pRef, record)) return nullptr;
  return record.Get(registry->Runner());
}

bool PlayerRegistry::HasPlayer(net::PlayerRef pRef) {
  return IsRegistryValid() && Instance()->ObjectByRef->ContainsKey(pRef);
}

int PlayerRegistry::GetPlayerIndex(net::PlayerRef pRef) {
  PlayerObject* p = GetPlayer(pRef);
  // Slot 0 is a real slot, so an unknown player gives -1.
  return p ? p->Index.Get() : -1;
}

PlayerObject* PlayerRegistry::GetPlayerBySlot(int slot) {
  if (slot < 0 || slot >= kCapacity) return nullptr;
  for (PlayerObject* p : Everyone())
    if (p->Index == slot) return p;
  return nullptr;
}

bool PlayerRegistry::IsHost(net::PlayerRef pRef) {
  PlayerObject* p = GetPlayer(pRef);
  // Slot 0 stands for the host. FreeSlot gives it out only when no slot is taken, so a later
  // joiner does not get it while others remain.
  return p && p->Index == 0;
}

std::vector<std::string> PlayerRegistry::GetPlayerNames() {
  std::vector<std::string> names;
  for (PlayerObject* p : Everyone()) names.push_back(p->Nickname->Value());
  return names;
}

bool PlayerRegistry::IsAllPlayersReady() {
  // Without this test an empty room would pass the loop and count as ready. Spectators must be
  // ready too, as the loop goes through Everyone().
  if (!Instance() || CountAll() == 0) return false;
  for (PlayerObject* p : Everyone())
    if (!p->isPlayerReadyForGame) return false;
  return true;
}

bool PlayerRegistry::IsFullyPopulated() {
  PlayerRegistry* registry = Instance();
  net::NetworkRunner* runner = registry ? registry->Runner() : nullptr;
  if (!registry || !runner) return false;
  // The runner's connected players are compared with the map, so this stays false between a
  // player's connection and the arrival of its entry.
  for (net::PlayerRef p : runner->ActivePlayers())
    if (!registry->ObjectByRef->ContainsKey(p)) return false;
  return true;
}

void PlayerRegistry::SetAllPlayersInGameState(bool inGame) {
  for (PlayerObject* p : Everyone()) p->isPlaying = inGame;
}

std::vector<PlayerObject*> PlayerRegistry::Where(const Match& match, bool includeSpectators) {
  std::vector<PlayerObject*> out;
  // An empty match accepts every record; Next relies on this when it passes nullptr.
  for (PlayerObject* p : Sequence(includeSpectators))
    if (!match || match(p)) out.push_back(p);
  return out;
}

PlayerObject* PlayerRegistry::First(const Match& match, bool includeSpectators) {
  for (PlayerObject* p : Sequence(includeSpectators))
    if (!match || match(p)) return p;
  return nullptr;
}

int PlayerRegistry::CountWhere(const Match& match, bool includeSpectators) {
  return static_cast<int>(Where(match, includeSpectators).size());
}

bool PlayerRegistry::Any(const Match& match, bool includeSpectators) {
  if (!Instance()) return false;
  return First(match, includeSpectators) != nullptr;
}

bool PlayerRegistry::All(const Match& match, bool includeSpectators) {
  // An empty list gives true, whereas Any gives false for it.
  for (PlayerObject* p : Sequence(includeSpectators))
    if (match && !match(p)) return false;
  return true;
}

PlayerObject* PlayerRegistry::Next(PlayerObject* current, bool includeSpectators) {
  return NextWhere(current, nullptr, includeSpectators);
}

PlayerObject* PlayerRegistry::NextWhere(PlayerObject* current, const Match& match,
                                        bool includeSpectators) {
  // The current record must itself pass the filter; if it does not, it is returned unchanged.
  auto list = Where(match, includeSpectators);
  int at = Helpers::Sequences::SequenceUtil::FirstIndex(list, current);
  if (at < 0) return current;
  // The order wraps round: with three records, the one at 2 is followed by (2 + 1) % 3 = 0. A sole
  // match is followed by itself. The list cannot be empty here, because the current record was
  // found in it.
  return list[static_cast<size_t>(at + 1) % list.size()];
}

// --- Host operations

int PlayerRegistry::FreeSlot(std::vector<int> taken, int capacity) {
  if (taken.empty()) return 0;
  if (static_cast<int>(taken.size()) >= capacity) return -1;
  // The gap search compares neighbours, so it needs sorted slots. Taken 3, 0, 1 becomes 0, 1, 3,
  // and the step from 1 to 3 gives 2. Without a gap, 0, 1, 2 gives 3. A gap below the lowest slot
  // is not used: 1, 2 gives 3, not 0.
  std::sort(taken.begin(), taken.end());
  for (size_t i = 0; i + 1 < taken.size(); ++i)
    if (taken[i + 1] - taken[i] > 1) return taken[i] + 1;
  return taken.back() + 1;
}

int PlayerRegistry::GetAvailable() const {
  std::vector<int> taken;
  for (PlayerObject* p : Resolve()) taken.push_back(p->Index);
  // Entries that do not resolve are missing from the taken list but still fill the map, so the
  // map's own count decides whether the room is full.
  if (ObjectByRef->Count() >= kCapacity) return -1;
  return FreeSlot(std::move(taken));
}

void PlayerRegistry::Server_Add(net::NetworkRunner*, net::PlayerRef pRef, PlayerObject* pObj) {
  // The slot is chosen before the entry is added; afterwards the new record's unset Index would
  // count as a taken slot.
  int slot = GetAvailable();
  // The slot must fit the 8-bit Index, and a player already in the map keeps its first record and
  // slot.
  if (slot >= 0 && slot <= 255 && pObj && !ObjectByRef->ContainsKey(pRef) &&
      ObjectByRef->Add(pRef, net::NetworkBehaviourRef<PlayerObject>(pObj))) {
    // The record has to outlast scene loads, since it serves both the lobby and the game.
    pObj->GetObject().SetKeepOnLoad(true);
    pObj->Server_Init(pRef, static_cast<uint8_t>(slot));
  } else {
    engine::LogWarning(engine::text::Format("Unable to register player {0}", pRef.ToString()));
  }
  if (auto* events = Events()) events->InvokePlayerUpdated();
}

void PlayerRegistry::Server_Remove(net::NetworkRunner*, net::PlayerRef pRef) {
  // Removing the entry also frees its slot for GetAvailable.
  ObjectByRef->Remove(pRef);
  if (auto* events = Events()) events->InvokePlayerUpdated();
}

// --- Room events

void PlayerRegistry::PlayerJoinedRoom(net::PlayerRef player) {
  PlayerRegistry* registry = Instance();
  net::NetworkRunner* runner = registry ? registry->Runner() : nullptr;
  // The local player's own arrival makes no sound.
  if (runner && player != runner->LocalPlayer())
    PlayRoomSound(registry->GetApp(), Audio::SoundType::Room_Enter);
  if (auto* events = Events()) {
    events->InvokePlayerJoined();
    events->InvokePlayerUpdated();
    events->InvokePlayerReadyStateChanged();
  }
}

void PlayerRegistry::PlayerLeft(net::PlayerRef player) {
  if (HasStateAuthority()) {
    // The entry goes before the events are raised, so listeners that count players no longer see
    // the one who left.
    Server_Remove(Runner(), player);
    RaiseLeft();
    return;
  }
  // On a client the leave comes first in the host's tick, before the record's despawn and the
  // entry's removal: the events wait until the whole tick is applied.
  ++pendingLeaves_;
}

void PlayerRegistry::AfterStateApplied() {
  while (pendingLeaves_ > 0 && IsValid()) {
    // The count drops before the events go out, so a listener that leads back here does not
    // announce the same leave twice. Validity is tested on each round because a listener may end
    // the registry.
    --pendingLeaves_;
    RaiseLeft();
  }
}

void PlayerRegistry::RaiseLeft() {
  PlayRoomSound(GetApp(), Audio::SoundType::Room_Exit);
  if (auto* events = GetApp().Singleton<EventManager>()) {
    events->InvokePlayerLeft();
    // A leave can change the answer of IsAllPlayersReady, for instance when the only player not
    // ready goes.
    events->InvokePlayerReadyStateChanged();
  }
}

void PlayerRegistry::JoinNotification(const std::string& nickName) {
  // The name stands inside colour tags, so it is escaped last, to keep its own characters from
  // acting as markup in the notice.
  Notify("<color=black>" + EscapeRichText(SanitizeNickname(nickName)) +
             "</color> has joined the room.",
         NotificationBgColor::Green);
}

void PlayerRegistry::LeftNotification(const std::string& nickName, bool isKicked) {
  std::string name = EscapeRichText(SanitizeNickname(nickName));
  Notify(isKicked ? "<color=black>" + name + " </color> kicked by host."
                  : "<color=black>" + name + " </color> has left the room.",
         NotificationBgColor::Red);
}

}  // namespace game
