#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine::ui {
class Image;
class Text;
class Typewriter;
}  // namespace engine::ui

namespace game::DrawIt::UI {

// The prompt strip: the level's number, one dot per prompt (done, current, to come) and the
// prompt typed out.
class UILevelInfo : public engine::Component {
 public:
  std::vector<engine::ui::Image*> dots;
  std::vector<engine::ui::Text*> dotLabels;
  glm::vec4 activeColor{1, 0.8f, 0.1f, 1};
  glm::vec4 completedColor{0.2f, 0.8f, 0.2f, 1};
  glm::vec4 inactiveColor{0.35f, 0.35f, 0.35f, 1};
  float activeDotWidth = 80;
  float inactiveDotWidth = 25;
  float dotHeight = 25;
  float animDuration = 0.25f;
  engine::ui::Text* levelText = nullptr;
  engine::ui::Typewriter* promptTypeWriter = nullptr;
  engine::ui::Text* currentDrawingPromptDrawingArea = nullptr;

  void OnPromptChanged(const std::string& prompt, int index, int count);
  void UpdateLevelText(int levelIndex);
  void UpdateCurrentPromptIndicator(int index);
  void StartShowingPrompt(const std::string& prompt);
  int CurrentIndex() const { return currentIndex_; }

 private:
  int currentIndex_ = -1;
};

// The typewriter speed that types any text in `seconds` (0.04 s a character at speed 1).
float TypewriterSpeedFor(const std::string& text, float seconds);
// Restarts a typewriter on a new text.
void StartTyping(engine::ui::Typewriter& typewriter, const std::string& text, float seconds);

}  // namespace game::DrawIt::UI
