/*
 * Turns the round logic's events into screen changes. Start registers the handlers and OnDisable
 * removes them; in between, HandleStateChanged resets the layout at each new state, and the reveal
 * and stage events fill in the result display. The continue button opens late through a routine
 * guarded by a token, and the ranking rows open in a second routine, so both have to be stopped
 * when the screen moves on. Clicks send requests to the round logic.
 */
#include "games/draw_it/ui_manager.h"

#include <algorithm>
#include <cmath>

#include "core/app/audio_service.h"
#include "core/room/in_game_user_data_container.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "engine/tween_ease.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/typewriter.h"
#include "engine/ui/ui_tweens.h"
#include "games/draw_it/draw_it_input_collector.h"
#include "games/draw_it/drawing_canvas.h"
#include "games/draw_it/game_logic.h"
#include "games/draw_it/ranking_element_ui.h"
#include "games/draw_it/tool_button.h"
#include "games/draw_it/ui_level_info.h"
#include "net/network_object.h"
#include "ui/hud/continue_by_user_consent.h"

namespace game::DrawIt::UI {

namespace {

void SetScale(engine::SceneObject* o, float scale) {
  if (o) o->GetTransform().localScale = glm::vec3(scale);
}

}  // namespace

void UIManager::Start() {
  if (!gameLogic) return;
  Subscribe();
  HidePostRoundRankings();
}

void UIManager::OnDisable() {
  Unsubscribe();
  CancelPendingContinueButtonOpening();
  HidePostRoundRankings();
}

void UIManager::Subscribe() {
  // A second registration would run each handler twice per event.
  if (subscribedTo_) return;
  GameLogic& l = *gameLogic;
  subscribedTo_ = &l;
  // An area of -1 means nobody has left, so the strip is built from all players.
  l.OnConfigDoneAndPlayersSpawned.Add(this, [this] { ConfigConsentStrip(-1); });
  l.OnPlayerLeft.Add(this, [this](int area) { ConfigConsentStrip(area); });
  l.OnLevelStart.Add(this, [this](int level) {
    if (levelInfo) levelInfo->UpdateLevelText(level);
  });
  l.OnPromptChanged.Add(this, [this](const std::string& prompt, int index, int count) {
    if (levelInfo) levelInfo->OnPromptChanged(prompt, index, count);
  });
  l.OnInLevelStateChanged.Add(this, [this](DrawItInLevelState s) { HandleStateChanged(s); });
  l.OnTimerUpdated.Add(this, [this](float r) { GameLogicOnOnTimerUpdated(r); });
  l.OnDrawingSubmitCountChanged.Add(this, [this](int ready, int total) {
    if (submitCountText)
      submitCountText->text = engine::text::Format(kSubmitCountLabel, ready, total);
  });
  l.OnRoundResultsReady.Add(
      this, [this](const std::vector<DrawItRoundResult>&) { RefreshNextInteractable(); });
  l.OnCurrentResultRevealChanged.Add(
      this, [this](const DrawItRoundResult& r, PlayerController*, engine::SceneObject*) {
        HandleCurrentResultRevealChanged(r);
      });
  l.OnResultRevealReadyToAdvance.Add(this,
                                     [this](const DrawItRoundResult&, PlayerController*, float) {
                                       RefreshNextInteractable();
                                       // The pending opening is cancelled before the button is
                                       // hidden, or it could bring the button back after the panel
                                       // has gone.
                                       CancelPendingContinueButtonOpening();
                                       SetNextButtonVisible(false);
                                       if (resultPanel) resultPanel->SetActive(false);
                                     });
  l.OnResultSequenceStageChanged.Add(
      this, [this](bool w, bool last, bool c) { HandleResultSequenceStageChanged(w, last, c); });
  if (localDrawingCanvas) {
    // localDrawingCanvas is public and can be reassigned, so the canvas that really holds the
    // handlers is remembered for Unsubscribe.
    canvasSubscribedTo_ = localDrawingCanvas;
    localDrawingCanvas->OnUndoStateChanged.Add(this, [this](bool can) {
      if (inputCollector && inputCollector->undoButton)
        inputCollector->undoButton->SetInteractable(can);
    });
    localDrawingCanvas->OnRedoStateChanged.Add(this, [this](bool can) {
      if (inputCollector && inputCollector->redoButton)
        inputCollector->redoButton->SetInteractable(can);
    });
  }
}

void UIManager::Unsubscribe() {
  // The stored pointer is followed only while it is still the current instance, since the logic
  // may be gone before this component is disabled.
  if (subscribedTo_ && GameLogic::I() == subscribedTo_) {
    GameLogic& l = *subscribedTo_;
    l.OnConfigDoneAndPlayersSpawned.RemoveAll(this);
    l.OnPlayerLeft.RemoveAll(this);
    l.OnLevelStart.RemoveAll(this);
    l.OnPromptChanged.RemoveAll(this);
    l.OnInLevelStateChanged.RemoveAll(this);
    l.OnTimerUpdated.RemoveAll(this);
    l.OnDrawingSubmitCountChanged.RemoveAll(this);
    l.OnRoundResultsReady.RemoveAll(this);
    l.OnCurrentResultRevealChanged.RemoveAll(this);
    l.OnResultRevealReadyToAdvance.RemoveAll(this);
    l.OnResultSequenceStageChanged.RemoveAll(this);
    if (canvasSubscribedTo_ && !canvasSubscribedTo_->IsDestroyed()) {
      canvasSubscribedTo_->OnUndoStateChanged.RemoveAll(this);
      canvasSubscribedTo_->OnRedoStateChanged.RemoveAll(this);
    }
  }
  subscribedTo_ = nullptr;
  canvasSubscribedTo_ = nullptr;
}

// Rebuilds the strip's pictures from the players' records. A non-negative index names the area of
// a player who is leaving and whose record may still be in the list, so that record is filtered
// out.
void UIManager::ConfigConsentStrip(int leftAreaIndex) {
  if (!gameLogic) return;
  std::vector<const InGameUserDataContainer*> records;
  net::PlayerRef leaver;
  // The area is translated to a network player through its controller. If no controller is found,
  // `leaver` keeps its default value and matches no real player's record.
  if (leftAreaIndex >= 0)
    if (PlayerController* c = gameLogic->FindControllerAtArea(leftAreaIndex); c && c->Object())
      leaver = c->Object()->InputAuthority();
  for (InGameUserDataContainer* r : gameLogic->allPlayerInGameData)
    if (r && (leftAreaIndex < 0 || r->playerRef != leaver)) records.push_back(r);
  if (continueButtonPlayerConsentUI) continueButtonPlayerConsentUI->ConfigPictures(records);
}

void UIManager::UpdateConsentUIReadyStates(InGameUserDataContainer* record) {
  if (gameLogic && continueButtonPlayerConsentUI)
    continueButtonPlayerConsentUI->UserChecked(record);
}

// --- Layout per state

void UIManager::ShowAIDecidingIndicator(bool show) {
  if (!aiDecidingIndicatorHolder) return;
  // Activated even when hiding, so that the shrinking can be seen; the object is switched off when
  // the tween completes. Killing the running tween first keeps an earlier hide from switching off
  // an indicator that has just been shown again.
  aiDecidingIndicatorHolder->SetActive(true);
  engine::SceneObject* o = aiDecidingIndicatorHolder;
  if (auto* rect = engine::ui::RectOf(*o)) {
    GetApp().Tweens().KillTarget(o);
    engine::Tween t = engine::ui::TweenScale(*rect, show ? 1.0f : 0.0f, continueButtonShowTime)
                          .SetEase(engine::Ease::OutBack);
    if (!show) t.OnComplete([o] { o->SetActive(false); });
  }
  // Without a rect there is no tween to wait for, so hiding takes effect at once.
  if (!show && !engine::ui::RectOf(*o)) o->SetActive(false);
}

void UIManager::HandleStateChanged(DrawItInLevelState state) {
  bool drawing = state == DrawItInLevelState::Drawing;
  // Both go to scale 0 in every state, before SetDrawingAreaActive, which pops them back to 1 only
  // when drawing starts. After that call the reset would spoil nothing yet, but the pop would have
  // no defined start.
  if (submitButton) SetScale(&submitButton->GetObject(), 0);
  SetScale(timeHolder, 0);
  SetDrawingAreaActive(drawing);
  ShowAIDecidingIndicator(state == DrawItInLevelState::Evaluating);
  if (drawing) {
    if (inputCollector) {
      // A new drawing starts with the pen and with nothing to undo or redo; later changes come
      // from the canvas events.
      inputCollector->SetEraserSelected(false);
      if (inputCollector->undoButton) inputCollector->undoButton->SetInteractable(false);
      if (inputCollector->redoButton) inputCollector->redoButton->SetInteractable(false);
    }
  }
  if (state == DrawItInLevelState::LevelStart && levelInfo && levelInfo->promptTypeWriter)
    StartTyping(*levelInfo->promptTypeWriter, "", 0.35f);
  if (submittedIndicator) submittedIndicator->SetActive(false);
  if (submitButton) submitButton->GetObject().SetActive(drawing);
  if (submitCountText) {
    submitCountText->GetObject().SetActive(drawing);
    // Nobody has submitted yet when the drawing starts.
    if (drawing && gameLogic)
      submitCountText->text = engine::text::Format(
          kSubmitCountLabel, 0, static_cast<int>(gameLogic->GetValidDrawingPlayers().size()));
  }
  if (timeText) timeText->GetObject().SetActive(drawing);
  if (stateText) stateText->text = StateName(state);
  // Both once-per-stage flags are cleared, so the next ranking stage can show its panel and start
  // its button delay again.
  postRoundCameraResetButtonDelayStarted_ = false;
  rankingPanelShownForCurrentPostRoundStage_ = false;
  CancelPendingContinueButtonOpening();
  SetNextButtonVisible(false);
  if (state == DrawItInLevelState::ResultDisplay) {
    HidePostRoundRankings();
    RefreshNextInteractable();
  } else {
    // Outside the result display the typewriter is emptied, so the next reveal doesn't open on the
    // previous comment.
    if (resultCommentTypeWriter) StartTyping(*resultCommentTypeWriter, "", 0.7f);
    HidePostRoundRankings();
  }
  if (resultPanel) resultPanel->SetActive(state == DrawItInLevelState::ResultDisplay);
  // This may make the hidden button interactable. IsNextOffered also asks for an active object, so
  // Next is not offered until the opening routine shows it.
  RefreshNextInteractable();
  if (state == DrawItInLevelState::LevelStart && levelInfo)
    levelInfo->UpdateCurrentPromptIndicator(0);
}

void UIManager::SetDrawingAreaActive(bool open) {
  if (!drawingArea) return;
  engine::TweenManager& tweens = GetApp().Tweens();
  tweens.KillTarget(&drawingArea->GetObject());
  if (open) {
    // Opening starts from the closed position, even if the kill above stopped the panel halfway.
    drawingArea->SetAnchoredPositionY(drawingAreaClosedYPos);
    engine::ui::TweenAnchorPosY(*drawingArea, drawingAreaOpenYPos, 0.5f)
        .SetEase(engine::Ease::OutQuad);
    // Grows an object from scale 0 after a delay. The timer waits 0.5 s, exactly the length of the
    // panel's slide, and submit follows at 0.7 s, so they appear one after the other on a panel
    // that has arrived.
    auto pop = [](engine::SceneObject* o, float delay) {
      if (!o) return;
      if (auto* rect = engine::ui::RectOf(*o)) {
        rect->GetApp().Tweens().KillTarget(o);
        o->GetTransform().localScale = glm::vec3(0);
        engine::ui::TweenScale(*rect, 1.0f, 0.3f).SetEase(engine::Ease::OutBack).SetDelay(delay);
      }
    };
    pop(timeHolder, 0.5f);
    pop(submitButton ? &submitButton->GetObject() : nullptr, 0.7f);
  } else {
    engine::ui::TweenAnchorPosY(*drawingArea, drawingAreaClosedYPos, 0.5f)
        .SetEase(engine::Ease::InQuad);
    // The pop-ins still waiting stay at scale 0.
    if (timeHolder) tweens.KillTarget(timeHolder);
    if (submitButton) tweens.KillTarget(&submitButton->GetObject());
  }
}

void UIManager::GameLogicOnOnTimerUpdated(float remaining) {
  // Rounds up, so 0.2 s left still shows 1, and 0 appears only when time is up. Infinite, NaN and
  // negative values show 0.
  int shown = std::isfinite(remaining) ? std::max(static_cast<int>(std::ceil(remaining)), 0) : 0;
  if (timeText) timeText->text = std::to_string(shown);
  // The first value, or a higher one from a new countdown, is taken over without turning the
  // clock.
  if (lastDisplayedRemainingSecond_ < 0 || lastDisplayedRemainingSecond_ < shown) {
    lastDisplayedRemainingSecond_ = shown;
    return;
  }
  int d = lastDisplayedRemainingSecond_ - shown;
  // Updates within the same displayed second change nothing, so the clock moves in whole steps.
  if (d < 1) return;
  lastDisplayedRemainingSecond_ = shown;
  if (!clockPiece) return;
  clockTween_.Kill();
  float from = engine::ui::RotationZ(*clockPiece);
  // A quarter turn for each second passed: going from 12 to 10 gives d = 2 and turns the clock by
  // -180 degrees.
  clockTween_ = engine::ui::TweenRotationZ(*clockPiece, from - 90.0f * static_cast<float>(d), 0.35f)
                    .SetEase(engine::Ease::OutBack);
}

// --- Buttons

void UIManager::OnClickSubmit() {
  // The local screen changes right away, without waiting for the logic to confirm the submit.
  if (gameLogic) gameLogic->RequestDrawingSubmit();
  if (submittedIndicator) submittedIndicator->SetActive(true);
  if (submitButton) submitButton->GetObject().SetActive(false);
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(Audio::SoundType::Di_SolidPop, 1, 1, 1);
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::MediumImpact);
}

