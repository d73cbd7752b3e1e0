#include "ui/hud/peer_notification_item.h"

#include <utility>

#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"

namespace game {

PeerNotificationItem& PeerNotificationItem::Create(engine::SceneObject& parent) {
  engine::ui::RectTransform& root = engine::ui::AddNode(parent, "PeerNotificationItem");
  root.sizeDelta = {520, 72};
  engine::SceneObject& object = root.GetObject();
  auto& layout = object.AddComponent<engine::ui::LayoutElement>();
  layout.preferredWidth = 520;
  layout.preferredHeight = 72;
  auto& item = object.AddComponent<PeerNotificationItem>();
  item.canvasGroup = &object.AddComponent<engine::ui::CanvasGroup>();
  item.canvasGroup->blocksRaycasts = false;

  engine::ui::RectTransform& visual = engine::ui::AddNode(object, "Visual");
  visual.FillParent();
  item.visualRoot = &visual;
  item.background = &visual.GetObject().AddComponent<engine::ui::Image>();
  item.background->cornerRadius = 18;
  item.background->raycastTarget = false;

  engine::ui::RectTransform& label = engine::ui::AddNode(visual.GetObject(), "Message");
  label.FillParent({20, 20, 8, 8});
  item.messageText = &label.GetObject().AddComponent<engine::ui::Text>();
  item.messageText->fontSize = 28;
  item.messageText->alignment = engine::ui::TextAnchor::MiddleLeft;
  item.messageText->color = {1, 1, 1, 1};
  item.messageText->raycastTarget = false;
  // The room's notices carry colour tags around nicknames it has escaped.
  item.messageText->richText = true;
  return item;
}

void PeerNotificationItem::Play(const std::string& message, glm::vec4 backgroundColor,
                                float lifeTime, float fadeInDuration, float fadeOutDuration,
                                float slideDistance, std::function<void()> onComplete) {
  Kill();
  if (!canvasGroup || !visualRoot) {
    engine::LogError("PeerNotificationItem: missing canvas group or visual root");
    if (onComplete) onComplete();
    return;
  }
  if (messageText) messageText->text = message;
  if (background) background->color = backgroundColor;
  canvasGroup->alpha = 0;
  visualRoot->SetAnchoredPosition({-slideDistance, 0});

  sequence = GetApp().Tweens().NewSequence();
  sequence.SetTarget(&GetObject());
  sequence
      .Append(engine::ui::TweenAlpha(*canvasGroup, 1, fadeInDuration).SetEase(engine::Ease::Linear))
      .Join(engine::ui::TweenAnchorPosX(*visualRoot, 0, fadeInDuration)
                .SetEase(engine::Ease::OutBack))
      .AppendInterval(lifeTime)
      .Append(
          engine::ui::TweenAlpha(*canvasGroup, 0, fadeOutDuration).SetEase(engine::Ease::Linear))
      .Join(engine::ui::TweenAnchorPosX(*visualRoot, -0.35f * slideDistance, fadeOutDuration)
                .SetEase(engine::Ease::InQuad))
      .AppendCallback(std::move(onComplete));
}

void PeerNotificationItem::Kill() {
  sequence.Kill();
  sequence = {};
}

}  // namespace game
