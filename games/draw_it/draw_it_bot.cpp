/*
 * Plays the local seat by itself: Update watches the level state, starts one drawing routine per
 * prompt and, in the result phase, presses continue after pressDelay seconds of unbroken waiting.
 * DrawAndSubmit feeds the player controller down, drag and up calls for three strokes, then asks
 * for the submit.
 */
#include "games/draw_it/draw_it_bot.h"

#include <cmath>

#include "engine/app.h"
#include "engine/random.h"
#include "games/draw_it/game_logic.h"
#include "games/draw_it/player_controller.h"
#include "games/draw_it/ui_manager.h"

namespace game::DrawIt {

namespace {

// Point t (0..1) of stroke `s` of the figure for a round: a ring, a cross line and a wave,
// turned and sized by the round and the player so boards differ.
glm::vec2 FigurePoint(int s, float t, int seed) {
  // k steps through sevenths from 0 to 6/7: seed 16 gives 2/7, about 0.29, and so a ring
  // half-width of 0.22 + 0.029 = 0.249.
  float k = static_cast<float>(seed % 7) / 7.0f;
  switch (s) {
    case 0: {
      float a = t * 6.2832f;
      return {0.5f + (0.22f + 0.1f * k) * std::cos(a), 0.5f + (0.25f - 0.08f * k) * std::sin(a)};
    }
    case 1:
      return {0.2f + 0.6f * t, 0.25f + 0.5f * t * k};
    default:
      return {0.15f + 0.7f * t, 0.8f - 0.05f * std::sin(t * 12.0f + k * 3.0f)};
  }
}

}  // namespace

void DrawItBot::Update() {
  GameLogic* logic = GameLogic::I();
  if (!logic) return;
  PlayerController* me = logic->localPlayerController.Get();
  if (!me) return;
  int round = logic->CurrentPromptIndex;
  if (logic->currentInLevelState == DrawItInLevelState::Drawing && me->CanDraw &&
      drawnRound_ != round) {
    // Marked before the routine starts, so later frames of the same prompt do not start it again.
    drawnRound_ = round;
    if (drawing_) StopRoutine(drawing_);
    drawing_ = StartRoutine(DrawAndSubmit(round));
  }
  if (logic->currentInLevelState != DrawItInLevelState::ResultDisplay) {
    resultWait_ = 0;
    return;
  }
  if (logic->IsLocalPlayerReadyForResultAdvance() || logic->IsWaitingForResultAdvanceDelay()) {
    resultWait_ = 0;
    return;
  }
  // Like a finger, it waits for the Next button where the HUD offers one.
  if (logic->uiManager && logic->uiManager->nextButton && !logic->uiManager->IsNextOffered()) {
    resultWait_ = 0;
    return;
  }
  resultWait_ += GetApp().GetTime().deltaTime;
  if (resultWait_ < pressDelay) return;
  resultWait_ = 0;
  logic->RequestAdvanceResultSequence();
  logic->RPC_PlayerClickedContinueButton();
}

// At 60 frames a second this takes about 0.5 + 3 * (40 / 60 + 0.2) = 3.1 s.
engine::Routine DrawItBot::DrawAndSubmit(int round) {
  co_await engine::WaitSeconds(0.5);
  int seed = round * 13 + static_cast<int>(GetApp().GetRandom().Range(0, 1000));
  for (int s = 0; s < 3; ++s) {
    GameLogic* logic = GameLogic::I();
    PlayerController* me = logic ? logic->localPlayerController.Get() : nullptr;
    if (!me || !me->CanDraw) co_return;
    me->StrokeDown(FigurePoint(s, 0, seed));
    const int steps = 40;
    // Starts at 1, since StrokeDown has placed point 0; i = 40 gives t = 1, the stroke's end.
    for (int i = 1; i <= steps; ++i) {
      co_await engine::NextFrame();
      // Fetched again after the wait, as the logic or the player may be gone by then; once drawing
      // is closed the routine ends without a submit.
      logic = GameLogic::I();
      me = logic ? logic->localPlayerController.Get() : nullptr;
      if (!me || !me->CanDraw) co_return;
      me->StrokeDrag(FigurePoint(s, static_cast<float>(i) / steps, seed));
    }
    me->StrokeUp();
    co_await engine::WaitSeconds(0.2);
  }
  if (GameLogic* logic = GameLogic::I()) {
    ++roundsDrawn_;
    logic->RequestDrawingSubmit();
  }
}

}  // namespace game::DrawIt