void UIManager::OnClickNext() {
  if (!gameLogic) return;
  gameLogic->RequestAdvanceResultSequence();
  // Readiness is read again after the request, so the button reflects what the logic has already
  // recorded.
  RefreshNextInteractable();
  gameLogic->RPC_PlayerClickedContinueButton();
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(Audio::SoundType::Di_SolidPop, 1, 1, 1);
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::MediumImpact);
}

// --- Continue button

void UIManager::RefreshNextInteractable() {
  if (!nextButton || !gameLogic) return;
  // Next needs all three: results on display, a local player who has not yet agreed, and no
  // advance delay running.
  nextButton->SetInteractable(gameLogic->currentInLevelState == DrawItInLevelState::ResultDisplay &&
                              !gameLogic->IsLocalPlayerReadyForResultAdvance() &&
                              !gameLogic->IsWaitingForResultAdvanceDelay());
}

bool UIManager::IsNextOffered() const {
  return nextButton && nextButton->GetObject().ActiveInHierarchy() && nextButton->IsInteractable();
}

// Hiding also disables the button, but showing does not enable it, so a caller that shows it must
// follow with RefreshNextInteractable.
void UIManager::SetNextButtonVisible(bool visible) {
  if (!nextButton) return;
  engine::SceneObject& o = nextButton->GetObject();
  o.SetActive(visible);
  if (auto* rect = engine::ui::RectOf(o)) {
    GetApp().Tweens().KillTarget(&o);
    engine::ui::TweenScale(*rect, visible ? 1.0f : 0.0f, continueButtonShowTime)
        .SetEase(engine::Ease::OutBack);
  }
  if (!visible) nextButton->SetInteractable(false);
}

