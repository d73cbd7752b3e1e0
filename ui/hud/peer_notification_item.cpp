/*
 * Builds a toast and animates it with one tween sequence. The root carries the size that the
 * layout stacks, while the slide moves only the "Visual" child, so layout and animation do not
 * write the same position. Play ends any earlier run, sets and measures the text, puts the toast
 * in its start pose and queues the whole timeline. The callback at its end is how the owner learns
 * that the toast is free again.
 */
#include "ui/hud/peer_notification_item.h"

#include <algorithm>
#include <utility>

#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "ui/hud/peer_notification_placement.h"

namespace game {

namespace {

constexpr float kWidth = PeerNotificationPlacement::kWidth;
constexpr float kMinHeight = 72;
constexpr engine::ui::RectOffset kTextInsets{20, 20, 12, 12};

}  // namespace

PeerNotificationItem& PeerNotificationItem::Create(engine::SceneObject& parent) {
  engine::ui::RectTransform& root = engine::ui::AddNode(parent, "PeerNotificationItem");
  root.sizeDelta = {kWidth, kMinHeight};
  engine::SceneObject& object = root.GetObject();
  auto& layout = object.AddComponent<engine::ui::LayoutElement>();
  layout.preferredWidth = kWidth;
  layout.preferredHeight = kMinHeight;
  auto& item = object.AddComponent<PeerNotificationItem>();
  item.canvasGroup = &object.AddComponent<engine::ui::CanvasGroup>();
  // Together with the raycastTarget flags below, this keeps a toast from catching input meant for
  // what lies under it.
  item.canvasGroup->blocksRaycasts = false;

  engine::ui::RectTransform& visual = engine::ui::AddNode(object, "Visual");
  visual.FillParent();
  item.visualRoot = &visual;
  item.background = &visual.GetObject().AddComponent<engine::ui::Image>();
  item.background->cornerRadius = 18;
  item.background->raycastTarget = false;

  engine::ui::RectTransform& label = engine::ui::AddNode(visual.GetObject(), "Message");
  label.FillParent(kTextInsets);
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
  // A reused toast may still hold a sequence; two of them would drive the same alpha and position.
  Kill();
  // With nothing to animate, completion is still reported, so the owner gets the toast back. The
  // callback then runs before Play returns, and the owner must be ready for that.
  if (!canvasGroup || !visualRoot) {
    engine::LogError("PeerNotificationItem: missing canvas group or visual root");
    if (onComplete) onComplete();
    return;
  }
  if (messageText) messageText->text = message;
  // Has to follow the text assignment, because it measures the message now set.
  FitToMessage();
  if (background) background->color = backgroundColor;
  canvasGroup->alpha = 0;
  visualRoot->SetAnchoredPosition({-slideDistance, 0});

  sequence = GetApp().Tweens().NewSequence();
  sequence.SetTarget(&GetObject());
  // Each Join runs beside the Append before it. With the manager's defaults the toast slides from
  // -80 to 0 in 0.18 s, stays 2.5 s, then moves to -28 while fading for 0.28 s, so the callback
  // comes after about 2.96 s.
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

void PeerNotificationItem::FitToMessage() {
  engine::ui::RectTransform* root = engine::ui::RectOf(GetObject());
  engine::ui::RectTransform* label = messageText ? messageText->GetRectTransform() : nullptr;
  if (!root || !label) return;
  // The label's insets stay; the toast grows by the lines the message takes beyond one.
  const float insets = root->GetRect().height - label->GetRect().height;
  // With insets of 24, a text height of 68 gives 92, while a height of 30 gives 54 and is raised
  // to the default minimum of 72.
  const float height = std::max(minHeight, messageText->PreferredHeight() + insets);
  // The manager's stack does not control child heights, so the rect itself has to change; the
  // layout element is kept equal for groups that read preferred sizes.
  root->sizeDelta.y = height;
  if (auto* element = GetObject().GetComponent<engine::ui::LayoutElement>())
    element->preferredHeight = height;
}

// Called from Play, from the manager's ReturnItem and on destruction, so it can run several times
// for one toast; clearing the handle leaves nothing of the old run to act on.
void PeerNotificationItem::Kill() {
  sequence.Kill();
  sequence = {};
}

}  // namespace game
