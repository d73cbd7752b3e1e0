/*
 * Turns the local player's pointer input into stroke messages and applies those messages to the
 * canvases. Pointer events become canvas coordinates, the Stroke methods work out brush size and
 * colour and send RPCs, and the Body methods check each message and draw it. The world board is
 * painted on each peer that runs the body, the screen canvas only on the peer with input
 * authority. guard_ tracks whether a stroke is open and is charged a cost per tick for drawing and
 * history commands. The rest ties the controller to GameLogic, places it at its station and plays
 * its animations.
 */
#include "games/draw_it/player_controller.h"

#include <algorithm>
#include <cmath>

#include "core/app/audio_service.h"
#include "core/app/character_model_config.h"
#include "core/app/game_manager.h"
#include "core/room/game_loader.h"
#include "core/room/player_object.h"
#include "engine/animator.h"
#include "engine/app.h"
#include "engine/particle_system.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "engine/ui/events.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "games/draw_it/draw_it_input_collector.h"
#include "games/draw_it/drawing_canvas.h"
#include "games/draw_it/game_logic.h"
#include "games/draw_it/gc_draw_it.h"
#include "games/draw_it/level_area_environment.h"
#include "games/draw_it/player_area.h"
#include "games/draw_it/world_drawing_canvas.h"
#include "net/network_object.h"
#include "net/network_runner.h"

