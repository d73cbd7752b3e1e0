#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/routine.h"
#include "engine/ui/events.h"

namespace engine::ui {
class Image;
}

namespace game {

// An on/off switch bound to a preference key: a knob that slides along a track, animated.
class UI_SettingsToggle : public engine::Component, public engine::ui::IPointerClickHandler {
 public:
  // Empty: not stored.
  std::string prefKey;
  bool defaultValue = true;
  engine::ui::Image* toggleHandle = nullptr;
  engine::ui::Image* toggleBg = nullptr;
  glm::vec4 bgOpenColor{1, 1, 1, 1};
  glm::vec4 bgClosedColor{0.5f, 0.5f, 0.5f, 1};
  glm::vec4 handleOpenColor{1, 1, 1, 1};
  glm::vec4 handleClosedColor{1, 1, 1, 1};
  glm::vec2 toggleClosedPos{0};
  glm::vec2 toggleOpenPos{0};
  float animDuration = 0.12f;
  bool interactable = true;

  // After a change made with notification.
  engine::Event<UI_SettingsToggle*, bool> onValueChanged;
  // After every tap.
  engine::Event<> OnValueChangedBoundEvent;

  bool IsOn() const { return _isOn; }
  void SetIsOn(bool value, bool animate, bool notify);
  bool IsAnimating() const { return _animCo != 0 && IsRoutineRunning(_animCo); }

  void OnPointerClick(engine::ui::PointerEventData& e) override;

 private:
  void ApplyFinalLook();
  engine::Routine Animate(bool to);

  bool _isOn = false;
  engine::RoutineHandle _animCo = 0;
};

}  // namespace game
