/*
 * Fills one ranking row from an entry and animates its appearance; SetHiddenInstant puts the row
 * in its hidden state, and PlayOpen shows it and scales it up, each stopping the tween still
 * running.
 */
#include "games/draw_it/ranking_element_ui.h"

#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "engine/tween_ease.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "ui/lobby/player_picture_ui.h"

namespace game::DrawIt::UI {

void DrawItRankingElementUI::Config(const DrawItRankingEntry* entry) {
  if (!entry) return;
  if (rankText) rankText->text = engine::text::Format("#{0}", entry->rank);
  // At most one medal is on: rank 2 shows image 1, and a rank beyond the list shows none.
  for (size_t i = 0; i < rankingImages.size(); ++i)
    if (rankingImages[i])
      rankingImages[i]->GetObject().SetActive(entry->rank == static_cast<int>(i) + 1);
  if (nicknameText) nicknameText->text = entry->nickname;
  if (scoreText) scoreText->text = std::to_string(entry->score);
  if (avatarImage) avatarImage->ConfigCard(entry->avatarIndex, false, false, 0);
}

void DrawItRankingElementUI::SetHiddenInstant() {
  // A tween left running would go on changing the scale set below.
  tween_.Kill();
  GetTransform().localScale = glm::vec3(hiddenScale);
  GetObject().SetActive(false);
}

void DrawItRankingElementUI::PlayOpen() {
  tween_.Kill();
  GetObject().SetActive(true);
  GetTransform().localScale = glm::vec3(hiddenScale);
  auto* rect = engine::ui::RectOf(GetObject());
  if (!rect) return;
  engine::TweenManager& tweens = GetApp().Tweens();
  engine::Sequence s = tweens.NewSequence();
  // With the defaults the row grows from 0.75 to 1.15 in 0.132 seconds, then settles at 1.0 in
  // 0.088.
  s.Append(
      engine::ui::TweenScale(*rect, overshoot, openDuration * 0.6f).SetEase(engine::Ease::OutQuad));
  s.Append(engine::ui::TweenScale(*rect, 1.0f, openDuration * 0.4f).SetEase(engine::Ease::OutQuad));
  s.SetTarget(&GetObject());
  tween_ = s;
}

}  // namespace game::DrawIt::UI
