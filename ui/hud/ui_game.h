#pragma once

#include <functional>

#include "core/app/game_phase.h"
#include "core/app/phase_subscription.h"
#include "core/room/screen_hooks.h"
#include "ui/menu/ui_base.h"

namespace engine {
class SceneObject;
}

namespace game {

class UI_CallControlPanel;

// The thin frame over every running game: the leave button (with its confirmation) and, for the
// host of a game with settings, the button that reopens the game-settings popup.
class Ui_Game : public UiBase, public IGamePanel {
 public:
  static Ui_Game* I();

  engine::SceneObject* holder = nullptr;
  engine::SceneObject* levelSelectionButton = nullptr;
  // The call panel whose button moves to the top in a game (the App's when not set).
  UI_CallControlPanel* callControlPanel = nullptr;
  // True when it handled the back press; cleared on every phase but Game.
  std::function<bool()> OnBackButtonOverride;

  void ShowUi() override;
  void HideUi() override;
  // The leave button.
  void OnClickReturn() override;
  // The host's level-settings button.
  void OnClickLevelSelectionButton();

 protected:
  void Awake() override;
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
