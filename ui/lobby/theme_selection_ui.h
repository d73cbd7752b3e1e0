#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/tween.h"

namespace engine {
class Animator;
class SceneObject;
}  // namespace engine
namespace engine::ui {
class CanvasGroup;
class Image;
class RectTransform;
class Text;
}  // namespace engine::ui

namespace game {

struct GameThemeData;
class ThemeSelectionUI;

// One theme choice of the game-settings popup; only the host's taps count.
class ThemeButton : public engine::Component {
 public:
  int themeIndex = 0;
  engine::ui::Text* themeNameText = nullptr;
  ThemeSelectionUI* themeSelectionUI = nullptr;
  bool isThemeSelected = false;
  // Optional, with the bools "Open" and "Close".
  engine::Animator* anim = nullptr;
  engine::ui::Image* bgShadow = nullptr;
  engine::ui::RectTransform* holder = nullptr;
  engine::ui::CanvasGroup* highlight = nullptr;

  void Init(const GameThemeData& theme);
  void SetSelected(bool selected);
  void OnClickedButton();

 private:
  engine::Tween shadowTween_, scaleTween_, highlightTween_;
};

// The popup's theme step: one button per theme of the game, and the instruction line for the
// host or for the clients.
class ThemeSelectionUI : public engine::Component {
 public:
  // Position = theme index.
  std::vector<ThemeButton*> themeButtons;
  engine::SceneObject* holder = nullptr;
  engine::SceneObject* topTextHost = nullptr;
  engine::SceneObject* topTextClient = nullptr;

  // Shows the buttons of `themes` and marks `selectedTheme`.
  void Open(const std::vector<GameThemeData>& themes, int selectedTheme, bool isHost);
  void Close();
  void SetThemeSelected(int themeIndex);
  // The theme marked last; -1 before any.
  int SelectedTheme() const { return selected_; }

 private:
  int selected_ = -1;
};

}  // namespace game
