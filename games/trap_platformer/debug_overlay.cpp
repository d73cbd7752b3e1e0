/*
 * Gathers line segments for portal links and the local player's jump, and draws them afresh each
 * frame. Whether they show is kept in the app's state, so the key and outside callers of SetShown
 * switch the same flag. Without debug keys the flag can't be set and Update stops at once.
 */
#include "games/trap_platformer/debug_overlay.h"

#include <vector>

#include "engine/app.h"
#include "engine/debug_keys.h"
#include "engine/input.h"
#include "engine/physics/physics_world.h"
#include "engine/render/renderers.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "games/trap_platformer/editor_aids.h"
#include "games/trap_platformer/game_logic.h"
#include "games/trap_platformer/level_data.h"
#include "games/trap_platformer/player_controller.h"
#include "games/trap_platformer/portal.h"

namespace game::ZivuZazarave {

namespace {
// Belongs to the app and not to a component, so the static functions work without an overlay
// instance.
struct OverlayState {
  bool shown = false;
};
}  // namespace

bool DebugOverlay::Available() {
  return engine::kDebugKeys;
}

void DebugOverlay::SetShown(engine::App& app, bool shown) {
  app.State<OverlayState>().shown = shown && Available();
}

bool DebugOverlay::IsShown(engine::App& app) {
  return app.State<OverlayState>().shown;
}

void DebugOverlay::Update() {
  // Cleared before the early returns, so a frame that draws nothing reports 0.
  lines_ = 0;
  if (!Available()) return;
  engine::App& app = GetApp();
  if (app.GetInput().GetKeyDown(engine::Key::G)) SetShown(app, !IsShown(app));
  if (!IsShown(app) || !gameLogic || !gameLogic->currentLevelData) return;
  std::vector<AidLine> lines;
  const PortalConnectionGizmo portalGizmo;
  for (PortalConnection* pair :
       gameLogic->currentLevelData->GetObject().GetComponentsInChildren<PortalConnection>()) {
    if (!pair->portalA || !pair->portalB) continue;
    for (const AidLine& l : portalGizmo.Lines(pair->portalA->GetTransform().Position(),
                                              pair->portalB->GetTransform().Position(), false))
      lines.push_back(l);
  }
  if (PlayerController* local = gameLogic->localPlayerController) {
    // Uses the player's current movement values, so the arc follows changes to them; the capsule
    // keeps the gizmo's default size.
    PlayerJumpRangeGizmo jump;
    jump.moveSpeed = local->moveSpeed;
    jump.jumpForce = local->jumpForce;
    jump.gravityMultiplier = local->gravityMultiplier;
    // Facing goes straight into x: its sign picks the side and its size scales the reach.
    const glm::vec3 right(local->Facing(), 0, 0);
    for (const AidLine& l : jump.Lines(local->GetTransform().Position(), right,
                                       engine::PhysicsWorld::Of(app).Gravity().y))
      lines.push_back(l);
  }
  engine::Graphics& g = engine::Graphics::Of(app);
  for (const AidLine& l : lines) g.DrawLine(l.a, l.b, l.color, 0.03f);
  lines_ = static_cast<int>(lines.size());
}

}  // namespace game::ZivuZazarave
