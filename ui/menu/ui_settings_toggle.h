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

// An on/off switch: a knob that slides over a track and both recolour. A tap flips it; code
// sets it with or without the slide and with or without telling the listeners. The key names
// the stored preference of a settings switch (empty: not stored, the settings panel's concern).
class UI_SettingsToggle : public engine::Component, public engine::ui::IPointerClickHandler {
 public:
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
  // Taps are ignored when false.
  bool interactable = true;

  // Raised on a change made with notification.
  engine::Event<UI_SettingsToggle*, bool> onValueChanged;
  // Raised after every tap.
  engine::Event<> OnValueChangedBoundEvent;

  void SetIsOn(bool value, bool animate, bool notify);
  bool IsOn() const { return _isOn; }

  void OnPointerClick(engine::ui::PointerEventData& e) override;

 private:
  void ApplyFinalLook();
  engine::Routine Animate(bool on);

  bool _isOn = false;
  engine::RoutineHandle _animCo = 0;
};

}  // namespace game
