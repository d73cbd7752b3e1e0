/*
 * Holds the settings and state of a row of pager dots. Build fills dots and clears currentIndex;
 * the index setters then choose the active dot and derive visibleStartIndex from it, and the row's
 * offset and the dots' scales follow from those two values. Focus events drive the same path while
 * the component is subscribed.
 */
#pragma once

#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/tween.h"

namespace engine::ui {
class Image;
class LayoutElement;
class RectTransform;
}  // namespace engine::ui

namespace game {

class GameCard;
class GameCardsScroll;
class GameCardsUIController;
class EventManager;

// One pager dot.
struct DotView {
  engine::ui::RectTransform* Rect = nullptr;
  engine::ui::Image* Image = nullptr;
  engine::ui::LayoutElement* LayoutElement = nullptr;
  // Scale and colour tweens of this dot, run together; killed before a new one starts or the dot
  // is rebuilt.
  engine::Sequence Sequence;
};

// The carousel's pager dots: a row sliding in a viewport that shows a window of them around
// the focused card.
class GameCardsCarouselDots : public engine::Component {
 public:
  int dotCount = 10;
  int maxVisibleDots = 7;
  int startIndex = 0;
  float dotSize = 7;
  float spacing = 6;
  bool autoResizeViewport = true;
  float activeScale = 1.15f;
  float inactiveScale = 0.82f;
  float edgeScale = 0.55f;
  glm::vec4 activeColor{1, 1, 1, 1};
  glm::vec4 inactiveColor{1, 1, 1, 0.45f};
  float slideDuration = 0.22f;
  float dotDuration = 0.18f;
  engine::Ease slideEase = engine::Ease::OutCubic;
  engine::Ease dotEase = engine::Ease::OutCubic;
  engine::ui::RectTransform* viewportRect = nullptr;
  engine::ui::RectTransform* dotsContent = nullptr;
  // Makes one dot (a node with an Image) under the content.
  std::function<engine::ui::RectTransform&(engine::ui::RectTransform& content)> dotTemplate;
  GameCardsUIController* gameCardsUIController = nullptr;

  std::vector<DotView> dots;
  // -1 until a dot has been chosen, and again after each Build.
  int currentIndex = -1;
  int visibleStartIndex = 0;
  engine::Tween slideTween;

  void Build(int count);
  void SetIndex(int index);
  void SetIndexInstant(int index);
  // SetIndex clamps, so stepping past the last dot changes nothing: with 10 dots, 9 + 1 becomes 9
  // again.
  void Next() { SetIndex(currentIndex + 1); }
  void Previous() { SetIndex(currentIndex - 1); }
  void Bind(GameCardsUIController* controller, GameCardsScroll* scroll);
  void RefreshFromController(bool instant);
  void SetDotCountAndIndex(int count, int index, bool instant);
  int GetVisibleStartIndex(int activeIndex) const;
  float GetContentTargetX() const;

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ResizeViewport();
  float ScaleOf(int dot) const;
  void Apply(int index, bool animate);
  void Subscribe();
  void OnCardFocused(GameCard* card);

  GameCardsScroll* gameCardsScroll_ = nullptr;
  bool started_ = false;
  // Non-null only while handle_ is registered, which also keeps Subscribe from adding a second
  // handler.
  EventManager* subscribedTo_ = nullptr;
  engine::Event<GameCard*>::Handle handle_ = 0;
};

}  // namespace game
