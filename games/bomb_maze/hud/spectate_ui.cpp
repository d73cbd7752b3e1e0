/*
 * Moves the camera from a dead local player to the living ones. The death event starts a delayed
 * routine, which shows the panel, sets the camera's follow speed and takes a first step; the
 * previous and next buttons then go through the same Step. Each step rebuilds the candidate list,
 * so no stored list can go stale. Reaching the End phase switches the whole object off.
 */
#include "games/bomb_maze/hud/spectate_ui.h"

#include "core/room/player_object.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/text.h"
#include "games/bomb_maze/ai_controller.h"
#include "games/bomb_maze/game_logic.h"
#include "games/bomb_maze/gc_vadiduriz.h"
#include "games/bomb_maze/player_controller.h"
#include "games/bomb_maze/static_follow_camera.h"

namespace game::Vadiduriz::UI {

void SpectateUI::Start() {
  if (spectateUIHolder) spectateUIHolder->SetActive(false);
  // subscribed_ keeps a second Start from adding the handlers twice; OnDisable clears it.
  if (!gameLogic || subscribed_) return;
  subscribed_ = true;
  // Whether the game has started is checked at the moment of death, not again after the delay.
  gameLogic->OnLocalPlayerDead.Add(this, [this] {
    if (gameLogic->GameController && gameLogic->GameController->isGameStarted)
      StartRoutine(StartAfterDelay());
  });
  phase_.Subscribe("SpectateUI", [this](GamePhase phase) {
    if (phase == GamePhase::End) GetObject().SetActive(false);
  });
}

void SpectateUI::OnDisable() {
  phase_.Unsubscribe();
  if (gameLogic && subscribed_) gameLogic->OnLocalPlayerDead.RemoveAll(this);
  subscribed_ = false;
}

engine::Routine SpectateUI::StartAfterDelay() {
  co_await engine::WaitSeconds(spectateDelay);
  BeginSpectating();
}

void SpectateUI::BeginSpectating() {
  if (spectateUIHolder) spectateUIHolder->SetActive(true);
  if (cameraController) cameraController->followSpeed = spectateFollowSpeed;
  OnClickSpectateNextButton();
}

std::vector<VadidurizPlayerController*> SpectateUI::Candidates() const {
  std::vector<VadidurizPlayerController*> out;
  if (!gameLogic) return out;
  for (VadidurizPlayerController* p : gameLogic->spawnedPlayers)
    if (p && p->IsValid() && !p->isPlayerDead) out.push_back(p);
  return out;
}

void SpectateUI::OnClickSpectatePreviousButton() {
  Step(-1);
}

void SpectateUI::OnClickSpectateNextButton() {
  Step(1);
}

void SpectateUI::Step(int by) {
  const std::vector<VadidurizPlayerController*> candidates = Candidates();
  const int n = static_cast<int>(candidates.size());
  // With nobody left to watch, the camera target and the name stay as they were.
  if (n == 0) return;
  // The candidates change as players die and leave: the index wraps over the current ones.
  currentSpectatingIndex = ((currentSpectatingIndex % n) + n) % n;
  // Adding n before the second % keeps a step back from going negative: from 0 with three
  // candidates, (-1 % 3 + 3) % 3 = 2, the last one.
  currentSpectatingIndex = ((currentSpectatingIndex + by) % n + n) % n;
  VadidurizPlayerController* p = candidates[static_cast<size_t>(currentSpectatingIndex)];
  watched_ = p;
  if (cameraController)
    cameraController->target = p->interpolationTarget ? p->interpolationTarget : &p->GetTransform();
  if (currentSpectatingPlayerNameText)
    currentSpectatingPlayerNameText->text =
        p->IsAI ? (p->aiController ? p->aiController->aiName : "[Ai]")
                : (p->playerObject ? p->playerObject->Nickname->Value() : "");
}

}  // namespace game::Vadiduriz::UI
