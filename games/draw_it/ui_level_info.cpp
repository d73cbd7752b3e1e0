/*
 * Shows the prompts of a level as they change: OnPromptChanged moves the row of dots, starts
 * typing the prompt and copies it to the drawing area's text. The dots are animated only when the
 * index differs from the last one shown, which currentIndex_ remembers. Typing speed follows the
 * text's length, so long and short prompts take equal time.
 */
#include "games/draw_it/ui_level_info.h"

#include "engine/app.h"
#include "engine/text.h"
#include "engine/tween_ease.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/typewriter.h"
#include "engine/ui/ui_tweens.h"

namespace game::DrawIt::UI {

float TypewriterSpeedFor(const std::string& text, float seconds) {
  if (text.empty()) return 1;
  // Counts decoded characters rather than bytes, so an accented letter weighs as one. Ten
  // characters in 0.35 s give 10 * 0.04 / 0.35, about 1.14.
  float length = static_cast<float>(engine::text::DecodeUtf8Lossy(text).size());
  return length * engine::ui::Typewriter::kSecondsPerCharacter / seconds;
}

void StartTyping(engine::ui::Typewriter& typewriter, const std::string& text, float seconds) {
  if (typewriter.text) typewriter.text->text = text;
  typewriter.StartTyping(TypewriterSpeedFor(text, seconds));
}

void UILevelInfo::OnPromptChanged(const std::string& prompt, int index, int) {
  UpdateCurrentPromptIndicator(index);
  StartShowingPrompt(prompt);
  if (currentDrawingPromptDrawingArea) currentDrawingPromptDrawingArea->text = prompt;
}

void UILevelInfo::UpdateLevelText(int levelIndex) {
  if (levelText) levelText->text = engine::text::Format("Level {0}", levelIndex + 1);
}

void UILevelInfo::StartShowingPrompt(const std::string& prompt) {
  if (promptTypeWriter) StartTyping(*promptTypeWriter, prompt, 0.35f);
}

void UILevelInfo::UpdateCurrentPromptIndicator(int k) {
  // The initial -1 lets the first index, 0, through.
  if (k == currentIndex_) return;
  currentIndex_ = k;
  for (size_t i = 0; i < dots.size(); ++i) {
    engine::ui::Image* dot = dots[i];
    if (!dot) continue;
    int at = static_cast<int>(i);
    // With k = 2, dots 0 and 1 are completed, dot 2 is active with the label 3, and later dots are
    // inactive.
    glm::vec4 color = at == k ? activeColor : at < k ? completedColor : inactiveColor;
    GetApp().Tweens().KillTarget(&dot->GetObject());
    engine::ui::TweenColor(*dot, color, animDuration)
        .SetEase(engine::Ease::OutBack)
        .SetUpdate(true);
    if (auto* rect = dot->GetRectTransform())
      engine::ui::TweenSizeDelta(*rect, {at == k ? activeDotWidth : inactiveDotWidth, dotHeight},
                                 animDuration)
          .SetEase(engine::Ease::OutBack)
          .SetUpdate(true);
    if (i < dotLabels.size() && dotLabels[i]) {
      dotLabels[i]->GetObject().SetActive(at == k);
      dotLabels[i]->text = std::to_string(k + 1);
    }
  }
}

}  // namespace game::DrawIt::UI
