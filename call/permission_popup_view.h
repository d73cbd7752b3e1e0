#pragma once

#include <functional>
#include <string>

#include "engine/component.h"

namespace engine {
class SceneObject;
namespace ui {
class Button;
class Text;
}  // namespace ui
}  // namespace engine

namespace game {

// The popup shown when a permission was refused: a message, a close button and a button that
// opens the app's settings page.
class PermissionPopupView : public engine::Component {
 public:
  engine::SceneObject* root = nullptr;
  engine::ui::Text* messageText = nullptr;
  engine::ui::Button* closeButton = nullptr;
  engine::ui::Button* settingsButton = nullptr;

  std::function<void()> closeAction;
  std::function<void()> settingsAction;

  // Hooks the buttons and hides the popup (the references must be set first).
  void Init();
  void Show(const std::string& message, std::function<void()> onClose,
            std::function<void()> onSettings);
  void Hide();
  bool IsShown() const;

 private:
  void Press(std::function<void()> PermissionPopupView::*action);
};

}  // namespace game
