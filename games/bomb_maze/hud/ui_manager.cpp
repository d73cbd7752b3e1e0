/*
 * Switches the touch controls on and off in answer to two game logic events, subscribed in Start
 * and dropped together in OnDisable.
 */
#include "games/bomb_maze/hud/ui_manager.h"

#include "engine/scene_object.h"
#include "games/bomb_maze/game_logic.h"

namespace game::Vadiduriz {

void UiManager::Start() {
  // Without game logic nothing is subscribed, and the flag keeps a repeated call from adding the
  // handlers twice.
  if (!gameLogic || subscribed_) return;
  subscribed_ = true;
  gameLogic->OnLocalPlayerGotPowerUp.Add(this, [this](VadidurizPowerUpType type) {
    if (type == VadidurizPowerUpType::RemoteExplode && remoteBombButton)
      remoteBombButton->SetActive(true);
  });
  gameLogic->OnLocalPlayerDead.Add(this, [this] {
    for (engine::SceneObject* o : {joystick, bombButton, remoteBombButton})
      if (o) o->SetActive(false);
  });
}

void UiManager::OnDisable() {
  if (!gameLogic || !subscribed_) return;
  subscribed_ = false;
  gameLogic->OnLocalPlayerGotPowerUp.RemoveAll(this);
  gameLogic->OnLocalPlayerDead.RemoveAll(this);
}

}  // namespace game::Vadiduriz
