#pragma once

#include <cstdint>

#include "games/closest_answer/peer_refusals.h"
#include "net/network_behaviour.h"
#include "net/rpc.h"
#include "ui/lobby/ui_level_selection.h"
#include "ui/menu/ui_base.h"

namespace game::ClosestAnswer {

// The quiz's paged level picker, shown on every peer while the host picks: the lobby's paged
// level panel, with the host's taps sent to every peer. Nothing in the quiz opens it.
class Ui_LevelSelection : public net::NetworkBehaviour {
  using S = net::RpcSources;
  using T = net::RpcTargets;

 public:
  // The panel that pages, marks and takes taps.
  game::Ui_LevelSelection* panel = nullptr;

  // Host to all: the host's tap selected this level.
  net::Rpc<int32_t> RPC_OnHostClickedLevelOnSelection{
      this, "RPC_OnHostClickedLevelOnSelection", S::StateAuthority, T::All,
      [this](int32_t level) { HostClickedLevel(level); }};

  // Only in the Game phase.
  void OpenLevelSelectionUI(int lobbyProgressIndex, int selectedLevelIndex, ViewerType viewerType);
  void SetLevelSelected(int selectedLevel);
  void OnClickLevel(int globalIndex);
  void OnClickNextPage();
  void OnClickPreviousPage();
  void OnClickPlay();
  void CloseLevelSelectionUI();

 protected:
  void Spawned() override;
  void Despawned(net::NetworkRunner* runner, bool hasState) override;

 private:
  void HostClickedLevel(int32_t level);
  int clickHandle_ = 0;
  PeerRefusals refusals_;
};

// The picker's screen controller; showing and hiding it do nothing.
class UI_LevelSelection : public engine::Component, public IUIController {
 public:
  void ShowUI() override {}
  void HideUI() override {}
};

}  // namespace game::ClosestAnswer
