/*
 * Shows the theme choices and marks the selected one. A tap on the host's side sends the theme
 * index to LobbyInfo and leaves the button's look alone; the look changes only through
 * SetThemeSelected, which passes the state to each button. A button's themeIndex must therefore
 * match its position in themeButtons.
 */
#include "ui/lobby/theme_selection_ui.h"

#include <string>

#include "core/app/game_data.h"
#include "core/room/lobby_info.h"
#include "engine/animator.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "ui/lobby/lobby_session.h"

namespace game {

void ThemeButton::Init(const GameThemeData& theme) {
  if (!themeNameText) return;
  themeNameText->text = theme.themeName;
  themeNameText->color = glm::vec4(1);
}

void ThemeButton::SetSelected(bool selected) {
  isThemeSelected = selected;
  // Running tweens are stopped first, so a quick change of selection does not leave two tweens
  // driving the same value.
  shadowTween_.Kill();
  scaleTween_.Kill();
  highlightTween_.Kill();
  if (bgShadow) shadowTween_ = engine::ui::TweenAlpha(*bgShadow, selected ? 0.1f : 0.75f, 0.2f);
  if (holder) scaleTween_ = engine::ui::TweenScale(*holder, selected ? 0.9f : 1.0f, 0.2f);
  if (highlight) highlightTween_ = engine::ui::TweenAlpha(*highlight, selected ? 1.0f : 0.0f, 0.2f);
  if (anim) {
    anim->SetBool("Open", selected);
    anim->SetBool("Close", !selected);
  }
}

void ThemeButton::OnClickedButton() {
  engine::LogInfo("Clicked");
  engine::LogInfo("Clicked Theme Button: " + std::to_string(themeIndex));
  if (!IsSessionHost()) return;
  if (LobbyInfo* lobby = LobbyInfo::I()) lobby->RPC_SelectedThemeOnUI(themeIndex);
}

void ThemeSelectionUI::Open(const std::vector<GameThemeData>& themes, int selectedTheme,
                            bool isHost) {
  for (size_t i = 0; i < themeButtons.size(); ++i) {
    ThemeButton* button = themeButtons[i];
    if (!button) continue;
    // With five buttons and three themes, buttons 3 and 4 are hidden, and themes[i] is never read
    // past its end.
    const bool shown = i < themes.size();
    button->GetObject().SetActive(shown);
    if (shown) button->Init(themes[i]);
  }
  SetThemeSelected(selectedTheme);
  if (holder) holder->SetActive(true);
  if (topTextHost) topTextHost->SetActive(isHost);
  if (topTextClient) topTextClient->SetActive(!isHost);
}

void ThemeSelectionUI::Close() {
  if (holder) holder->SetActive(false);
}

// An index that matches no button, such as -1, deselects them all.
void ThemeSelectionUI::SetThemeSelected(int themeIndex) {
  selected_ = themeIndex;
  for (size_t j = 0; j < themeButtons.size(); ++j)
    if (themeButtons[j]) themeButtons[j]->SetSelected(static_cast<int>(j) == themeIndex);
}

}  // namespace game
