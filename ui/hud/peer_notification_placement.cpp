#include "ui/hud/peer_notification_placement.h"

#include "core/app/game_manager.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"

namespace game {

namespace {

// A region of the 1080 x 1920 canvas: the corner it hangs from, its offset and its size.
struct Region {
  glm::vec2 corner;
  glm::vec2 position;
  glm::vec2 size;
};

Region RegionFor(GamePhase phase) {
  switch (phase) {
    case GamePhase::Lobby:
      return {{0, 0}, {600, 8}, {PeerNotificationPlacement::kWidth, 240}};
    case GamePhase::Game:
      return {{0, 1}, {180, -20}, {PeerNotificationPlacement::kWidth, 156}};
    case GamePhase::Menu:
    case GamePhase::End:
      break;
  }
  return {{0, 1}, {180, -20}, {PeerNotificationPlacement::kWidth, 296}};
}

}  // namespace

void PeerNotificationPlacement::Start() {
  phase_.Subscribe("PeerNotificationPlacement", [this](GamePhase p) { Place(p); });
  if (GameManager* phases = GameManager::I()) Place(phases->currentGamePhase);
}

void PeerNotificationPlacement::OnDestroy() {
  phase_.Unsubscribe();
}

void PeerNotificationPlacement::Place(GamePhase phase) {
  if (!stack) return;
  const Region r = RegionFor(phase);
  stack->anchorMin = stack->anchorMax = stack->pivot = r.corner;
  stack->sizeDelta = r.size;
  stack->SetAnchoredPosition(r.position);
  // Hung from the bottom, the stack fills from there.
  if (layout)
    layout->childAlignment =
        r.corner.y == 0 ? engine::ui::TextAnchor::LowerLeft : engine::ui::TextAnchor::UpperLeft;
}

}  // namespace game
