#pragma once

#include "engine/component.h"

namespace game {

// A screen panel the phase switcher shows or hides.
class UiBase : public engine::Component {
 public:
  virtual void ShowUi() {}
  virtual void HideUi() {}
};

// A screen controller; each one calls these from its own phase handler.
class IUIController {
 public:
  virtual ~IUIController() = default;
  virtual void ShowUI() = 0;
  virtual void HideUI() = 0;
};

}  // namespace game