namespace game::DrawIt {

namespace {

// Halves go to the even neighbour: a brush size of 6.5 becomes 6.
int RoundToInt(float v) {
  return static_cast<int>(engine::text::RoundHalfEvenF(v));
}

}  // namespace

// Unscaled time, so the measured pointer speed does not change with the game's time scale.
double PlayerController::Now() const {
  return GetApp().GetTime().unscaledTime;
}

GameLogic* PlayerController::ResolveGameLogic() const {
  // The game's logic may be gone before this controller (its game despawned first, outside a
  // frame): a remembered one counts only while it is still the live one.
  if (gameLogic_ && gameLogic_ == GameLogic::I()) return gameLogic_;
  // Cleared before the lookup, so a missing loader or another game's controller leaves null rather
  // than a stale pointer.
  gameLogic_ = nullptr;
  GameLoader* loader = GetApp().Singleton<GameLoader>();
  if (!loader) return nullptr;
  if (auto* gc = dynamic_cast<GC_DrawIt*>(loader->currentGameController))
    gameLogic_ = gc->gameLogic;
  return gameLogic_;
}

// Called again before input is handled, because the logic or its canvas may not have been there at
// spawn. A canvas once found is kept.
void PlayerController::TryAssignCanvas() {
  if (drawingCanvas) return;
  if (GameLogic* logic = ResolveGameLogic()) drawingCanvas = logic->drawingCanvas;
}

// --- Spawn and despawn

void PlayerController::OnPlayerCharSpawned() {
  GameLogic* logic = ResolveGameLogic();
  TryAssignCanvas();
  // Comes before the null check, so the local player's input is connected even when the logic is
  // not found yet.
  SubscribeInput();
  if (!logic) return;
  if (characterModelConfig && playerObject)
    characterModelConfig->ConfigChar(playerObject->AvatarIndex, false);
  logic->OnPlayerControllerSpawned(this);
  AssignLevelArea(GetCurrentPlayerArea(), PlayerInGameIndex);
  if (drawingCanvas) savedBrushColor_ = drawingCanvas->brushColor;
  // Takes the shared spawn pose. On the state authority AssignLevelArea has just written it from
  // the station; elsewhere it replaces the pose read from the local scene.
  GetTransform().SetPosition(SpawnPos.Get());
  GetTransform().SetRotation(SpawnRot.Get());
  // Keeps a repeated spawn call from adding a second handler.
  if (!stateSubscribedTo_) {
    stateSubscribedTo_ = logic;
    stateSubscription_ = logic->OnInLevelStateChanged.Add(
        [this](DrawItInLevelState s) { GameLogicOnOnInLevelStateChanged(s); });
  }
}

void PlayerController::OnPlayerCharDespawned(net::NetworkRunner*, bool) {
  UnsubscribeInput();
  GameLogic* logic = ResolveGameLogic();
  // Leaving here keeps stateSubscribedTo_ set, and OnDestroy then removes the handler if that
  // logic is still live.
  if (!logic || !logic->Object() || !logic->IsValid()) return;
  logic->OnPlayerControllerDespawned(this);
  if (stateSubscribedTo_ == logic) logic->OnInLevelStateChanged.Remove(stateSubscription_);
  stateSubscribedTo_ = nullptr;
}

void PlayerController::OnDestroy() {
  UnsubscribeInput();
  // Compares the remembered logic with the live instance before touching it, since it may have
  // been destroyed first.
  if (stateSubscribedTo_ && GameLogic::I() == stateSubscribedTo_)
    stateSubscribedTo_->OnInLevelStateChanged.Remove(stateSubscription_);
  stateSubscribedTo_ = nullptr;
}

void PlayerController::SubscribeInput() {
  // Only the peer with input authority listens, so the copies of other players' controllers never
  // react to this device's pointer. The flag keeps the handlers from being added twice.
  if (inputSubscribed_ || !Object() || !IsValid() || !HasInputAuthority()) return;
  DrawItInputCollector* input = DrawItInputCollector::I();
  if (!input) return;
  input->OnPointerDownEvent.Add(this,
                                [this](engine::ui::PointerEventData& e) { OnPointerDown(e); });
  input->OnDragEvent.Add(this, [this](engine::ui::PointerEventData& e) { OnDrag(e); });
  input->OnPointerUpEvent.Add(this, [this](engine::ui::PointerEventData& e) { OnPointerUp(e); });
  input->OnResetCanvas.Add(this, [this] { OnResetCanvas(); });
  input->OnUndoCanvas.Add(this, [this] { OnUndoCanvas(); });
  input->OnRedoCanvas.Add(this, [this] { OnRedoCanvas(); });
  input->OnEraserToggled.Add(this, [this](bool e) { OnEraserToggled(e); });
  inputSubscribed_ = true;
}

void PlayerController::UnsubscribeInput() {
  if (!inputSubscribed_) return;
  if (DrawItInputCollector* input = DrawItInputCollector::I()) {
    input->OnPointerDownEvent.RemoveAll(this);
    input->OnDragEvent.RemoveAll(this);
    input->OnPointerUpEvent.RemoveAll(this);
    input->OnResetCanvas.RemoveAll(this);
    input->OnUndoCanvas.RemoveAll(this);
    input->OnRedoCanvas.RemoveAll(this);
    input->OnEraserToggled.RemoveAll(this);
  }
  // Cleared even when the collector is already gone, so a later spawn can subscribe to a new one.
  inputSubscribed_ = false;
}

// --- Areas and animations

PlayerArea* PlayerController::GetCurrentPlayerArea() const {
  GameLogic* logic = ResolveGameLogic();
  if (!logic || !logic->currentPlayerAreaEnvironment) return nullptr;
  const auto& areas = logic->currentPlayerAreaEnvironment->PlayerAreas;
  int i = PlayerInGameIndex;
  // An index that fits no station gives null, which AssignLevelArea accepts and ignores.
  if (i < 0 || i >= static_cast<int>(areas.size())) return nullptr;
  return areas[static_cast<size_t>(i)];
}

// Binds this controller to a station. Any peer may run it, but only the state authority writes the
// index and spawn pose; the others just set their local references and transform. The board is
// bound before the spawn point is checked, so a station without one still gets its canvas.
void PlayerController::AssignLevelArea(PlayerArea* playerArea, int playerAreaIndex) {
  if (!playerArea) return;
  if (HasStateAuthority()) PlayerInGameIndex = playerAreaIndex;
  worldCanvas = playerArea->worldCanvas;
  if (!playerArea->playerSpawnPoint) return;
  engine::Transform& spawn = playerArea->playerSpawnPoint->GetTransform();
  glm::vec3 position = spawn.Position();
  glm::quat rotation = spawn.Rotation();
  // PlayerArea::IsAreaPlayer compares against this value to recognise its own player's reveal.
  playerArea->playerRef = Object() ? Object()->InputAuthority() : net::PlayerRef();
  playerArea->ConfigAvatarColorCircle(playerObject ? playerObject->AvatarIndex.Get() : 0);
  if (HasStateAuthority()) {
    SpawnPos = position;
    SpawnRot = rotation;
  }
  GetTransform().SetPosition(position);
  GetTransform().SetRotation(rotation);
  // A freshly placed player cannot draw until SetCanDraw(true), and no half-finished stroke
  // carries over.
  CanDraw = false;
  isDrawing_ = false;
  hasLastUV_ = false;
}

// Locking also drops the stroke in progress, so drags do nothing after an unlock until a new
// pointer down.
void PlayerController::SetCanDraw(bool canDraw) {
  CanDraw = canDraw;
  if (!canDraw) {
    isDrawing_ = false;
    hasLastUV_ = false;
  }
}

void PlayerController::PlayWinAnimation() {
  PlayWinAnimWithDelay(1.0f);
}

void PlayerController::PlayWinAnimWithDelay(float delay) {
  // A second call restarts the wait instead of celebrating twice.
  if (winRoutine_) StopRoutine(winRoutine_);
  winRoutine_ = StartRoutine(WinRoutine(delay));
}

engine::Routine PlayerController::WinRoutine(float delay) {
  co_await engine::WaitSeconds(delay);
  if (characterAnimator) characterAnimator->SetTrigger("Win");
  if (winParticle) winParticle->Play();
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(Audio::SoundType::Di_WinConfetti, 1, 1, 1);
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::Success);
}

