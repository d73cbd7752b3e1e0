/*
 * Builds a row of pager dots and moves a highlight along it as cards gain focus. Awake makes the
 * row from the controller's card list, and Start subscribes to the focus event, whose handler
 * turns the card into a list position. SetIndex and SetIndexInstant both end in Apply, which picks
 * the first visible dot, slides the row and restyles the dots, with or without tweens. Build has
 * to come first, since both setters return while dots is empty.
 */
#include "ui/menu/game_cards_carousel_dots.h"

#include <algorithm>

#include "core/room/event_manager.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_tweens.h"
#include "ui/menu/game_cards_ui_controller.h"

namespace game {

void GameCardsCarouselDots::Awake() {
  if (dotTemplate && dotsContent && viewportRect) {
    Build(gameCardsUIController ? static_cast<int>(gameCardsUIController->GameCards.size())
                                : dotCount);
    SetIndexInstant(startIndex);
  }
}

void GameCardsCarouselDots::Start() {
  // OnEnable does nothing until this flag is set, so the first subscription is made here; later
  // enables restore what OnDisable removed.
  started_ = true;
  Subscribe();
}

void GameCardsCarouselDots::OnEnable() {
  if (started_) Subscribe();
}

void GameCardsCarouselDots::OnDisable() {
  // The handle belongs to the manager it came from. If EventManager::I() now gives another one or
  // null, the stored pointer may be stale, so it is dropped without being used.
  if (subscribedTo_ && subscribedTo_ == EventManager::I())
    subscribedTo_->OnGameCardFocused.Remove(handle_);
  subscribedTo_ = nullptr;
}

void GameCardsCarouselDots::Subscribe() {
  if (subscribedTo_) return;
  if (!(subscribedTo_ = EventManager::I())) return;
  handle_ = subscribedTo_->OnGameCardFocused.Add([this](GameCard* c) { OnCardFocused(c); });
}

void GameCardsCarouselDots::OnCardFocused(GameCard* card) {
  int position = -1;
  if (gameCardsUIController) {
    auto& cards = gameCardsUIController->GameCards;
    auto it = std::find(cards.begin(), cards.end(), card);
    if (it != cards.end()) position = static_cast<int>(it - cards.begin());
  }
  // A card that is not in the list leaves -1 here, which SetIndex clamps to the first dot.
  SetIndex(position);
}

void GameCardsCarouselDots::Bind(GameCardsUIController* controller, GameCardsScroll* scroll) {
  gameCardsUIController = controller;
  gameCardsScroll_ = scroll;
  RefreshFromController(true);
}

void GameCardsCarouselDots::RefreshFromController(bool instant) {
  if (!gameCardsUIController) return;
  SetDotCountAndIndex(static_cast<int>(gameCardsUIController->GameCards.size()),
                      gameCardsUIController->currentSelectedGame, instant);
}

void GameCardsCarouselDots::SetDotCountAndIndex(int count, int index, bool instant) {
  // A count of 0 is compared as 1, because Build raises dotCount to at least 1; otherwise an empty
  // list would cause a rebuild on each call.
  if (std::max(count, 1) != dotCount || static_cast<int>(dots.size()) != std::max(count, 1))
    Build(count);
  if (instant)
    SetIndexInstant(index);
  else
    SetIndex(index);
}

void GameCardsCarouselDots::Build(int count) {
  dotCount = std::max(count, 1);
  // No dot is active after a rebuild, so the next SetIndex cannot match the current index and
  // return early.
  currentIndex = -1;
  visibleStartIndex = 0;
  for (DotView& d : dots)
    if (d.Sequence) d.Sequence.Kill();
  dots.clear();
  if (!dotsContent) return;
  if (slideTween) slideTween.Kill();
  // Gathered first, so that the child list is not being walked while its nodes are switched off
  // and destroyed.
  std::vector<engine::SceneObject*> old;
  for (auto& child : dotsContent->GetObject().Children())
    if (!child->IsDestroyed()) old.push_back(child.get());
  for (engine::SceneObject* child : old) {
    child->SetActive(false);
    GetApp().Destroy(*child);
  }
  // Anchors and pivot sit at the left edge, so an anchored x of 0 shows the row from dot 0;
  // GetContentTargetX counts on this.
  dotsContent->anchorMin = dotsContent->anchorMax = dotsContent->pivot = {0, 0.5f};
  auto* row = dotsContent->GetObject().GetComponent<engine::ui::HorizontalLayoutGroup>();
  if (!row) row = &dotsContent->GetObject().AddComponent<engine::ui::HorizontalLayoutGroup>();
  row->childAlignment = engine::ui::TextAnchor::MiddleLeft;
  row->spacing = spacing;
  row->childControlWidth = row->childControlHeight = true;
  row->childForceExpandWidth = row->childForceExpandHeight = false;
  ResizeViewport();
  if (!dotTemplate) return;
  for (int i = 0; i < dotCount; ++i) {
    DotView d;
    d.Rect = &dotTemplate(*dotsContent);
    d.Image = d.Rect->GetObject().GetComponent<engine::ui::Image>();
    d.LayoutElement = d.Rect->GetObject().GetComponent<engine::ui::LayoutElement>();
    if (!d.LayoutElement)
      d.LayoutElement = &d.Rect->GetObject().AddComponent<engine::ui::LayoutElement>();
    d.LayoutElement->minWidth = d.LayoutElement->preferredWidth = dotSize;
    d.LayoutElement->minHeight = d.LayoutElement->preferredHeight = dotSize;
    d.Rect->GetTransform().localScale = {inactiveScale, inactiveScale, 1};
    if (d.Image) d.Image->color = inactiveColor;
    dots.push_back(d);
  }
  engine::ui::ForceRebuildLayout(*dotsContent);
}

void GameCardsCarouselDots::ResizeViewport() {
  if (!autoResizeViewport || !viewportRect) return;
  const int n = std::min(dotCount, maxVisibleDots);
  // With the defaults, 10 dots of which 7 show, the width is 7 * 7 + 6 * 6 = 85 and the height 7 *
  // 1.15 = 8.05, the size of the enlarged active dot.
  viewportRect->sizeDelta = {
      dotSize * static_cast<float>(n) + spacing * static_cast<float>(std::max(n - 1, 0)),
      dotSize * activeScale};
}

// Keeps the active dot in the middle of the window except near the ends. With 10 dots and 7
// visible, half is 3: index 2 gives 0, index 5 gives 2, and index 9 gives min(6, 3) = 3, so the
// window stops at the last dot.
int GameCardsCarouselDots::GetVisibleStartIndex(int activeIndex) const {
  const int i = std::clamp(activeIndex, 0, dotCount - 1);
  const int half = maxVisibleDots / 2;
  if (maxVisibleDots < dotCount && i - half >= 0)
    return std::min(i - half, dotCount - maxVisibleDots);
  return 0;
}

float GameCardsCarouselDots::GetContentTargetX() const {
  return -(dotSize + spacing) * static_cast<float>(visibleStartIndex);
}

// Dots at the window's ends shrink when more dots lie beyond them. With 10 dots, 7 visible and a
// start of 2, dots 2 and 8 get edgeScale unless active.
float GameCardsCarouselDots::ScaleOf(int dot) const {
  if (dot == currentIndex) return activeScale;
  const int lastVisible = visibleStartIndex + std::min(dotCount, maxVisibleDots) - 1;
  if (dot == visibleStartIndex && visibleStartIndex > 0) return edgeScale;
  if (dot == lastVisible && lastVisible != dotCount - 1) return edgeScale;
  return inactiveScale;
}

void GameCardsCarouselDots::SetIndex(int index) {
  if (dots.empty()) return;
  const int i = std::clamp(index, 0, dotCount - 1);
  if (i == currentIndex) return;
  Apply(i, true);
}

void GameCardsCarouselDots::SetIndexInstant(int index) {
  if (dots.empty()) return;
  Apply(std::clamp(index, 0, dotCount - 1), false);
  if (dotsContent) engine::ui::ForceRebuildLayout(*dotsContent);
}

void GameCardsCarouselDots::Apply(int index, bool animate) {
  currentIndex = index;
  // Set before the calls below, because GetContentTargetX and ScaleOf read it.
  visibleStartIndex = GetVisibleStartIndex(index);
  const float x = GetContentTargetX();
  if (slideTween) slideTween.Kill();
  slideTween = {};
  if (dotsContent) {
    if (animate)
      slideTween = engine::ui::TweenAnchorPosX(*dotsContent, x, slideDuration).SetEase(slideEase);
    else
      dotsContent->SetAnchoredPositionX(x);
  }
  for (size_t k = 0; k < dots.size(); ++k) {
    DotView& d = dots[k];
    // An unfinished sequence would keep writing the old scale and colour over the new ones.
    if (d.Sequence) d.Sequence.Kill();
    d.Sequence = {};
    const int dot = static_cast<int>(k);
    const float s = ScaleOf(dot);
    const glm::vec4 color = dot == currentIndex ? activeColor : inactiveColor;
    if (!d.Rect) continue;
    if (!animate) {
      d.Rect->GetTransform().localScale = {s, s, 1};
      if (d.Image) d.Image->color = color;
      continue;
    }
    d.Sequence = GetApp().Tweens().NewSequence();
    d.Sequence.Append(
        engine::ui::TweenScale(*d.Rect, glm::vec3(s, s, 1), dotDuration).SetEase(dotEase));
    if (d.Image)
      d.Sequence.Join(engine::ui::TweenColor(*d.Image, color, dotDuration).SetEase(dotEase));
  }
}

}  // namespace game
