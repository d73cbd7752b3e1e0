#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine::ui {
class RectTransform;
}

namespace game::ClosestAnswer {

class GameLogic;
struct Question;

// The progress pips: one per question of a bundle, the current one wider and green, the asked
// ones brown, the rest white.
class CurrentQuestionIndicator : public engine::Component {
 public:
  GameLogic* gameLogic = nullptr;
  std::vector<engine::ui::RectTransform*> indicators;
  glm::vec4 answeredColor{0.55f, 0.27f, 0.07f, 1};
  glm::vec4 currentColor{0, 1, 0, 1};
  glm::vec4 unansweredColor{1, 1, 1, 1};
  float normalWidth = 60;
  float currentWidth = 90;
  float height = 20;

  void SetCurrentQuestion(int index);
  int CurrentQuestion() const { return _currentQuestionIndex; }
  void UpdateIndicators();

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  int _currentQuestionIndex = 0;
  int handle_ = 0;
};

}  // namespace game::ClosestAnswer
