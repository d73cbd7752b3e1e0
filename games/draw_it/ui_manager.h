#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/routine.h"
#include "engine/tween.h"
#include "games/draw_it/draw_it_types.h"

namespace engine {
class SceneObject;
namespace ui {
class Button;
class CanvasGroup;
class RectTransform;
class Text;
class Typewriter;
}  // namespace ui
}  // namespace engine

namespace game {
class InGameUserDataContainer;
class UI_ContinueByUserConsent;
}  // namespace game

namespace game::DrawIt {

class DrawingCanvas;
class DrawItInputCollector;
class GameLogic;
class PlayerController;

namespace UI {

class DrawItRankingElementUI;
class UILevelInfo;

// The drawing game's screen on every peer: follows the round logic's events and lays out the
// screen for each state (the sliding drawing panel with timer and submit, the judge's
// indicator, the revealed comment with continue, the round ranking). Its two buttons only ask
// the round logic to act.
class UIManager : public engine::Component {
 public:
  float continueButtonShowTime = 0.5f;
  float rankingElementOpenInterval = 0.18f;
  float resultContinueButtonOpenDelay = 0.8f;
  float postRoundContinueButtonOpenDelay = 1;
  float drawingAreaOpenYPos = 0;
  float drawingAreaClosedYPos = -1500;

  GameLogic* gameLogic = nullptr;
  engine::ui::Text* timeText = nullptr;
  engine::ui::RectTransform* clockPiece = nullptr;
  engine::SceneObject* timeHolder = nullptr;
  engine::ui::Text* stateText = nullptr;
  engine::ui::RectTransform* drawingArea = nullptr;
  UILevelInfo* levelInfo = nullptr;
  engine::SceneObject* aiDecidingIndicatorHolder = nullptr;
  engine::ui::Button* submitButton = nullptr;
  engine::SceneObject* submittedIndicator = nullptr;
  engine::ui::Text* submitCountText = nullptr;
  UI_ContinueByUserConsent* continueButtonPlayerConsentUI = nullptr;
  DrawItInputCollector* inputCollector = nullptr;
  DrawingCanvas* localDrawingCanvas = nullptr;
  engine::SceneObject* resultPanel = nullptr;
  engine::SceneObject* resulAICommentHolder = nullptr;
  engine::ui::Typewriter* resultCommentTypeWriter = nullptr;
  engine::ui::Button* nextButton = nullptr;
  engine::SceneObject* rankingPanel = nullptr;
  engine::ui::CanvasGroup* rankingNameScoreHeaderCG = nullptr;
  std::vector<DrawItRankingElementUI*> rankingElements;

  void OnClickSubmit();
  void OnClickNext();
  // The consent strip ticks this player's picture (the round logic calls it on every peer).
  void UpdateConsentUIReadyStates(InGameUserDataContainer* record);
  void SetNextButtonVisible(bool visible);
  void StartOpeningContinueButton(float delay);
  void CancelPendingContinueButtonOpening();
  void RefreshNextInteractable();
  // Next is on screen and can be pressed.
  bool IsNextOffered() const;
  void ShowPostRoundRankings();
  void HidePostRoundRankings();
  void SetDrawingAreaActive(bool open);

  int LastDisplayedRemainingSecond() const { return lastDisplayedRemainingSecond_; }

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  void Subscribe();
  void Unsubscribe();
  void HandleStateChanged(DrawItInLevelState state);
  void GameLogicOnOnTimerUpdated(float remaining);
  void HandleCurrentResultRevealChanged(const DrawItRoundResult& result);
  void HandleResultSequenceStageChanged(bool waiting, bool lastPrompt, bool resetStage);
  void ConfigConsentStrip(int leftAreaIndex);
  void ShowAIDecidingIndicator(bool show);
  engine::Routine OpenContinueButtonAfter(float delay, int token);
  engine::Routine RevealRankings();
  void ShowAIComment(const std::string& comment);

  GameLogic* subscribedTo_ = nullptr;
  DrawingCanvas* canvasSubscribedTo_ = nullptr;
  int continueButtonOpenToken_ = 0;
  engine::RoutineHandle continueRoutine_ = 0;
  engine::RoutineHandle rankingRoutine_ = 0;
  int lastDisplayedRemainingSecond_ = -1;
  bool postRoundCameraResetButtonDelayStarted_ = false;
  bool rankingPanelShownForCurrentPostRoundStage_ = false;
  engine::Tween clockTween_;
  engine::Tween headerFade_;
};

}  // namespace UI
}  // namespace game::DrawIt
