/*
 * Ties a local level panel to the network. A tap that the panel reports is sent on by the host as
 * an RPC, and a peer that receives it marks the level on its own panel. The other public methods
 * pass their call to the panel and do nothing when there is none.
 */
#include "games/closest_answer/level_picker.h"

#include "core/app/game_manager.h"
#include "engine/app.h"
#include "engine/text.h"
#include "net/network_runner.h"

namespace game::ClosestAnswer {

void Ui_LevelSelection::Spawned() {
  if (panel)
    clickHandle_ = panel->onLevelClicked.Add([this](int level) {
      // Taps on peers without state authority end here, so just the host's choice is sent.
      if (IsValid() && HasStateAuthority()) RPC_OnHostClickedLevelOnSelection(level);
    });
}

void Ui_LevelSelection::Despawned(net::NetworkRunner*, bool) {
  if (panel) panel->onLevelClicked.Remove(clickHandle_);
  clickHandle_ = 0;
}

void Ui_LevelSelection::OpenLevelSelectionUI(int lobbyProgressIndex, int selectedLevelIndex,
                                             ViewerType viewerType) {
  if (panel) panel->OpenLevelSelectionUI(lobbyProgressIndex, selectedLevelIndex, viewerType);
}

void Ui_LevelSelection::SetLevelSelected(int selectedLevel) {
  if (panel) panel->SetLevelSelected(selectedLevel);
}

void Ui_LevelSelection::OnClickLevel(int globalIndex) {
  if (panel) panel->OnClickLevel(globalIndex);
}

void Ui_LevelSelection::OnClickNextPage() {
  if (panel) panel->OnClickNextPage();
}

void Ui_LevelSelection::OnClickPreviousPage() {
  if (panel) panel->OnClickPreviousPage();
}

void Ui_LevelSelection::OnClickPlay() {
  if (panel) panel->OnClickPlay();
}

void Ui_LevelSelection::CloseLevelSelectionUI() {
  if (panel) panel->CloseLevelSelectionUI();
}

void Ui_LevelSelection::HostClickedLevel(int32_t level) {
  if (!panel || level < 0 || level >= panel->totalLevelAmount) {
    // Refused before the panel is touched: with 20 levels, 0 to 19 pass, while -1 and 20 are
    // reported.
    refusals_.Warn(
        GetApp(), net::PlayerRef(),
        engine::text::Format("RPC_OnHostClickedLevelOnSelection ignored: level {0}", level));
    return;
  }
  auto* phases = GameManager::I();
  // Outside the Game phase a valid level is dropped without a warning.
  if (phases && phases->currentGamePhase == GamePhase::Game) panel->SetLevelSelected(level);
}

}  // namespace game::ClosestAnswer
