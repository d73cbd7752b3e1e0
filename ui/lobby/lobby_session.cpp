/*
 * Answers the lobby's questions about the session by looking up the managers afresh at each call,
 * so no answer outlives a change of session. A missing manager gives the idle answer: no runner,
 * not the host, the menu phase, no load under way.
 */
#include "ui/lobby/lobby_session.h"

#include "core/app/game_manager.h"
#include "core/room/game_loader.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "core/session/match_maker.h"
#include "net/network_object.h"
#include "net/network_runner.h"

namespace game {

net::NetworkRunner* SessionRunner() {
  MatchMaker* mm = MatchMaker::I();
  return mm ? mm->Runner() : nullptr;
}

bool IsSessionHost() {
  net::NetworkRunner* runner = SessionRunner();
  return runner && runner->IsServer();
}

GamePhase CurrentPhase() {
  GameManager* gm = GameManager::I();
  return gm ? gm->currentGamePhase : GamePhase::Menu;
}

bool IsLoadUnderWay() {
  GameLoader* loader = GameLoader::Instance();
  if (!loader) return false;
  // One of the three is enough. A spawned game counts only while its network object is valid, so a
  // stale pointer to an ended game does not block the next start.
  return loader->isGameLoading || loader->isTimerRunning ||
         (loader->currentGameNetworkObject && loader->currentGameNetworkObject->IsValid());
}

std::vector<PlayerObject*> OtherRoomPlayers() {
  std::vector<PlayerObject*> others;
  for (PlayerObject* p : PlayerRegistry::Players())
    if (p->IsValid() && !p->HasInputAuthority()) others.push_back(p);
  return others;
}

}  // namespace game
