#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/room/network_player_controller.h"
#include "engine/routine.h"
#include "engine/ui/rect.h"
#include "games/draw_it/draw_it_types.h"
#include "games/draw_it/pixel_raster.h"
#include "games/draw_it/stroke_guard.h"
#include "net/rpc.h"

namespace engine {
class Animator;
class ParticleSystem;
namespace ui {
class PointerEventData;
}
}  // namespace engine

namespace game {
class CharacterModelConfig;
}

namespace game::DrawIt {

class DrawingCanvas;
class GameLogic;
class PlayerArea;
class WorldDrawingCanvas;

namespace UI {
class PlayerNameIndicator;
}

// The drawing game's per-player controller. On the drawing peer it turns the pointer and the
// tool buttons into stroke RPCs; on every peer it replays them onto the player's board (and on
// the drawing peer onto the screen canvas too); it places and animates the player's character.
class PlayerController : public NetworkPlayerController, public engine::ui::LifeToken {
  using S = net::RpcSources;
  using T = net::RpcTargets;

 public:
  static constexpr int penMaxBrushSize = 4;
  static constexpr int penMinBrushSize = 8;
  static constexpr int eraserMaxBrushSize = 20;
  static constexpr int eraserMinBrushSize = 40;

  net::Networked<int32_t> PlayerInGameIndex{this};
  net::Networked<glm::vec3> SpawnPos{this};
  net::Networked<glm::quat> SpawnRot{this, glm::quat(1, 0, 0, 0)};

  bool CanDraw = false;
  DrawingCanvas* drawingCanvas = nullptr;
  WorldDrawingCanvas* worldCanvas = nullptr;
  engine::Animator* characterAnimator = nullptr;
  engine::ParticleSystem* winParticle = nullptr;
  CharacterModelConfig* characterModelConfig = nullptr;
  UI::PlayerNameIndicator* nameIndicator = nullptr;
  float minUVDistance = 0.004f;
  int currentPenMinBrushSize = penMinBrushSize;
  int currentPenMaxBrushSize = penMaxBrushSize;
  float maxSpeedForMinBrush = 1.5f;
  float brushSizeSmoothness = 18;

  // --- Stroke RPCs: the drawing peer to all, the sender first; the host sends on only what
  // its own body took.
  net::Rpc<> Rpc_SaveUndo{this, "Rpc_SaveUndo", S::InputAuthority, T::All,
                          [this](const net::RpcInfo& info) { return SaveUndoBody(info); }};
  net::Rpc<glm::vec2, glm::vec4, int32_t> Rpc_DrawPoint{
      this, "Rpc_DrawPoint", S::InputAuthority, T::All,
      [this](glm::vec2 uv, glm::vec4 color, int32_t size, const net::RpcInfo& info) {
        return DrawPointBody(uv, color, size, info);
      }};
  net::Rpc<glm::vec2, glm::vec2, glm::vec4, int32_t> Rpc_DrawSegment{
      this, "Rpc_DrawSegment", S::InputAuthority, T::All,
      [this](glm::vec2 a, glm::vec2 b, glm::vec4 color, int32_t size, const net::RpcInfo& info) {
        return DrawSegmentBody(a, b, color, size, info);
      }};
  net::Rpc<> Rpc_NotifyStrokeEnd{this, "Rpc_NotifyStrokeEnd", S::InputAuthority, T::All,
                                 [this] { NotifyStrokeEndBody(); }};
  net::Rpc<> Rpc_Undo{
      this, "Rpc_Undo", S::InputAuthority, T::All,
      [this](const net::RpcInfo& info) { return HistoryBody(History::Undo, info); }};
  net::Rpc<> Rpc_Redo{
      this, "Rpc_Redo", S::InputAuthority, T::All,
      [this](const net::RpcInfo& info) { return HistoryBody(History::Redo, info); }};
  net::Rpc<> Rpc_ResetCanvas{
      this, "Rpc_ResetCanvas", S::InputAuthority, T::All,
      [this](const net::RpcInfo& info) { return HistoryBody(History::Reset, info); }};
  net::Rpc<bool> Rpc_SetEraserMode{this, "Rpc_SetEraserMode", S::InputAuthority, T::All,
                                   [this](bool isEraser) { SetEraserModeBody(isEraser); }};

