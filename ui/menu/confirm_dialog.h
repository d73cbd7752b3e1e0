#pragma once

#include <functional>
#include <string>

#include "engine/component.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace game {

class GameManager;

// The shared yes/cancel dialog. The first one in an App becomes I(); a second one
// destroys its own object. Every phase change closes it and drops its callbacks.
class ConfirmDialog : public engine::Component {
 public:
  static ConfirmDialog* I();

  engine::SceneObject* root = nullptr;
  engine::ui::Text* titleText = nullptr;
  engine::ui::Text* messageText = nullptr;
  engine::ui::Button* yesButton = nullptr;
  engine::ui::Button* cancelButton = nullptr;

  // Either callback may be empty. Showing while open replaces message and callbacks.
  void Show(const std::string& message, std::function<void()> onYes,
            std::function<void()> onCancel);
  void Hide();
  void OnYesClicked();
  void OnCancelClicked();
  bool IsShowing() const { return _isShowing; }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void Answer(std::function<void()>& callback);

  std::function<void()> _onYes;
  std::function<void()> _onCancel;
  bool _isShowing = false;
  bool primary_ = false;
  GameManager* subscribedTo_ = nullptr;
};

}  // namespace game
