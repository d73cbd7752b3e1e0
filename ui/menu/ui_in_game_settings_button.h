#pragma once

#include <glm/glm.hpp>

#include "core/app/game_phase.h"
#include "core/app/phase_subscription.h"
#include "engine/component.h"

namespace engine {
class Animator;
}
namespace engine::ui {
class Canvas;
class RectTransform;
}  // namespace engine::ui

namespace game {

class UI_Settings;

// The in-game gear: a tap opens a small menu whose entry opens the settings panel; a touch
// outside the open menu closes it again.
class Ui_InGameSettingsButton : public engine::Component {
 public:
  bool isOpen = false;
  // Its bool "isOpen" follows isOpen; the look follows the animator.
  engine::Animator* anim = nullptr;
  UI_Settings* settings = nullptr;
  engine::ui::RectTransform* rect = nullptr;
  // The open menu (with the gear): touches inside never close it.
  engine::ui::RectTransform* panelBounds = nullptr;
  engine::ui::Canvas* canvas = nullptr;
  bool closeRequested = false;

  void OnClickInGameSettingsButton();
  void OnClickSubSettingsButton();

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;

 private:
  void SetOpen(bool open);
  void OnPhase(GamePhase phase);
  bool IsOutsidePanel(glm::vec2 screen) const;

  PhaseSubscription phase_;
  bool started_ = false;
};

// The main menu's settings button holder; it follows the phase and does nothing with it.
class UI_MenuSettingsButton : public engine::Component {
 protected:
  void Start() override;
  void OnDisable() override;

 private:
  PhaseSubscription phase_;
};

}  // namespace game