  void SetCanDraw(bool canDraw);
  void AssignLevelArea(PlayerArea* playerArea, int playerAreaIndex);
  void PlayWinAnimation();
  void PlayWinAnimWithDelay(float delay);
  void PlayLoseAnimation();
  void PlayIdleAnimation();

  // The pointer handlers of the input hub.
  void OnPointerDown(engine::ui::PointerEventData& e);
  void OnDrag(engine::ui::PointerEventData& e);
  void OnPointerUp(engine::ui::PointerEventData& e);
  // The same steps with canvas coordinates (a scripted player uses them).
  void StrokeDown(glm::vec2 uv);
  void StrokeDrag(glm::vec2 uv);
  void StrokeUp();
  void OnEraserToggled(bool isEraser);
  void OnUndoCanvas();
  void OnRedoCanvas();
  void OnResetCanvas();

  // The pointer on the screen canvas, clamped to its edges; false without a canvas.
  bool TryGetUV(const engine::ui::PointerEventData& e, glm::vec2& uv) const;
  // The brush size a pointer speed aims at.
  int GetBrushSizeBySpeed(float speed) const;
  Color32 GetActiveDrawColor() const;
  // Input authority, a live object, CanDraw and a receiver that accepts drawing.
  bool CanProcessLocalDrawInput() const;
  // The round logic is in Drawing and the app in phase Game.
  bool CanAcceptNetworkDraw() const;
  bool IsEraserMode() const { return isEraserMode_; }
  bool IsDrawing() const { return isDrawing_; }
  float CurrentBrushSize() const { return currentBrushSize_; }
  PlayerArea* GetCurrentPlayerArea() const;
  const StrokeGuard& Guard() const { return guard_; }
  bool InputSubscribed() const { return inputSubscribed_; }
  GameLogic* ResolveGameLogic() const;

  void OnPlayerCharSpawned() override;
  void OnPlayerCharDespawned(net::NetworkRunner* runner, bool hasState) override;

 protected:
  void OnDestroy() override;

 private:
  enum class History { Undo, Redo, Reset };
  net::RpcResult SaveUndoBody(const net::RpcInfo& info);
  net::RpcResult DrawPointBody(glm::vec2 uv, glm::vec4 color, int32_t size,
                               const net::RpcInfo& info);
  net::RpcResult DrawSegmentBody(glm::vec2 a, glm::vec2 b, glm::vec4 color, int32_t size,
                                 const net::RpcInfo& info);
  void NotifyStrokeEndBody();
  net::RpcResult HistoryBody(History kind, const net::RpcInfo& info);
  void SetEraserModeBody(bool isEraser);
  // The receiving peer is the drawing peer (its own screen canvas takes the command too).
  bool IsDrawingPeer() const;
  void TryAssignCanvas();
  void SubscribeInput();
  void UnsubscribeInput();
  void GameLogicOnOnInLevelStateChanged(DrawItInLevelState state);
  engine::Routine WinRoutine(float delay);
  double Now() const;

  bool isEraserMode_ = false;
  Color32 savedBrushColor_ = kBlack;
  glm::vec2 lastUV_{0.0f};
  double lastTime_ = 0;
  float currentBrushSize_ = penMaxBrushSize;
  bool isDrawing_ = false;
  bool hasLastUV_ = false;
  mutable GameLogic* gameLogic_ = nullptr;
  bool inputSubscribed_ = false;
  int stateSubscription_ = 0;
  GameLogic* stateSubscribedTo_ = nullptr;
  StrokeGuard guard_;
  engine::RoutineHandle winRoutine_ = 0;
};

// A controller held across frames: null once the controller is gone.
struct ControllerRef {
  ControllerRef() = default;
  explicit ControllerRef(PlayerController* controller)
      : controller_(controller), token_(controller ? controller->Token() : std::weak_ptr<int>()) {}
  PlayerController* Get() const {
    if (!controller_ || token_.expired() || controller_->IsDestroyed()) return nullptr;
    return controller_;
  }
  bool Is(const PlayerController* c) const { return c && Get() == c; }

 private:
  PlayerController* controller_ = nullptr;
  std::weak_ptr<int> token_;
};

}  // namespace game::DrawIt
