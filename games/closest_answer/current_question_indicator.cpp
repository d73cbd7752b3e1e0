/*
 * Colours and sizes a row of pips to show progress through the questions. A new-question event
 * passes the game's current index to SetCurrentQuestion, which clamps it and restyles the whole
 * row.
 */
#include "games/closest_answer/current_question_indicator.h"

#include <algorithm>

#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "games/closest_answer/game_logic.h"

namespace game::ClosestAnswer {

void CurrentQuestionIndicator::Start() {
  if (!gameLogic) gameLogic = GameLogic::I();
  if (!gameLogic) return;
  handle_ = gameLogic->OnNewQuestion.Add(
      [this](const Question&) { SetCurrentQuestion(gameLogic->currentQuestionIndex); });
}

void CurrentQuestionIndicator::OnDisable() {
  // A handle of 0 means nothing is subscribed, so a repeated disable does nothing.
  if (gameLogic && handle_) gameLogic->OnNewQuestion.Remove(handle_);
  handle_ = 0;
}

void CurrentQuestionIndicator::SetCurrentQuestion(int index) {
  // With no pips this gives 0, which keeps the clamp's bounds in order. With five, index 7 becomes
  // 4.
  const int last = std::max(0, static_cast<int>(indicators.size()) - 1);
  _currentQuestionIndex = std::clamp(index, 0, last);
  UpdateIndicators();
}

void CurrentQuestionIndicator::UpdateIndicators() {
  for (size_t i = 0; i < indicators.size(); ++i) {
    engine::ui::RectTransform* pip = indicators[i];
    auto* image = pip ? pip->GetObject().GetComponent<engine::ui::Image>() : nullptr;
    // A null pip or one without an image is skipped but still takes up its index.
    if (!image) continue;
    const int at = static_cast<int>(i);
    const bool current = at == _currentQuestionIndex;
    image->color = at < _currentQuestionIndex ? answeredColor
                   : current                  ? currentColor
                                              : unansweredColor;
    pip->sizeDelta = {current ? currentWidth : normalWidth, height};
  }
}

}  // namespace game::ClosestAnswer