void UIManager::CancelPendingContinueButtonOpening() {
  // Stopping the routine and raising the token are two guards: a routine that still resumes finds
  // a different token and ends without showing the button.
  ++continueButtonOpenToken_;
  if (continueRoutine_) StopRoutine(continueRoutine_);
  continueRoutine_ = 0;
}

void UIManager::StartOpeningContinueButton(float delay) {
  CancelPendingContinueButtonOpening();
  SetNextButtonVisible(false);
  if (continueButtonPlayerConsentUI) continueButtonPlayerConsentUI->ResetChecks();
  // The new routine gets a token of its own. From 4, the cancel above makes it 5 and this makes it
  // 6, so a routine started with 4 no longer matches.
  ++continueButtonOpenToken_;
  continueRoutine_ = StartRoutine(OpenContinueButtonAfter(delay, continueButtonOpenToken_));
}

engine::Routine UIManager::OpenContinueButtonAfter(float delay, int token) {
  if (delay > 0) co_await engine::WaitSeconds(delay);
  // The wait may have outlived its reason, so the token, the pointers and then the state are
  // checked again before anything is shown.
  if (token != continueButtonOpenToken_ || !gameLogic || !nextButton) co_return;
  if (gameLogic->currentInLevelState != DrawItInLevelState::ResultDisplay ||
      gameLogic->IsWaitingForResultAdvanceDelay())
    co_return;
  RefreshNextInteractable();
  SetNextButtonVisible(true);
  RefreshNextInteractable();
}

