/*
 * Keeps what one player has gained from power-ups and decides which chests that player's destroyed
 * cells earn. On the host, HandleCellDestroyedBy counts the cells the game logic reports and, at a
 * growing interval, rolls a weighted type and asks the spawner for a chest. ApplyPowerUp changes
 * the host's state for a type and announces it by RPC, while OnPlayerGotPowerUp and Render give
 * the sound, label and visuals. Init subscribes to the game logic and Shutdown undoes it. After
 * Init the raw gameLogic pointer is followed only while logicLife holds.
 */
#include "games/bomb_maze/power_ups.h"

#include <algorithm>

#include "core/app/audio_service.h"
#include "core/room/peer_warning.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "games/bomb_maze/animated_button.h"
#include "games/bomb_maze/game_logic.h"
#include "games/bomb_maze/hud/power_up_collect_indicator_ui.h"
#include "games/bomb_maze/player_controller.h"
#include "games/bomb_maze/power_up_spawner.h"
#include "net/network_runner.h"

namespace game::Vadiduriz {

const char* PowerUpLabel(VadidurizPowerUpType type) {
  switch (type) {
    case VadidurizPowerUpType::ExtraBomb:
      return "+1 Bomb!";
    case VadidurizPowerUpType::BombPower:
      return "Bomb power!";
    case VadidurizPowerUpType::Shield:
      return "Shield Activated!";
    case VadidurizPowerUpType::PushBomb:
      return "Throw bombs!";
    case VadidurizPowerUpType::RemoteExplode:
      return "Remote Detonator!";
  }
  return "";
}

void PlayerPowerUpManager::InitialiseOnHost() {
  MaxBombCount = 1;
  ExplosionBudget = kBudgetPerPower;
  // A random first interval, so players don't all earn their first chest after the same number of
  // cells.
  everyNDestroyedCells = GetApp().GetRandom().Range(3, 7);
}

void PlayerPowerUpManager::Init(GameLogic* logic, VadidurizPlayerController* owner) {
  gameLogic = logic;
  // Without a logic this is an empty token, which counts as expired.
  logicLife = logic ? logic->Token() : std::weak_ptr<int>();
  controller = owner;
  if (HasStateAuthority()) InitialiseOnHost();
  BuildRarityLookup();
  // A second Init must not subscribe again, or each destroyed cell would be counted twice.
  if (gameLogic && !subscribed_) {
    subscribed_ = true;
    gameLogic->OnCellDestroyedBy.Add(this, [this](int owner, glm::vec3 pos, int x, int y) {
      HandleCellDestroyedBy(owner, pos, x, y);
    });
  }
}

void PlayerPowerUpManager::Shutdown() {
  // The callback captures this object, so it has to be removed while the logic lives; once the
  // logic has gone, its pointer must not be followed.
  if (gameLogic && subscribed_ && !logicLife.expired())
    gameLogic->OnCellDestroyedBy.RemoveAll(this);
  subscribed_ = false;
}

void PlayerPowerUpManager::BuildRarityLookup() {
  rarityLookup.clear();
  // If a type is listed twice the last entry wins. Negative weights become 0, which would
  // otherwise upset the running subtraction in WeightedPick.
  for (const PowerUpRarityEntry& e : rarityConfig) rarityLookup[e.type] = std::max(e.weight, 0.0f);
  hasRarityLookup = true;
}

float PlayerPowerUpManager::GetWeight(VadidurizPowerUpType type) const {
  // Before the lookup is built, and for types the config leaves out, the weight is 1, so an empty
  // config gives equal chances.
  if (!hasRarityLookup) return 1;
  auto it = rarityLookup.find(type);
  return it == rarityLookup.end() ? 1.0f : std::max(it->second, 0.0f);
}

// Bomb power and shield can always be won again, so the pool is never empty. An extra bomb is
// offered while the maximum is 1 or 2; kick and remote drop out once owned, as a repeat would
// change nothing.
std::vector<VadidurizPowerUpType> PlayerPowerUpManager::RollPool() const {
  std::vector<VadidurizPowerUpType> pool = {VadidurizPowerUpType::BombPower,
                                            VadidurizPowerUpType::Shield};
  if (MaxBombCount <= 2) pool.push_back(VadidurizPowerUpType::ExtraBomb);
  if (!HasKick) pool.push_back(VadidurizPowerUpType::PushBomb);
  if (!HasRemote) pool.push_back(VadidurizPowerUpType::RemoteExplode);
  return pool;
}

// Walks the pool, taking each weight off a point within the total until the point falls inside
// one. With five types of weight 1 and random01 at 0.5, r starts at 2.5, drops to 1.5 and 0.5, and
// the third type, ExtraBomb, is picked.
VadidurizPowerUpType PlayerPowerUpManager::WeightedPick(std::span<const VadidurizPowerUpType> pool,
                                                        float random01) const {
  float total = 0;
  for (VadidurizPowerUpType t : pool) total += GetWeight(t);
  if (total <= 0 || pool.empty()) return VadidurizPowerUpType::ExtraBomb;
  float r = total * random01;
  for (VadidurizPowerUpType t : pool) {
    const float w = GetWeight(t);
    if (r < w) return t;
    r -= w;
  }
  // Reached when rounding, or a random01 of 1, leaves r at or past the last weight.
  return pool.back();
}

VadidurizPowerUpType PlayerPowerUpManager::RollPowerUpType() {
  const std::vector<VadidurizPowerUpType> pool = RollPool();
  return WeightedPick(pool, GetApp().GetRandom().Value());
}

void PlayerPowerUpManager::HandleCellDestroyedBy(int ownerID, const glm::vec3& pos, int x, int y) {
  // Only the host counts, and only cells this player destroyed.
  if (!HasStateAuthority() || !controller || ownerID != controller->inGamePlayerIndex.Get()) return;
  ++destroyedCellCount;
  if (everyNDestroyedCells <= 0 || destroyedCellCount % everyNDestroyedCells != 0) return;
  const VadidurizPowerUpType type = RollPowerUpType();
  // The count restarts while the interval grows by 2, so chests get rarer: a first interval of 4
  // gives a chest after 4 cells, the next after 6 more, then after 8 more.
  destroyedCellCount = 0;
  everyNDestroyedCells += 2;
  if (gameLogic && !logicLife.expired() && gameLogic->powerUpSpawner &&
      gameLogic->powerUpSpawner->IsValid())
    gameLogic->powerUpSpawner->RPC_SpawnPowerUp({pos.x, pos.y - spawnYOffset, pos.z},
                                                static_cast<int32_t>(type), glm::ivec2(x, y),
                                                controller->Object()->InputAuthority());
}

void PlayerPowerUpManager::ApplyPowerUp(VadidurizPowerUpType type) {
  if (!HasStateAuthority()) return;
  switch (type) {
    case VadidurizPowerUpType::ExtraBomb:
      // The type is rolled when the chest appears, so several waiting chests can each hold an
      // extra bomb; the cap is therefore applied here too.
      MaxBombCount = std::min(MaxBombCount + 1, kMaxBombs);
      break;
    case VadidurizPowerUpType::BombPower:
      ExplosionBudget = ExplosionBudget + kBudgetPerPower;
      break;
    case VadidurizPowerUpType::Shield:
      ShieldOn = true;
      // A shield taken while another runs restarts the timer at full length; the durations don't
      // add up.
      if (Runner()) shieldTimer = net::TickTimer::CreateFromSeconds(*Runner(), ShieldDuration);
      break;
    case VadidurizPowerUpType::PushBomb:
      HasKick = true;
      break;
    case VadidurizPowerUpType::RemoteExplode:
      HasRemote = true;
      if (controller && controller->IsLocalPlayer() && gameLogic && !logicLife.expired() &&
          gameLogic->remoteDetonateButton)
        gameLogic->remoteDetonateButton->GetObject().SetActive(true);
      break;
  }
  Rpc_OnPowerUpsUpdated();
}

void PlayerPowerUpManager::FixedUpdateNetwork() {
  if (!HasStateAuthority() || !Runner()) return;
  // Testing ShieldOn first makes the expiry take effect and be announced once, not on each later
  // tick.
  if (ShieldOn && shieldTimer.Expired(*Runner())) {
    ShieldOn = false;
    Rpc_OnPowerUpsUpdated();
  }
}

void PlayerPowerUpManager::OnPlayerGotPowerUp(int32_t type) {
  // Checked before the cast, because the number comes from the network.
  if (!IsPowerUpType(type)) {
    WarnAboutPeer(*this, net::PlayerRef::None(),
                  "[Vadiduriz] RPC_OnPlayerGotPowerUp ignored: type " + std::to_string(type));
    return;
  }
  const auto t = static_cast<VadidurizPowerUpType>(type);
  // Sound and haptics are for the player who collected it; the label below is shown for other
  // players' characters as well.
  if (controller && controller->IsLocalPlayer()) {
    if (auto* audio = Audio::AudioService::I())
      audio->PlaySound(Audio::SoundType::Vadiduriz_PowerUpCollect, 1, 1, 1);
    GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
    if (gameLogic && !logicLife.expired()) gameLogic->InvokeOnLocalPlayerGotPowerUp(t);
  }
  if (controller && controller->powerUpCollectIndicatorUI)
    controller->powerUpCollectIndicatorUI->ShowPowerUpCollectIndicator(t);
}

void PlayerPowerUpManager::OnPowerUpsUpdated() {
  OnCapacityOrStatsChanged.Invoke();
}

void PlayerPowerUpManager::OnPowerUpStatusChanged() {
  if (remoteDetonateVisual) remoteDetonateVisual->SetActive(HasRemote);
  if (pushBombVisual) pushBombVisual->SetActive(HasKick);
}

void PlayerPowerUpManager::Render() {
  // The character's remote and push visuals follow the state.
  if (lastRemote_ != HasRemote.Get() || lastKick_ != HasKick.Get()) {
    // Remembering the shown values means the visuals are switched only on a change, not on every
    // Render.
    lastRemote_ = HasRemote;
    lastKick_ = HasKick;
    OnPowerUpStatusChanged();
  }
}

}  // namespace game::Vadiduriz
