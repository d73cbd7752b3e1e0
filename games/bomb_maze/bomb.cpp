/*
 * Runs a bomb's life on the peer with state authority: it joins the logic's live bombs and its
 * owner's list on spawn, slides and checks its trigger each tick, then announces the blast and
 * despawns. The slot goes back to the owner in the despawn callback, not in the explosion. The
 * logic and the owner live on other objects, so they are checked again before each later use.
 */
#include "games/bomb_maze/bomb.h"

#include <algorithm>

#include "core/room/game_loader.h"
#include "engine/app.h"
#include "engine/transform.h"
#include "games/bomb_maze/bomb_dummy.h"
#include "games/bomb_maze/game_logic.h"
#include "games/bomb_maze/gc_vadiduriz.h"
#include "games/bomb_maze/player_controller.h"
#include "games/bomb_maze/terrain_texture_manager.h"
#include "net/network_runner.h"

namespace game::Vadiduriz {

void BombBase::Spawned() {
  GameLoader* loader = GameLoader::Instance();
  auto* gc = loader ? dynamic_cast<GC_Vadiduriz*>(loader->currentGameController) : nullptr;
  gameLogic = gc ? gc->gameLogic : nullptr;
  if (!gameLogic) return;
  logicLife = gameLogic->Token();
  terrainManager = gameLogic->terrainManager;
  spawnedDummy = gameLogic->FindBombDummy(bombIndex);
  if (HasStateAuthority()) {
    gameLogic->AddLiveBomb(this);
    if (ownerController) ownerController->spawnedBombs.push_back(this);
  }
}

bool BombBase::OwnerHere() const {
  // Looks the stored pointer up in the logic's players first, so an owner who has left is not
  // dereferenced.
  return ownerController && HasLogic() && gameLogic->IndexOf(ownerController) >= 0;
}

bool BombBase::InHazard() const {
  return HasLogic() && terrainManager &&
         terrainManager->IsWorldPositionHazard(GetTransform().Position());
}

bool BombBase::ShouldExplode() {
  return InHazard();
}

void BombBase::SlideTo(const glm::vec3& to) {
  // Keeps the bomb's own height and takes only x and z from the target; a second kick simply
  // replaces the target.
  slideTarget_ = {to.x, GetTransform().Position().y, to.z};
  sliding_ = true;
}

void BombBase::FixedUpdateNetwork() {
  if (!HasStateAuthority() || hasExploded) return;
  if (sliding_) {
    engine::Transform& t = GetTransform();
    const glm::vec3 p = t.Position();
    const glm::vec3 to = slideTarget_ - p;
    const float step = kKickSpeed * GetApp().GetTime().fixedDeltaTime;
    const float left = glm::length(to);
    // Snapping within one step prevents overshoot and also catches a zero distance, which the
    // division below could not take. At 0.02 s per tick a step is 0.2 units.
    if (left <= step) {
      t.SetPosition(slideTarget_);
      sliding_ = false;
    } else {
      t.SetPosition(p + to / left * step);
    }
  }
  // Tested after the slide, so a bomb pushed into a hazard this tick goes off there.
  if (ShouldExplode()) Explode();
}

void BombBase::Explode() {
  if (hasExploded || !HasStateAuthority()) return;
  // Set before the RPC and the despawn, so a repeated call cannot send a second explosion.
  hasExploded = true;
  if (HasLogic() && gameLogic->IsValid())
    gameLogic->RPC_BombExploded(GetTransform().Position(), explodeBudged, bombIndex, owner);
  if (OwnerHere()) std::erase(ownerController->spawnedBombs, this);
  if (net::NetworkRunner* runner = Runner(); runner && IsValid()) runner->Despawn(Object());
}

void BombBase::Despawned(net::NetworkRunner*, bool hasState) {
  if (!HasStateAuthority() || !hasState || !HasLogic()) return;
  gameLogic->RemoveLiveBomb(this);
  // However the bomb goes, its owner gets the slot back.
  if (!slotReturned_ && OwnerHere()) {
    slotReturned_ = true;
    std::erase(ownerController->spawnedBombs, this);
    ownerController->OnOwnBombGone();
  }
}

void Bomb::Spawned() {
  BombBase::Spawned();
  // The fuse runs in network ticks and starts only on the authority, the one peer that reads it.
  if (HasStateAuthority() && Runner())
    _fuseTimer = net::TickTimer::CreateFromSeconds(*Runner(), fuseTime);
}

bool Bomb::ShouldExplode() {
  return InHazard() || (Runner() && _fuseTimer.Expired(*Runner()));
}

}  // namespace game::Vadiduriz
