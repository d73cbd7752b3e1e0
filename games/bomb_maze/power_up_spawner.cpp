/*
 * Runs the maze's power-up chests, from dropping in to being collected. SpawnPowerUp, ChestBroken
 * and DespawnPowerUp are the bodies of host RPCs: each asks Accepts first, then makes or finds its
 * PowerUp, updates the terrain grid's flags and leaves the animation to the chest. The opening is
 * decided in the host's tick, which sends an RPC instead of changing the chest directly. A chest
 * normally passes through ConfigPowerUp, BreakChest and CollectPowerUp, with isChestBroken and
 * canCollect recording how far it has got. Init has to come before the RPCs, which are refused
 * without a game logic.
 */
#include "games/bomb_maze/power_up_spawner.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "core/app/audio_service.h"
#include "core/room/peer_warning.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/physics/collider.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/tween_transform.h"
#include "games/bomb_maze/effects.h"
#include "games/bomb_maze/game_logic.h"
#include "games/bomb_maze/static_follow_camera.h"
#include "games/bomb_maze/terrain_texture_manager.h"
#include "net/network_runner.h"

namespace game::Vadiduriz {

namespace {
constexpr const char* kGameTweenId = "game";

// Positions arrive over the network, and a NaN or infinity written to a transform would spread
// into everything computed from it.
bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

// --- One chest

void PowerUp::ConfigPowerUp(VadidurizPowerUpType type, int chestId, int cellX, int cellY,
                            net::PlayerRef owner) {
  powerUpType = type;
  id = chestId;
  x = cellX;
  y = cellY;
  powerUpOwner = owner;
  // A chest without a model still gets its data, so it can be found by id and opened.
  if (!chest) return;
  engine::Transform& t = chest->GetTransform();
  t.localScale = glm::vec3(0);
  chestTweens_.push_back(
      engine::TweenLocalScale(t, 0.5f, 0.36f).SetEase(engine::Ease::OutBack).SetId(kGameTweenId));
  chestTweens_.push_back(engine::TweenLocalJump(t, t.localPosition, 3, 1, 0.36f)
                             .SetEase(engine::Ease::Linear)
                             .SetId(kGameTweenId));
  // The spin is applied on top of the starting rotation, so after 360 degrees the chest faces
  // exactly as it did before.
  const glm::quat from = t.localRotation;
  chestTweens_.push_back(
      GetApp()
          .Tweens()
          .Float(0, 360, 0.36f,
                 [&t, from](float a) {
                   t.localRotation = glm::angleAxis(glm::radians(a), glm::vec3(0, 1, 0)) * from;
                 })
          .SetEase(engine::Ease::Linear)
          .SetTarget(&t)
          .SetId(kGameTweenId));
}

void PowerUp::BreakChest() {
  // A second break must not restart the jump or the collect delay.
  if (isChestBroken) return;
  isChestBroken = true;
  const int t = static_cast<int>(powerUpType);
  // With no model for this type currentPowerUpVisual stays null: FixedUpdate then does nothing and
  // CollectPowerUp destroys the object without a flight.
  if (IsPowerUpType(t) && powerUpVisuals[static_cast<size_t>(t)]) {
    currentPowerUpVisual = powerUpVisuals[static_cast<size_t>(t)];
    currentPowerUpVisual->SetActive(true);
    engine::Transform& v = currentPowerUpVisual->GetTransform();
    powerUpJumpTween = engine::TweenLocalJump(v, v.localPosition, 5, 1, 1.0f)
                           .SetEase(engine::Ease::Linear)
                           .SetId(kGameTweenId);
  }
  StartRoutine(EnableCollectAfter(0.5f));
  if (chest) chest->SetActive(false);
}

engine::Routine PowerUp::EnableCollectAfter(float seconds) {
  co_await engine::WaitSeconds(seconds);
  // The collider stays solid for the delay after opening; from here on characters can walk into
  // the item.
  if (powerUpCollider) powerUpCollider->isTrigger = true;
  canCollect = true;
}

void PowerUp::FixedUpdate() {
  if (!isChestBroken || !currentPowerUpVisual) return;
  chestBrokeTime += GetApp().GetTime().fixedDeltaTime;
  // The bob waits for the one-second opening jump and also pauses during the collect flight, since
  // all of them write the same localPosition. The height runs from 0 to 0.4: at chestBrokeTime 1,
  // sin(5) is about -0.96, which gives about 0.38.
  if (chestBrokeTime >= 1 && !powerUpJumpTween.IsActive())
    currentPowerUpVisual->GetTransform().localPosition =
        glm::vec3(0, std::abs(std::sin(chestBrokeTime * 5) * 0.4f), 0);
}

void PowerUp::CollectPowerUp(const glm::vec3& collectPosition) {
  // Collected elsewhere before it opened here: it just goes.
  if (!canCollect) {
    GetApp().Destroy(GetObject());
    return;
  }
  canCollect = false;
  for (engine::Tween& tween : chestTweens_) tween.Kill();
  // Collecting is allowed 0.5 seconds after opening while the opening jump lasts 1 second, so that
  // jump may still be running and would fight the flight below.
  powerUpJumpTween.Kill();
  if (!currentPowerUpVisual) {
    GetApp().Destroy(GetObject());
    return;
  }
  engine::Transform& v = currentPowerUpVisual->GetTransform();
  // The jump tween works in local space, so the world position is brought into this object's space
  // first.
  const glm::vec3 local =
      glm::inverse(GetTransform().WorldMatrix()) * glm::vec4(collectPosition, 1);
  powerUpJumpTween = engine::TweenLocalJump(v, local, 3, 1, 0.2f)
                         .SetEase(engine::Ease::Linear)
                         .SetId(kGameTweenId)
                         .OnComplete([this] { GetApp().Destroy(GetObject()); });
}

// --- The spawner

void PowerUpSpawner::Init(GameLogic* logic) {
  gameLogic = logic;
  // Copied once: the logic's terrainManager must be set before Init, or SpawnPowerUp refuses every
  // chest.
  terrainManager = logic ? logic->terrainManager : nullptr;
}

// True while the game is playable. The RPC's name is used only for the warning.
bool PowerUpSpawner::Accepts(const char* rpc) const {
  if (gameLogic && gameLogic->InPlayablePhase()) return true;
  WarnAboutPeer(*this, net::PlayerRef::None(),
                std::string("[Vadiduriz] ") + rpc + " ignored outside the game");
  return false;
}

// Searches by id because removals shift the list, so an id isn't an index. Returns null when no
// listed chest has it.
PowerUp* PowerUpSpawner::FindById(int powerUpId) const {
  for (PowerUp* p : spawnedPowerUps)
    if (p && p->id == powerUpId) return p;
  return nullptr;
}

void PowerUpSpawner::SpawnPowerUp(glm::vec3 position, int32_t type, glm::ivec2 cell,
                                  net::PlayerRef owner) {
  if (!Accepts("RPC_SpawnPowerUp")) return;
  // The type later becomes an enum and an array index, and the cell is used to set grid flags, so
  // both are checked before anything is created.
  if (!IsPowerUpType(type) || !Finite(position) || !terrainManager ||
      !terrainManager->InGrid(cell.x, cell.y)) {
    WarnAboutPeer(*this, net::PlayerRef::None(),
                  "[Vadiduriz] RPC_SpawnPowerUp ignored: type " + std::to_string(type) +
                      " at cell " + std::to_string(cell.x) + "," + std::to_string(cell.y));
    return;
  }
  if (!chestTemplate) return;
  PowerUp& chest = chestTemplate(GetObject());
  chest.GetTransform().SetPosition(position);
  chest.GetTransform().SetRotation(glm::quat(1, 0, 0, 0));
  // Every chest turns to the viewer: from the camera's start towards the local player's spawn.
  if (gameLogic && gameLogic->FollowCamera) {
    glm::vec3 d = gameLogic->localPlayerSpawnPosition - gameLogic->FollowCamera->startPosition;
    // Flattened so that the models only turn about the vertical axis.
    d.y = 0;
    // When the two points coincide on the ground there is no direction to normalize, and the
    // models keep their rotation.
    if (glm::dot(d, d) > 1e-8f) {
      const glm::quat yaw = glm::quatLookAtLH(glm::normalize(d), glm::vec3(0, 1, 0));
      if (chest.powerUpChestVisualRotationParent)
        chest.powerUpChestVisualRotationParent->SetRotation(yaw);
      for (engine::SceneObject* v : chest.powerUpVisuals)
        if (v) v->GetTransform().SetRotation(yaw);
    }
  }
  spawnedPowerUps.push_back(&chest);
  // The count before the increment is the id, so the first chest gets 0 and the next 1. Despawning
  // doesn't lower the count, which keeps ids from being reused.
  chest.ConfigPowerUp(static_cast<VadidurizPowerUpType>(type), spawnedPowerUpCount, cell.x, cell.y,
                      owner);
  ++spawnedPowerUpCount;
  if (Runner() && owner == Runner()->LocalPlayer())
    if (auto* audio = Audio::AudioService::I())
      audio->PlaySound(Audio::SoundType::Vadiduriz_PowerUpSpawn, 1, 1, 0.4f);
  int cx, cy;
  if (terrainManager->TryWorldToCell(position, cx, cy))
    terrainManager->SetPowerUpFlag(cx, cy, true);
}

void PowerUpSpawner::FixedUpdateNetwork() {
  if (!HasStateAuthority() || !gameLogic || !gameLogic->InPlayablePhase() || !terrainManager)
    return;
  // Walks a copy, so a change to spawnedPowerUps during the loop can't invalidate it.
  for (PowerUp* p : std::vector(spawnedPowerUps)) {
    if (!p) continue;
    ++p->breakTimeTickCount;
    // Counted before the test, so a chest can open from its 121st tick at the earliest. This keeps
    // the explosion that uncovered it from opening it too; the hazard must be there on the tick of
    // the test.
    if (p->breakTimeTickCount > kChestOpeningTicks && !p->isChestBroken &&
        terrainManager->IsWorldPositionHazard(p->GetTransform().Position())) {
      RPC_ChestBroken(p->id);
    }
  }
}

void PowerUpSpawner::ChestBroken(int32_t powerUpId) {
  if (!Accepts("RPC_ChestBroken")) return;
  PowerUp* p = FindById(powerUpId);
  if (!p) {
    WarnAboutPeer(*this, net::PlayerRef::None(),
                  "[Vadiduriz] RPC_ChestBroken ignored: no chest " + std::to_string(powerUpId));
    return;
  }
  if (Runner() && p->powerUpOwner == Runner()->LocalPlayer())
    if (auto* audio = Audio::AudioService::I())
      audio->PlaySound(Audio::SoundType::Vadiduriz_PowerUpBreak, 1, 1, 1);
  p->BreakChest();
  if (gameLogic && gameLogic->fracturedCubePool)
    gameLogic->fracturedCubePool->EmitChestDestroyEffect(p->GetTransform().Position());
  if (terrainManager) {
    // The cell turns from a closed chest into one holding an item to pick up.
    terrainManager->SetPowerUpFlag(p->x, p->y, false);
    terrainManager->SetPickUpFlag(p->x, p->y, true);
  }
}

void PowerUpSpawner::DespawnPowerUp(int32_t powerUpId, glm::vec3 collectPosition) {
  if (!Accepts("RPC_DespawnPowerUp")) return;
  auto it = std::find_if(spawnedPowerUps.begin(), spawnedPowerUps.end(),
                         [powerUpId](PowerUp* p) { return p && p->id == powerUpId; });
  // An id already removed is ignored quietly, so a repeated despawn has no effect.
  if (it == spawnedPowerUps.end()) return;
  PowerUp* p = *it;
  // Unlisted before the flight starts, so neither FindById nor the host's tick meets an item that
  // is about to be destroyed.
  spawnedPowerUps.erase(it);
  int cx, cy;
  // Needed for a chest removed while still closed; for an opened one ChestBroken has already
  // cleared the flag.
  if (terrainManager && terrainManager->TryWorldToCell(p->GetTransform().Position(), cx, cy))
    terrainManager->SetPowerUpFlag(cx, cy, false);
  // A position that isn't finite is replaced by the chest's own, so the item jumps on the spot.
  p->CollectPowerUp(Finite(collectPosition) ? collectPosition : p->GetTransform().Position());
  if (terrainManager) terrainManager->SetPickUpFlag(p->x, p->y, false);
}

}  // namespace game::Vadiduriz
