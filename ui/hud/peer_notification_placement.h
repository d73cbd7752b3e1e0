#pragma once

#include "core/app/game_phase.h"
#include "core/app/phase_subscription.h"
#include "engine/component.h"

namespace engine::ui {
class LayoutGroup;
class RectTransform;
}  // namespace engine::ui

namespace game {

// Keeps the toast stack in a region that holds no control in the current phase: the top strip
// between the back arrow and the gold bar (down to the carousel in the menu, to the call button
// and the game's top buttons in a game), and in the lobby, whose invite button sits there, the
// bottom corner right of the call button and its fold-out, under the start button. Only the
// toasts wholly inside the region are drawn: one beyond it shows once older ones make room.
class PeerNotificationPlacement : public engine::Component {
 public:
  // Toasts are this wide (canvas units), to fit the narrowest region.
  static constexpr float kWidth = 470;

  engine::ui::RectTransform* stack = nullptr;
  engine::ui::LayoutGroup* layout = nullptr;

  void Place(GamePhase phase);

 protected:
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  PhaseSubscription phase_;
};

}  // namespace game