void PlayerController::PlayLoseAnimation() {
  if (characterAnimator) characterAnimator->SetTrigger("Lose");
}

void PlayerController::PlayIdleAnimation() {
  if (characterAnimator) characterAnimator->SetTrigger("Idle");
}

void PlayerController::GameLogicOnOnInLevelStateChanged(DrawItInLevelState state) {
  // Any state change closes a stroke on this peer's copy (a stroke cut by the lock never ends).
  guard_.EndStroke();
  // Idle is triggered as a new prompt or drawing time begins, so the figure leaves an earlier Win
  // or Lose animation.
  if (state == DrawItInLevelState::PromptDisplay || state == DrawItInLevelState::Drawing)
    PlayIdleAnimation();
}

// --- Local input

bool PlayerController::CanAcceptNetworkDraw() const {
  // Both clocks must agree: the round has to be in Drawing and the app in its Game phase. The
  // local input path and the draw and history bodies share this test.
  GameLogic* logic = ResolveGameLogic();
  if (!logic || logic->currentInLevelState != DrawItInLevelState::Drawing) return false;
  auto* phases = GetApp().Singleton<GameManager>();
  return phases && phases->currentGamePhase == GamePhase::Game;
}

// Adds to the shared test what concerns this peer alone: ownership of the controller and the
// CanDraw permission.
bool PlayerController::CanProcessLocalDrawInput() const {
  return Object() && IsValid() && HasInputAuthority() && CanDraw && CanAcceptNetworkDraw();
}

// Tells the bodies whether to paint the screen canvas too; other peers see the drawing on the
// world board only.
bool PlayerController::IsDrawingPeer() const {
  return Object() && IsValid() && HasInputAuthority();
}

bool PlayerController::TryGetUV(const engine::ui::PointerEventData& e, glm::vec2& uv) const {
  if (!drawingCanvas) return false;
  auto* rect = engine::ui::RectOf(drawingCanvas->GetObject());
  if (!rect) return false;
  glm::vec2 local;
  if (!engine::ui::ScreenPointToLocalPointInRectangle(*rect, e.position, e.pressEventCamera, local))
    return false;
  engine::ui::Rect r = rect->GetRect();
  // Position within the rectangle as a fraction: with left edge -200 and width 400, local x 100
  // gives 0.75. Points outside stick to the nearest edge, and a rectangle with no width or height
  // gives 0 instead of a division by zero.
  uv.x = r.width != 0 ? std::clamp((local.x - r.x) / r.width, 0.0f, 1.0f) : 0.0f;
  uv.y = r.height != 0 ? std::clamp((local.y - r.y) / r.height, 0.0f, 1.0f) : 0.0f;
  return true;
}

// The faster the pointer, the thinner the line. With sizes 4 to 20 and a top speed of 2, speed 1
// gives t = 0.5 and size 12; from speed 2 on it stays at 4. A top speed of 0 turns this off and
// yields the largest size.
int PlayerController::GetBrushSizeBySpeed(float speed) const {
  float t = maxSpeedForMinBrush == 0 ? 0.0f : std::clamp(speed / maxSpeedForMinBrush, 0.0f, 1.0f);
  float target = static_cast<float>(currentPenMaxBrushSize) +
                 static_cast<float>(currentPenMinBrushSize - currentPenMaxBrushSize) * t;
  return RoundToInt(target);
}

