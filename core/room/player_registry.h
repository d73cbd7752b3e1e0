#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/room/player_object.h"
#include "core/room/sequence_util.h"
#include "net/network_behaviour.h"
#include "net/network_collections.h"
#include "net/player_ref.h"
#include "net/rpc.h"

namespace net {
class NetworkRunner;
}

namespace game {

// The room's player list: a networked dictionary from player reference to record that the host
// fills, with slot indices that stay while a player stays, and the static queries every screen
// and mini-game uses. Plays the join and leave sounds and raises the room's player events.
class PlayerRegistry : public net::NetworkBehaviour {
  using S = net::RpcSources;
  using T = net::RpcTargets;

 public:
  static constexpr int kCapacity = 8;
  using Match = std::function<bool(PlayerObject*)>;
  using Dictionary =
      net::NetworkDictionary<net::PlayerRef, net::NetworkBehaviourRef<PlayerObject>, kCapacity>;

  static PlayerRegistry* Instance();

  // Only the host writes it.
  net::Networked<Dictionary> ObjectByRef{this};

  // --- Queries of the current room ("valid": the registry exists and is spawned).
  static bool IsRegistryValid();
  static std::vector<PlayerObject*> Everyone();
  // Alive and not spectators.
  static std::vector<PlayerObject*> Players();
  static int CountAll();
  static int CountPlayers();
  static int CountSpectators();
  static int CountInGamePlayers();
  static bool IsLocalPlayerInGame();
  // The registry's session runner, or null.
  static net::NetworkRunner* CurrentRunner();
  static PlayerObject* GetPlayer(net::PlayerRef pRef);
  static bool HasPlayer(net::PlayerRef pRef);
  static int GetPlayerIndex(net::PlayerRef pRef);
  // The record in slot `slot`; null for a vacant slot or one outside 0..7 (a slot that came in
  // over the network is checked here).
  static PlayerObject* GetPlayerBySlot(int slot);
  static bool IsHost(net::PlayerRef pRef);
  static std::vector<std::string> GetPlayerNames();
  static bool IsAllPlayersReady();
  static bool IsFullyPopulated();
  // Host.
  static void SetAllPlayersInGameState(bool inGame);

  static std::vector<PlayerObject*> Where(const Match& match, bool includeSpectators = false);
  // The first matching record; null when there is none.
  static PlayerObject* First(const Match& match, bool includeSpectators = false);
  // action(record) or action(record, position).
  template <class Action>
  static void ForEach(Action&& action, bool includeSpectators = false) {
    Helpers::Sequences::SequenceUtil::ForEach(Sequence(includeSpectators),
                                              std::forward<Action>(action));
  }
  template <class Action>
  static void ForEachWhere(const Match& match, Action&& action, bool includeSpectators = false) {
    for (PlayerObject* p : Where(match, includeSpectators)) action(p);
  }
  static int CountWhere(const Match& match, bool includeSpectators = false);
  static bool Any(const Match& match, bool includeSpectators = false);
  static bool All(const Match& match, bool includeSpectators = false);
  // Stable order by the key `selector` gives; filtered by `match` when one is given.
  template <class Selector>
  static std::vector<PlayerObject*> OrderAsc(Selector selector, const Match& match = nullptr,
                                             bool includeSpectators = false) {
    auto list = match ? Where(match, includeSpectators) : Sequence(includeSpectators);
    std::stable_sort(list.begin(), list.end(),
                     [&](PlayerObject* a, PlayerObject* b) { return selector(a) < selector(b); });
    return list;
  }
  template <class Selector>
  static std::vector<PlayerObject*> OrderDesc(Selector selector, const Match& match = nullptr,
                                              bool includeSpectators = false) {
    auto list = match ? Where(match, includeSpectators) : Sequence(includeSpectators);
    std::stable_sort(list.begin(), list.end(),
                     [&](PlayerObject* a, PlayerObject* b) { return selector(b) < selector(a); });
    return list;
  }
  // The record after `current`, wrapping; `current` itself when it is not in the sequence.
  static PlayerObject* Next(PlayerObject* current, bool includeSpectators = false);
  static PlayerObject* NextWhere(PlayerObject* current, const Match& match,
                                 bool includeSpectators = false);

  // --- Host operations
  void Server_Add(net::NetworkRunner* runner, net::PlayerRef pRef, PlayerObject* pObj);
  void Server_Remove(net::NetworkRunner* runner, net::PlayerRef pRef);
  // The slot for the next record; -1 when the room is full.
  int GetAvailable() const;
  // The free-slot rule on a list of taken slots.
  static int FreeSlot(std::vector<int> taken, int capacity = kCapacity);

  // --- Room events, every peer
  // A record spawned on this peer: join sound (not for the local player) and the join events.
  // (Not named PlayerJoined: that is the runner's own player-joined hook.)
  static void PlayerJoinedRoom(net::PlayerRef player);

  // Host to all.
  net::Rpc<std::string> RPC_JoinNotification{
      this, "RPC_JoinNotification", S::StateAuthority, T::All,
      [this](const std::string& nickName) { JoinNotification(nickName); }};
  net::Rpc<std::string, bool> RPC_LeftNotification{
      this, "RPC_LeftNotification", S::StateAuthority, T::All,
      [this](const std::string& nickName, bool isKicked) { LeftNotification(nickName, isKicked); }};

 protected:
  void Awake() override;
  void Spawned() override;
  void Despawned(net::NetworkRunner* runner, bool hasState) override;
  void PlayerLeft(net::PlayerRef player) override;
  void AfterStateApplied() override;

 private:
  static std::vector<PlayerObject*> Sequence(bool includeSpectators);
  std::vector<PlayerObject*> Resolve() const;
  void JoinNotification(const std::string& nickName);
  void LeftNotification(const std::string& nickName, bool isKicked);
  // Sound and events of a player's leave.
  void RaiseLeft();
  engine::Routine DestroyOwnObject();

  // Another registry already was the instance when this one was created.
  bool duplicate_ = false;
  // Client: leaves seen in the tick being applied, raised once the tick's state is in.
  int pendingLeaves_ = 0;
};

}  // namespace game