// --- Reveal and ranking

void UIManager::ShowAIComment(const std::string& comment) {
  if (resultCommentTypeWriter) StartTyping(*resultCommentTypeWriter, comment, 0.7f);
}

void UIManager::HandleCurrentResultRevealChanged(const DrawItRoundResult& result) {
  // Each revealed drawing starts afresh: the ranking is hidden and its flags cleared, then the
  // comment is typed while the continue button waits out its delay.
  postRoundCameraResetButtonDelayStarted_ = false;
  rankingPanelShownForCurrentPostRoundStage_ = false;
  HidePostRoundRankings();
  if (resultPanel) resultPanel->SetActive(true);
  if (resulAICommentHolder) resulAICommentHolder->SetActive(true);
  ShowAIComment(result.comment);
  RefreshNextInteractable();
  StartOpeningContinueButton(resultContinueButtonOpenDelay);
}

// `resetStage` selects the ranking view, and its absence returns to the comment. `waiting` means
// the advance is under way, so the button is taken away whichever view is up.
void UIManager::HandleResultSequenceStageChanged(bool waiting, bool, bool resetStage) {
  if (resulAICommentHolder) resulAICommentHolder->SetActive(!resetStage);
  if (waiting) {
    CancelPendingContinueButtonOpening();
    SetNextButtonVisible(false);
  }
  if (resetStage) {
    if (resultPanel) resultPanel->SetActive(true);
    // The event can come more than once in a stage; without the flag each one would hide the rows
    // and restart their reveal.
    if (!rankingPanelShownForCurrentPostRoundStage_) {
      rankingPanelShownForCurrentPostRoundStage_ = true;
      ShowPostRoundRankings();
    }
    RefreshNextInteractable();
    // The flag is set only when the opening really starts, so an event with `waiting` set doesn't
    // use up the stage's one opening.
    if (!waiting && !postRoundCameraResetButtonDelayStarted_) {
      postRoundCameraResetButtonDelayStarted_ = true;
      StartOpeningContinueButton(postRoundContinueButtonOpenDelay);
    }
  } else {
    rankingPanelShownForCurrentPostRoundStage_ = false;
    HidePostRoundRankings();
    RefreshNextInteractable();
  }
}

