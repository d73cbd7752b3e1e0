/*
 * Declares the carousel component: its tuning values, gesture and hint state, and the pointer
 * handlers. The card list and the selected index are not kept here; both are reached by reference
 * in the controller. The controller calls SetupGameCards from its Start, then passes every
 * in-range selection to SetGameSelected.
 */
#pragma once

#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "core/app/game_phase.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/routine.h"

namespace engine {
class Transform;
}
namespace engine::ui {
class PointerEventData;
class RectTransform;
}  // namespace engine::ui
namespace net {
class NetworkRunner;
}

namespace game {

class GameCard;
class GameCardsUIController;
class GameManager;
class EventManager;

// Gestures, snapping and the arc layout of the game carousel. Sits next to its
// GameCardsUIController; its pointer handlers are fed by the carousel's drag area.
class GameCardsScroll : public engine::Component {
 public:
  float cardWidth = 727;
  float snapSpeed = 8;
  float dragSensitivity = 1;
  float arcHeight = 120;
  float sideCardScale = 0.7f;
  float swipeMinDistance = 120;
  float swipeMinVelocity = 1800;
  float swipeMaxTime = 0.35f;
  float dragLimit = 200;
  engine::Transform* scrollHintHandAnimation = nullptr;
  bool useHandDrivenHint = true;
  bool hintUseRectTransform = true;
  float hintScrollSensitivity = 1;
  float hintLoopJumpIgnoreThreshold = 250;
  float hintStartDelay = 0.5f;

  // Separate from dragStartPosition below despite the near-identical name: writing one leaves the
  // other as it was.
  glm::vec2 startDragPosition{0};
  glm::vec2 dragStartPosition{0};
  // A double, because a float counting seconds moves in steps of about 2 ms once past 16384, too
  // coarse for timing short gestures.
  double dragStartTime = 0;
  bool isDragging = false;
  bool isSnapping = false;
  float totalOffset = 0;
  float snapTargetOffset = 0;
  bool isHintPlaying = false;
  engine::ui::RectTransform* hintHandRect = nullptr;
  glm::vec2 hintPrevAnchoredPos{0};
  glm::vec3 hintPrevLocalPos{0};

  // The live session runner; unset asks the session manager.
  std::function<net::NetworkRunner*()> sessionRunner;

  // The controller's fields.
  int& currentSelectedGame();
  std::vector<GameCard*>& GameCards();

  void SetupGameCards();
  // SelectGame checks the index against GameCards before it calls this.
  void SetGameSelected(int index);
  // SelectGame calls this after SetGameSelected, with the same index, when moveToSelected is set.
  void MoveCardsWithAnimation(int middleCardIndex);
  void UpdateCardPositions();
  // Has no sizing step of its own: a change to UpdateCardPositions changes this too.
  void InitCardSizes() { UpdateCardPositions(); }

  // Pointer position in screen pixels.
  void OnPointerDown(engine::ui::PointerEventData& e);
  void OnDrag(engine::ui::PointerEventData& e);
  void OnPointerUp(engine::ui::PointerEventData& e);

  // Tween id of the animated jump.
  static constexpr const char* kMoveTweenId = "GameCardsMove";

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  net::NetworkRunner* SessionRunner() const;
  GamePhase Phase() const;
  bool InMenuOrLobby() const;
  float ClampOffset(float offset);
  float ScaleAt(float t) const;
  void StartSnapping(int forcedIndex);
  void FocusCard(int index);
  void OnPhase(GamePhase phase);
  engine::Routine HintRoutine();
  void BeginHint();
  void StopHint();
  float HandX() const;
  void RememberHand();
  void Unsubscribe();

  // These three start null, so code that may run before they are assigned has to test them.
  GameCardsUIController* controller_ = nullptr;
  GameManager* phases_ = nullptr;
  EventManager* events_ = nullptr;
  engine::Event<GamePhase>::Handle phaseHandle_ = 0;
  engine::Event<>::Handle onBoardingHandle_ = 0;
  std::vector<GameCard*> noCards_;
  int noIndex_ = 0;
};

}  // namespace game