// Erasing is painting in the background colour. The pen's colour is left alone, so it is back once
// the eraser is switched off.
Color32 PlayerController::GetActiveDrawColor() const {
  if (isEraserMode_ && drawingCanvas) return drawingCanvas->backgroundColor;
  return savedBrushColor_;
}

void PlayerController::OnPointerDown(engine::ui::PointerEventData& e) {
  if (!CanProcessLocalDrawInput()) return;
  TryAssignCanvas();
  glm::vec2 uv;
  if (!drawingCanvas || !TryGetUV(e, uv)) return;
  StrokeDown(uv);
}

void PlayerController::OnDrag(engine::ui::PointerEventData& e) {
  if (!CanProcessLocalDrawInput() || !isDrawing_ || !drawingCanvas) return;
  glm::vec2 uv;
  if (!TryGetUV(e, uv)) return;
  StrokeDrag(uv);
}

void PlayerController::OnPointerUp(engine::ui::PointerEventData&) {
  StrokeUp();
}

void PlayerController::StrokeDown(glm::vec2 uv) {
  if (!CanProcessLocalDrawInput()) return;
  TryAssignCanvas();
  if (!drawingCanvas) return;
  isDrawing_ = true;
  hasLastUV_ = true;
  lastUV_ = uv;
  lastTime_ = Now();
  currentBrushSize_ = static_cast<float>(currentPenMaxBrushSize);
  // The snapshot must go out before the first point; taken later, it would already hold part of
  // the stroke and undo would leave that behind.
  Rpc_SaveUndo();
  Rpc_DrawPoint(uv, ColorToFloats(GetActiveDrawColor()), currentPenMaxBrushSize);
}

void PlayerController::StrokeDrag(glm::vec2 uv) {
  if (!CanProcessLocalDrawInput() || !isDrawing_ || !drawingCanvas) return;
  double now = Now();
  // With no previous point there is nothing to join, so this one only becomes the start of the
  // next segment.
  if (!hasLastUV_) {
    lastUV_ = uv;
    lastTime_ = now;
    hasLastUV_ = true;
    return;
  }
  float d = glm::length(uv - lastUV_);
  // The last point stays put on a skipped move, so slow movement adds up until it passes the
  // threshold instead of being lost.
  if (d < minUVDistance) return;
  // Two events in one frame carry the same time; the floor avoids dividing by zero.
  float dt = std::max(static_cast<float>(now - lastTime_), 0.0001f);
  float speed = d / dt;
  int target = GetBrushSizeBySpeed(speed);
  // Exponential smoothing, independent of how often events arrive: with smoothness 10 and 0.1 s, k
  // is 0.63, so size 20 heading for 10 becomes about 13.7, and two steps of 0.05 s end at the same
  // size.
  float k = std::clamp(1.0f - std::exp(-brushSizeSmoothness * dt), 0.0f, 1.0f);
  currentBrushSize_ += (static_cast<float>(target) - currentBrushSize_) * k;
  // Only the sent size is rounded; the running one keeps its fraction, so small changes are not
  // lost between segments.
  Rpc_DrawSegment(lastUV_, uv, ColorToFloats(GetActiveDrawColor()), RoundToInt(currentBrushSize_));
  lastUV_ = uv;
  lastTime_ = now;
}

// Does not ask whether drawing is still allowed, so the end of a stroke is sent even if the round
// locked while the pointer was down.
void PlayerController::StrokeUp() {
  if (!Object() || !IsValid() || !HasInputAuthority()) return;
  isDrawing_ = false;
  hasLastUV_ = false;
  Rpc_NotifyStrokeEnd();
}

void PlayerController::OnEraserToggled(bool isEraser) {
  if (!Object() || !IsValid() || !HasInputAuthority()) return;
  isEraserMode_ = isEraser;
  currentPenMinBrushSize = isEraser ? eraserMinBrushSize : penMinBrushSize;
  currentPenMaxBrushSize = isEraser ? eraserMaxBrushSize : penMaxBrushSize;
  // Tells the world board about the mode only; the eraser's colour and size travel in each draw
  // message.
  Rpc_SetEraserMode(isEraser);
}

void PlayerController::OnUndoCanvas() {
  if (!CanProcessLocalDrawInput()) return;
  TryAssignCanvas();
  // Nothing changes here directly: HistoryBody applies the step to the screen canvas and the board
  // together. Redo and reset work the same way.
  if (drawingCanvas) Rpc_Undo();
}

