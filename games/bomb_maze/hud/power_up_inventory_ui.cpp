/*
 * Mirrors a power-up manager onto HUD icons and labels. Init subscribes Refresh to the manager's
 * change event and draws once; from then on each change redraws the icons and labels from the
 * manager's current values. The shield countdown runs apart from that: Refresh starts it, and
 * FixedUpdate counts it down locally.
 */
#include "games/bomb_maze/hud/power_up_inventory_ui.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/text.h"
#include "games/bomb_maze/power_ups.h"

namespace game::Vadiduriz::UI {

void LocalPlayerPowerUpInventoryUI::Init(PlayerPowerUpManager* powerUps) {
  // The old manager is touched only while its token is alive, and its subscription goes first so
  // that switching managers leaves no handler behind.
  if (manager && !managerLife.expired()) manager->OnCapacityOrStatsChanged.RemoveAll(this);
  manager = powerUps;
  if (!manager) return;
  managerLife = manager->Token();
  manager->OnCapacityOrStatsChanged.Add(this, [this] { Refresh(); });
  shieldDuration = manager->ShieldDuration;
  Refresh();
}

void LocalPlayerPowerUpInventoryUI::OnDisable() {
  if (manager && !managerLife.expired()) manager->OnCapacityOrStatsChanged.RemoveAll(this);
  manager = nullptr;
}

void LocalPlayerPowerUpInventoryUI::Refresh() {
  if (!manager || managerLife.expired()) return;
  auto show = [](engine::SceneObject* o, bool on) {
    if (o) o->SetActive(on);
  };
  show(bombCountPowerUpUI, manager->MaxBombCount > 0);
  show(bombPowerUpUI, manager->ExplosionBudget > 1);
  show(remoteControlPowerUpUI, manager->HasRemote);
  show(throwBombPowerUpUI, manager->HasKick);
  show(shieldPowerUpUI, manager->ShieldOn || isGotShield);
  if (bombPowerText) {
    // Four units of budget make one step on the label: 8 reads x2.
    std::string power = std::to_string(manager->ExplosionBudget / 4);
    power.insert(0, 1, 'x');
    bombPowerText->text = std::move(power);
  }
  if (bombCountText) bombCountText->text = std::to_string(manager->MaxBombCount.Get());
  // isGotShield lets a refresh during the countdown pass without restarting it.
  if (manager->ShieldOn && !isGotShield) {
    isGotShield = true;
    shieldTimer = shieldDuration;
    show(shieldPowerUpUI, true);
    if (shieldDurationText)
      shieldDurationText->text = std::to_string(static_cast<int>(std::ceil(shieldTimer))) + "s";
  }
}

void LocalPlayerPowerUpInventoryUI::FixedUpdate() {
  if (!isGotShield) return;
  // The label rounds up, so 4.2 s left reads 5s.
  shieldTimer -= GetApp().GetTime().fixedDeltaTime;
  if (shieldDurationText)
    shieldDurationText->text = std::to_string(static_cast<int>(std::ceil(shieldTimer))) + "s";
  if (shieldTimer <= 0) {
    isGotShield = false;
    if (shieldPowerUpUI) shieldPowerUpUI->SetActive(false);
  }
}

}  // namespace game::Vadiduriz::UI
