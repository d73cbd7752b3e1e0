#pragma once

#include "core/app/game_phase.h"
#include "core/app/phase_subscription.h"
#include "engine/event.h"
#include "ui/menu/ui_base.h"

namespace engine {
class SceneObject;
}

namespace game {

class GameManager;

// The menu-phase panel: its holder is shown in Menu and Lobby, hidden in Game and End.
class Ui_Menu : public UiBase {
 public:
  engine::SceneObject* UIMenuHolder = nullptr;

  void ShowUi() override;
  void HideUi() override;

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Subscribe();
  void OnPhase(GamePhase phase);

  bool started_ = false;
  PhaseSubscription phase_;
};

}  // namespace game
