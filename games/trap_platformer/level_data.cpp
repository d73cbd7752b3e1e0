/*
 * Ties a spawned level to the game: it registers with the game logic, reports its arrival by RPC
 * and then hangs under the controller at its origin.
 */
#include "games/trap_platformer/level_data.h"

#include "engine/scene_object.h"
#include "engine/transform.h"
#include "games/trap_platformer/game_logic.h"
#include "games/trap_platformer/gc_zivu_zazarave.h"
#include "net/network_runner.h"

namespace game::ZivuZazarave {

void LevelData::Spawned() {
  GC_ZivuZazarave* gc = GC_ZivuZazarave::I();
  gameLogic = gc ? gc->gameLogic : nullptr;
  if (gameLogic) {
    // Set before the event, so that listeners already find this level in currentLevelData.
    gameLogic->currentLevelData = this;
    gameLogic->OnLevelSpawned.Invoke(this);
  }
  RPC_OnPlayerLoadedLevel();
  if (gc) {
    GetObject().SetParent(&gc->GetObject());
    GetTransform().localPosition = glm::vec3(0);
  }
}

void LevelData::OnPlayerLoadedLevel(const net::RpcInfo& info) {
  // Without a game logic the controller is looked up directly.
  GC_ZivuZazarave* gc = gameLogic ? gameLogic->gameController : GC_ZivuZazarave::I();
  if (!gc || !Runner()) return;
  // The host calling itself has no source player.
  gc->OnPlayerLoadedLevel(info.Source.IsNone() ? Runner()->LocalPlayer() : info.Source);
}

}  // namespace game::ZivuZazarave
