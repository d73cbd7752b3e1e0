/*
 * Moves the toast stack to a fixed region for each game phase and hides toasts that do not fit in
 * it whole. Start subscribes to phase changes and also places the stack for the phase already in
 * force. LateUpdate then compares each active toast with the region and switches only its visual
 * child, so the root keeps its slot in the layout and can be measured again next frame.
 */
#include "ui/hud/peer_notification_placement.h"

#include "core/app/game_manager.h"
#include "engine/scene_object.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "ui/hud/peer_notification_item.h"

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
      // From the left edge, 600 + 470 ends at 1070 of the 1080 width. Three one-line toasts of 72
      // with gaps of 10 need 236 of the 240 height.
      return {{0, 0}, {600, 8}, {PeerNotificationPlacement::kWidth, 240}};
    case GamePhase::Game:
      // Room for two one-line toasts: 72 + 10 + 72 = 154 of 156.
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

void PeerNotificationPlacement::LateUpdate() {
  if (!stack) return;
  const auto region = stack->WorldCorners();
  for (const auto& child : stack->GetObject().Children()) {
    auto* item = child->GetComponent<PeerNotificationItem>();
    engine::ui::RectTransform* rect = engine::ui::RectOf(*child);
    if (!item || !item->visualRoot || !rect || !child->ActiveSelf()) continue;
    const auto corners = rect->WorldCorners();
    // The half unit of slack keeps rounding from hiding a toast that sits exactly on the edge.
    const bool whole = corners[0].y >= region[0].y - 0.5f && corners[2].y <= region[2].y + 0.5f;
    item->visualRoot->GetObject().SetActive(whole);
  }
}

void PeerNotificationPlacement::OnDestroy() {
  // The subscribed callback captures this object, so it must not outlive it.
  phase_.Unsubscribe();
}

void PeerNotificationPlacement::Place(GamePhase phase) {
  if (!stack) return;
  const Region r = RegionFor(phase);
  // With both anchors and the pivot on one point, sizeDelta is the plain size and the position is
  // the offset from that corner.
  stack->anchorMin = stack->anchorMax = stack->pivot = r.corner;
  stack->sizeDelta = r.size;
  stack->SetAnchoredPosition(r.position);
  // Hung from the bottom, the stack fills from there.
  if (layout)
    layout->childAlignment =
        r.corner.y == 0 ? engine::ui::TextAnchor::LowerLeft : engine::ui::TextAnchor::UpperLeft;
}

}  // namespace game
