/*
 * Plays a pop, hold and fade sequence whenever the node is enabled, then deactivates the node,
 * which leads to OnDisable and clears the sequence.
 */
#include "ui/menu/ui_pop_and_fade.h"

#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_tweens.h"

namespace game {

void UiPopAndFade::OnEnable() {
  run_.Kill();
  engine::ui::RectTransform* rect = engine::ui::RectOf(GetObject());
  engine::ui::Graphic* graphic = GetObject().GetComponent<engine::ui::Graphic>();
  if (!rect || !graphic) return;
  // The last run faded the graphic out, so it must be made visible again.
  graphic->SetAlpha(1);
  rect->GetTransform().localScale = {fromScale, fromScale, 1};
  run_ = GetApp().Tweens().NewSequence();
  run_.SetTarget(&GetObject());
  // With the default times the node is hidden after 0.3 + 0.9 + 0.5 = 1.7 s.
  run_.Append(engine::ui::TweenScale(*rect, 1.0f, popSeconds).SetEase(engine::Ease::OutBack))
      .AppendInterval(holdSeconds)
      .Append(engine::ui::TweenAlpha(*graphic, 0, fadeSeconds).SetEase(engine::Ease::InQuad))
      .AppendCallback([this] { GetObject().SetActive(false); });
}

void UiPopAndFade::OnDisable() {
  run_.Kill();
  run_ = {};
}

}  // namespace game