void PlayerController::OnRedoCanvas() {
  if (!CanProcessLocalDrawInput()) return;
  TryAssignCanvas();
  if (drawingCanvas) Rpc_Redo();
}

void PlayerController::OnResetCanvas() {
  if (!CanProcessLocalDrawInput()) return;
  TryAssignCanvas();
  if (drawingCanvas) Rpc_ResetCanvas();
}

// --- Stroke bodies, on every peer

net::RpcResult PlayerController::SaveUndoBody(const net::RpcInfo& info) {
  using R = net::RpcResult;
  if (!guard_.BeginStroke()) return R::Refused;  // one snapshot per stroke
  // Charged only after the stroke has opened, so a repeated save within one stroke costs nothing.
  if (!guard_.Spend(info.Tick, kHistoryCommandCost)) return R::Refused;
  // Each canvas keeps its own history, so both must take a snapshot for a later undo to match.
  if (IsDrawingPeer() && drawingCanvas) drawingCanvas->SaveUndoState();
  if (worldCanvas) worldCanvas->SaveUndoState();
  return R::Accepted;
}

net::RpcResult PlayerController::DrawPointBody(glm::vec2 uv, glm::vec4 color, int32_t size,
                                               const net::RpcInfo& info) {
  using R = net::RpcResult;
  if (!CanAcceptNetworkDraw()) return R::Refused;
  // From here on only the checked values are used, not the raw arguments. Nothing is painted until
  // check and charge have both passed.
  std::optional<CheckedPoint> p = CheckPoint(uv, color, size);
  if (!p) return R::Refused;
  // A point is charged as a segment whose two ends coincide.
  if (!guard_.Spend(info.Tick, StrokeGuard::SegmentCost(p->uv, p->uv, p->size))) return R::Refused;
  if (IsDrawingPeer() && drawingCanvas) drawingCanvas->DrawPoint(p->uv, p->color, p->size);
  if (worldCanvas) worldCanvas->DrawPoint(p->uv, p->color, p->size);
  return R::Accepted;
}

net::RpcResult PlayerController::DrawSegmentBody(glm::vec2 a, glm::vec2 b, glm::vec4 color,
                                                 int32_t size, const net::RpcInfo& info) {
  using R = net::RpcResult;
  if (!CanAcceptNetworkDraw()) return R::Refused;
  std::optional<CheckedPoint> pa = CheckPoint(a, color, size);
  // Both ends are checked with the same colour and size, so either result can supply them; the
  // first one does.
  std::optional<CheckedPoint> pb = CheckPoint(b, color, size);
  if (!pa || !pb) return R::Refused;
  if (!guard_.Spend(info.Tick, StrokeGuard::SegmentCost(pa->uv, pb->uv, pa->size)))
    return R::Refused;
  if (IsDrawingPeer() && drawingCanvas)
    drawingCanvas->DrawSegment(pa->uv, pb->uv, pa->color, pa->size);
  if (worldCanvas) worldCanvas->DrawSegment(pa->uv, pb->uv, pa->color, pa->size);
  return R::Accepted;
}

void PlayerController::NotifyStrokeEndBody() {
  // Lets the next SaveUndoBody open a stroke and take its snapshot.
  guard_.EndStroke();
  if (worldCanvas) worldCanvas->NotifyStrokeEnd();
}

net::RpcResult PlayerController::HistoryBody(History kind, const net::RpcInfo& info) {
  // The phase test comes first, so a command refused for bad timing spends nothing.
  if (!CanAcceptNetworkDraw() || !guard_.Spend(info.Tick, kHistoryCommandCost))
    return net::RpcResult::Refused;
  // A reset also closes an open stroke, so the next pointer down can take its snapshot even if no
  // stroke end came.
  if (kind == History::Reset) guard_.EndStroke();
  auto apply = [kind](RasterCanvas& canvas) {
    switch (kind) {
      case History::Undo:
        canvas.UndoLastStroke();
        break;
      case History::Redo:
        canvas.RedoLastStroke();
        break;
      case History::Reset:
        canvas.ClearCanvas();
        break;
    }
  };
  if (IsDrawingPeer() && drawingCanvas) apply(*drawingCanvas);
  if (worldCanvas) apply(*worldCanvas);
  return net::RpcResult::Accepted;
}

void PlayerController::SetEraserModeBody(bool isEraser) {
  if (worldCanvas) worldCanvas->SetEraserMode(isEraser);
}

}  // namespace game::DrawIt