void UIManager::ShowPostRoundRankings() {
  if (rankingPanel) {
    rankingPanel->SetActive(true);
    // The card is as tall as its rows and stands on the Next button's row, so the stations
    // above stay in sight.
    size_t rows = gameLogic ? gameLogic->GetCurrentRoundRankings().size() : rankingElements.size();
    // At least one row's height is kept, and never more than there are row elements.
    rows = std::clamp<size_t>(rows, 1, std::max<size_t>(1, rankingElements.size()));
    if (auto* rect = engine::ui::RectOf(*rankingPanel)) {
      // The bottom edge is worked out with the position taken as the panel's centre, and kept
      // while the height changes. At y 0 and height 500 the bottom is -250; four rows give 170 +
      // 440 = 610, and y becomes -250 + 305 = 55.
      float bottom = rect->AnchoredPosition().y - 0.5f * rect->sizeDelta.y;
      float height = 170.0f + 110.0f * static_cast<float>(rows);
      rect->sizeDelta.y = height;
      rect->SetAnchoredPositionY(bottom + 0.5f * height);
    }
  }
  for (DrawItRankingElementUI* row : rankingElements)
    if (row) row->SetHiddenInstant();
  // A reveal still running would open rows alongside the new one.
  if (rankingRoutine_) StopRoutine(rankingRoutine_);
  rankingRoutine_ = StartRoutine(RevealRankings());
}

engine::Routine UIManager::RevealRankings() {
  // A local copy keeps the list steady across the waits, even if the logic's ranking changes
  // meanwhile.
  std::vector<DrawItRankingEntry> rows =
      gameLogic ? gameLogic->GetCurrentRoundRankings() : std::vector<DrawItRankingEntry>{};
  co_await engine::WaitSeconds(1.0);
  // Extra entries without a row element are not shown, and extra elements stay hidden.
  size_t n = std::min(rows.size(), rankingElements.size());
  for (size_t i = 0; i < n; ++i) {
    DrawItRankingElementUI* row = rankingElements[i];
    if (!row) continue;
    row->Config(&rows[i]);
    row->SetHiddenInstant();
    // With the default interval of 0.18 s, rows open about 1.18, 1.36 and 1.54 s after the start.
    // The header fades in after the last one.
    co_await engine::WaitSeconds(rankingElementOpenInterval);
    row->PlayOpen();
  }
  if (rankingNameScoreHeaderCG) {
    headerFade_.Kill();
    headerFade_ = engine::ui::TweenAlpha(*rankingNameScoreHeaderCG, 1.0f, 0.7f);
  }
}

void UIManager::HidePostRoundRankings() {
  // The routine and the fade are stopped before the reset, or they could open a row or raise the
  // header's alpha again afterwards.
  if (rankingRoutine_) StopRoutine(rankingRoutine_);
  rankingRoutine_ = 0;
  headerFade_.Kill();
  if (rankingNameScoreHeaderCG) rankingNameScoreHeaderCG->alpha = 0;
  for (DrawItRankingElementUI* row : rankingElements)
    if (row) row->SetHiddenInstant();
  if (rankingPanel) rankingPanel->SetActive(false);
}

}  // namespace game::DrawIt::UI
