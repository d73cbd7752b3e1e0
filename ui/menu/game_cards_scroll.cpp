/*
 * Moves the row of game cards by drag, swipe, snap and a hand hint, and passes the chosen game on.
 * Everything is drawn from two values: the controller's selected index and totalOffset, the row's
 * distance from that card's resting place. Gestures change the offset, StartSnapping picks the new
 * index and shifts the offset to match, and Update then eases it to zero. UpdateCardPositions has
 * to follow each change of the offset for the cards to move. The hint uses the same offset, so a
 * press ends it first.
 */
#include "ui/menu/game_cards_scroll.h"

#include <algorithm>
#include <cmath>

#include "core/app/game_manager.h"
#include "core/app/resources_manager.h"
#include "core/room/event_manager.h"
#include "core/room/lobby_info.h"
#include "core/session/match_maker.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/tween.h"
#include "engine/ui/events.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_tweens.h"
#include "net/network_runner.h"
#include "ui/menu/game_card.h"
#include "ui/menu/game_cards_ui_controller.h"

namespace game {
namespace {

// Nearest integer, halves to the even neighbour.
int RoundHalfToEven(float v) {
  const float floor = std::floor(v);
  const float frac = v - floor;
  // For negative odd numbers n % 2 is -1, hence the test against 0. So -0.5 goes from floor -1 up
  // to 0, and 1.5 goes from 1 up to 2, while 0.5 stays 0.
  int n = static_cast<int>(floor);
  if (frac > 0.5f || (frac == 0.5f && (n % 2 != 0))) ++n;
  return n;
}

}  // namespace

// --- Controller state

int& GameCardsScroll::currentSelectedGame() {
  // Returns a reference, so callers can assign through it; without a controller they read and
  // write a local stand-by value.
  return controller_ ? controller_->currentSelectedGame : noIndex_;
}

std::vector<GameCard*>& GameCardsScroll::GameCards() {
  return controller_ ? controller_->GameCards : noCards_;
}

net::NetworkRunner* GameCardsScroll::SessionRunner() const {
  // When set, this function decides the runner and MatchMaker is not asked.
  if (sessionRunner) return sessionRunner();
  MatchMaker* maker = MatchMaker::I();
  return maker ? maker->Runner() : nullptr;
}

GamePhase GameCardsScroll::Phase() const {
  GameManager* manager = GameManager::I();
  return manager ? manager->currentGamePhase : GamePhase::Menu;
}

bool GameCardsScroll::InMenuOrLobby() const {
  GamePhase p = Phase();
  return p == GamePhase::Menu || p == GamePhase::Lobby;
}

// --- Lifecycle

void GameCardsScroll::Awake() {
  controller_ = GetObject().GetComponent<GameCardsUIController>();
}

void GameCardsScroll::Start() {
  UpdateCardPositions();
  // The managers are remembered so that Unsubscribe can tell whether the handles still belong to
  // the current ones.
  if ((phases_ = GameManager::I()))
    phaseHandle_ = phases_->OnGamePhaseChange.Add([this](GamePhase p) { OnPhase(p); });
  if ((events_ = EventManager::I()))
    onBoardingHandle_ = events_->OnOnBoardingComplete.Add([this] { StartRoutine(HintRoutine()); });
  if (scrollHintHandAnimation) hintHandRect = engine::ui::RectOf(scrollHintHandAnimation->Owner());
}

void GameCardsScroll::OnDestroy() {
  Unsubscribe();
}

void GameCardsScroll::Unsubscribe() {
  // The stored pointer is used only if it is still the current manager; a replaced one may already
  // be gone.
  if (phases_ && phases_ == GameManager::I()) phases_->OnGamePhaseChange.Remove(phaseHandle_);
  if (events_ && events_ == EventManager::I())
    events_->OnOnBoardingComplete.Remove(onBoardingHandle_);
  phases_ = nullptr;
  events_ = nullptr;
}

// --- Layout

float GameCardsScroll::ScaleAt(float t) const {
  // Falls evenly from 1 at the middle to sideCardScale one card away and stays there beyond. With
  // a sideCardScale of 0.8, t = 0.5 gives 0.9.
  return 1 + (sideCardScale - 1) * std::min(std::abs(t), 1.0f);
}

void GameCardsScroll::SetupGameCards() {
  auto& cards = GameCards();
  const int current = currentSelectedGame();
  auto* resources = ResourcesManager::I();
  for (size_t i = 0; i < cards.size(); ++i) {
    GameCard* card = cards[i];
    if (!card) continue;
    card->GetObject().SetActive(true);
    if (auto* rect = engine::ui::RectOf(card->GetObject()))
      rect->SetLocalPosition({cardWidth * (static_cast<float>(i) - current), 0, 0});
    card->OnFocusChange(false);
    if (resources && i < resources->GameList.size()) card->Configure(resources->GameList[i].get());
  }
  // Focus is given last, after the loop has cleared it and configured the cards.
  if (current >= 0 && current < static_cast<int>(cards.size()) && cards[current])
    cards[current]->OnFocusChange(true);
  totalOffset = 0;
  isSnapping = false;
}

void GameCardsScroll::UpdateCardPositions() {
  engine::TweenManager& tweens = GetApp().Tweens();
  // A running move animation would fight with the positions written below, so direct placement
  // always cancels it.
  if (tweens.IsTweening(kMoveTweenId)) tweens.Kill(kMoveTweenId);
  auto& cards = GameCards();
  const int current = currentSelectedGame();
  for (size_t i = 0; i < cards.size(); ++i) {
    if (!cards[i]) continue;
    auto* rect = engine::ui::RectOf(cards[i]->GetObject());
    if (!rect) continue;
    const float x = totalOffset + cardWidth * (static_cast<float>(i) - current);
    // Distance from the middle in card widths. With the row dragged half a card to the right, the
    // selected card has t = 0.5 and its left neighbour t = -0.5, so both hang a quarter of
    // arcHeight lower at equal scale.
    const float t = x / cardWidth;
    rect->SetLocalPosition({x, -arcHeight * t * t, 0});
    const float s = ScaleAt(t);
    cards[i]->GetTransform().localScale = {s, s, 1};
  }
}

// Animates to the same layout that UpdateCardPositions gives at zero offset. The shared tween id
// lets any later direct placement cancel the move.
void GameCardsScroll::MoveCardsWithAnimation(int middleCardIndex) {
  FocusCard(middleCardIndex);
  totalOffset = 0;
  snapTargetOffset = 0;
  isSnapping = false;
  engine::TweenManager& tweens = GetApp().Tweens();
  tweens.Kill(kMoveTweenId);
  auto& cards = GameCards();
  for (size_t i = 0; i < cards.size(); ++i) {
    if (!cards[i]) continue;
    auto* rect = engine::ui::RectOf(cards[i]->GetObject());
    if (!rect) continue;
    const float t = static_cast<float>(i) - middleCardIndex;
    const float s = ScaleAt(t);
    engine::ui::TweenLocalPosition(*rect, {cardWidth * t, -arcHeight * t * t, 0}, 0.5f)
        .SetEase(engine::Ease::OutBack)
        .SetId(kMoveTweenId);
    engine::ui::TweenScale(*rect, glm::vec3(s, s, 1), 0.5f)
        .SetEase(engine::Ease::OutBack)
        .SetId(kMoveTweenId);
  }
}

// --- Selection and focus

void GameCardsScroll::SetGameSelected(int index) {
  auto& cards = GameCards();
  if (index < 0 || index >= static_cast<int>(cards.size())) return;
  const GamePhase phase = Phase();
  if (phase != GamePhase::Menu && phase != GamePhase::Lobby) return;
  // In the lobby a selection needs a running session; without a runner the cards keep their look.
  if (phase == GamePhase::Lobby && !SessionRunner()) return;
  for (size_t i = 0; i < cards.size(); ++i)
    if (cards[i]) cards[i]->SetSelected(static_cast<int>(i) == index);
}

void GameCardsScroll::FocusCard(int index) {
  auto& cards = GameCards();
  // Stored without a range check; an index outside the list leaves all cards unfocused.
  currentSelectedGame() = index;
  for (GameCard* card : cards)
    if (card) card->OnFocusChange(false);
  if (index >= 0 && index < static_cast<int>(cards.size()) && cards[index])
    cards[index]->OnFocusChange(true);
}

void GameCardsScroll::StartSnapping(int forcedIndex) {
  const int count = static_cast<int>(GameCards().size());
  if (count == 0) return;
  const int current = currentSelectedGame();
  int target = forcedIndex;
  if (target < 0) {
    // Dragging left makes the offset negative, hence the minus sign. With card 2 selected and an
    // offset of -0.6 card widths, k is 1 and the target is card 3; at exactly -0.5 it rounds to 0
    // and card 2 stays.
    const int k = RoundHalfToEven(-totalOffset / cardWidth);
    target = current + k;
  }
  target = std::clamp(target, 0, count - 1);
  // Keeps the cards where they are on screen while the index changes. In the example above the
  // offset becomes -0.6 + 1 = 0.4 card widths, which is where card 3 already stands.
  totalOffset += cardWidth * static_cast<float>(target - current);

  if (target != current) {
    EventManager* events = EventManager::I();
    const GamePhase phase = Phase();
    if (phase == GamePhase::Lobby) {
      net::NetworkRunner* runner = SessionRunner();
      // Only the server writes the lobby's shared index and marks the card as selected; other
      // players still raise the event and move their own focus.
      if (runner && runner->IsServer()) {
        LobbyInfo* lobby = LobbyInfo::I();
        if (lobby && lobby->IsValid()) lobby->currentSelectedGameIndex = target;
        SetGameSelected(target);
      }
      if (events) events->InvokeGameSelected(target);
    } else if (phase == GamePhase::Menu) {
      // Stored before the event, so listeners that ask the controller find the new game.
      currentSelectedGame() = target;
      if (events) events->InvokeGameSelected(target);
      SetGameSelected(target);
    }
  }
  FocusCard(target);
  isSnapping = true;
}

// --- Gestures

float GameCardsScroll::ClampOffset(float offset) {
  const int count = static_cast<int>(GameCards().size());
  const int current = currentSelectedGame();
  // Past the last card the row may be pulled left by dragLimit at most; at the first card the same
  // holds to the right. Cards in between have no limit.
  if (current == count - 1) return std::max(offset, -dragLimit);
  if (current == 0) return std::min(offset, dragLimit);
  return offset;
}

void GameCardsScroll::OnPointerDown(engine::ui::PointerEventData& e) {
  // Also sets the offset to 0, so a press during a snap puts the row at rest before the drag
  // starts.
  StopHint();
  startDragPosition = dragStartPosition = e.position;
  dragStartTime = GetApp().GetTime().unscaledTime;
  isDragging = true;
  isSnapping = false;
}

void GameCardsScroll::OnDrag(engine::ui::PointerEventData& e) {
  const float screenWidth = static_cast<float>(std::max(1, GetApp().GetScreen().width));
  totalOffset = ClampOffset(totalOffset + dragSensitivity * cardWidth *
                                              (e.position.x - startDragPosition.x) / screenWidth);
  UpdateCardPositions();
  // Moved along with each event, so the next one adds only its own step. dragStartPosition stays
  // at the press point for the swipe test.
  startDragPosition = e.position;
}

void GameCardsScroll::OnPointerUp(engine::ui::PointerEventData& e) {
  isDragging = false;
  const float dx = e.position.x - dragStartPosition.x;
  const float dt = static_cast<float>(GetApp().GetTime().unscaledTime - dragStartTime);
  const bool swipe = std::abs(dx) >= swipeMinDistance &&
                     std::abs(dx) / std::max(dt, 0.001f) >= swipeMinVelocity && dt <= swipeMaxTime;
  if (swipe) {
    const int count = static_cast<int>(GameCards().size());
    const int next = currentSelectedGame() + (dx < 0 ? 1 : -1);
    // The target is never negative, so StartSnapping takes it as forced. A swipe beyond either end
    // clamps to the current card, and the row just springs back.
    StartSnapping(std::clamp(next, 0, std::max(count - 1, 0)));
  } else {
    StartSnapping(-1);
  }
}

// --- Per frame

void GameCardsScroll::Update() {
  if (!InMenuOrLobby()) return;
  if (isHintPlaying && !isDragging && !isSnapping) {
    const float x = HandX();
    // Measured before RememberHand overwrites the previous position, and with the same kind of
    // coordinate that HandX returned.
    const float d =
        x - (hintUseRectTransform && hintHandRect ? hintPrevAnchoredPos.x : hintPrevLocalPos.x);
    RememberHand();
    // A large jump, such as the hand being put back at its start, is not passed to the cards. It
    // has already been remembered, so it does not count on the next frame either.
    if (std::abs(d) <= hintLoopJumpIgnoreThreshold) {
      totalOffset = ClampOffset(totalOffset + d * hintScrollSensitivity);
      UpdateCardPositions();
    }
  }
  if (isSnapping && !isDragging) {
    const float dt = GetApp().GetTime().deltaTime;
    // Covers a fixed share of the rest each frame, so the row slows as it arrives. With a
    // snapSpeed of 10 and a 0.02 second frame that is 20 percent; the clamp keeps a long frame
    // from overshooting.
    totalOffset += (snapTargetOffset - totalOffset) * std::clamp(snapSpeed * dt, 0.0f, 1.0f);
    UpdateCardPositions();
    // Easing alone would only creep towards zero, so the last tenth of a unit is skipped to end
    // the snap.
    if (std::abs(totalOffset) < 0.1f) {
      totalOffset = 0;
      UpdateCardPositions();
      isSnapping = false;
    }
  }
}

void GameCardsScroll::OnPhase(GamePhase /*phase*/) {
  FocusCard(currentSelectedGame());
  StopHint();
}

// --- Hand hint

float GameCardsScroll::HandX() const {
  if (hintUseRectTransform && hintHandRect) return hintHandRect->AnchoredPosition().x;
  return scrollHintHandAnimation ? scrollHintHandAnimation->localPosition.x : 0.0f;
}

void GameCardsScroll::RememberHand() {
  if (hintHandRect) hintPrevAnchoredPos = hintHandRect->AnchoredPosition();
  if (scrollHintHandAnimation) hintPrevLocalPos = scrollHintHandAnimation->localPosition;
}

engine::Routine GameCardsScroll::HintRoutine() {
  co_await engine::WaitSeconds(hintStartDelay);
  // Shown before BeginHint, so the position remembered there is the one the hand has once its sway
  // has begun.
  if (scrollHintHandAnimation) scrollHintHandAnimation->Owner().SetActive(true);
  BeginHint();
}

void GameCardsScroll::BeginHint() {
  // The hint gives way to a drag or snap in progress, and with fewer than two cards there is
  // nothing to scroll to.
  if (!useHandDrivenHint || isDragging || isSnapping || GameCards().size() < 2 ||
      !scrollHintHandAnimation)
    return;
  isHintPlaying = true;
  RememberHand();
}

void GameCardsScroll::StopHint() {
  isHintPlaying = false;
  if (scrollHintHandAnimation) scrollHintHandAnimation->Owner().SetActive(false);
  // The hint may have left the row shifted, so it is put back to rest on the selected card.
  totalOffset = 0;
  snapTargetOffset = 0;
  isSnapping = false;
  UpdateCardPositions();
}

}  // namespace game
