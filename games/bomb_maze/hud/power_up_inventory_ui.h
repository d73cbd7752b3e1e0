#pragma once

#include <memory>

#include "engine/component.h"

namespace engine {
class SceneObject;
namespace ui {
class Text;
}
}  // namespace engine

namespace game::Vadiduriz {
class PlayerPowerUpManager;
}

namespace game::Vadiduriz::UI {

// The local player's power-ups on the HUD: bombs at once, bomb power, the remote, kicking and
// the shield with its countdown.
class LocalPlayerPowerUpInventoryUI : public engine::Component {
 public:
  engine::SceneObject* bombCountPowerUpUI = nullptr;
  engine::SceneObject* bombPowerUpUI = nullptr;
  engine::SceneObject* remoteControlPowerUpUI = nullptr;
  engine::SceneObject* throwBombPowerUpUI = nullptr;
  engine::SceneObject* shieldPowerUpUI = nullptr;
  engine::ui::Text* bombCountText = nullptr;
  engine::ui::Text* bombPowerText = nullptr;
  engine::ui::Text* shieldDurationText = nullptr;
  bool isGotShield = false;
  float shieldDuration = 5;
  float shieldTimer = 0;
  PlayerPowerUpManager* manager = nullptr;
  // The manager lives on a character, which may go first.
  std::weak_ptr<int> managerLife;

  void Init(PlayerPowerUpManager* powerUps);
  void Refresh();

 protected:
  void FixedUpdate() override;
  void OnDisable() override;
};

}  // namespace game::Vadiduriz::UI
