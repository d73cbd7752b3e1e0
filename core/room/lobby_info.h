#pragma once

#include <cstdint>

#include "engine/routine.h"
#include "net/network_behaviour.h"
#include "net/player_ref.h"
#include "net/rpc.h"

namespace game {

// The room's shared lobby state: the selected game, theme and level, whether a game runs, the
// settings popup and the private / matchmaking flags. The host writes it; every peer reads it.
// It relays the host's steps in the game-settings popup to every peer and offers the host's kick
// and start operations.
class LobbyInfo : public net::NetworkBehaviour {
  using S = net::RpcSources;
  using T = net::RpcTargets;

 public:
  static LobbyInfo* I();

  net::Networked<int32_t> currentSelectedGameIndex{this, &LobbyInfo::OnSelectedGameChanged};
  net::Networked<int32_t> currentPlayingThemeIndex{this};
  net::Networked<int32_t> currentPlayingLevelIndex{this};
  net::Networked<int32_t> currentSelectedThemeIndex{this};
  net::Networked<int32_t> currentSelectedLevelIndex{this};
  net::Networked<bool> isLobbyPlayingGame{this};
  net::Networked<bool> isAnyGameSettingsOpen{this};
  net::Networked<bool> isPrivateLobby{this, &LobbyInfo::OnPrivateLobbyChanged};
  net::Networked<bool> isMatchmakingRoom{this};

  // Host: marks the record as kicked and disconnects the player.
  void KickPlayer(net::PlayerRef player);
  // Host: loads the selected game (called by the settings popup's start in the lobby).
  void HostStartedGame();

  // Host to all: the game-settings popup moves in step on every peer.
  net::Rpc<int32_t, bool, bool> RPC_HostOpenedGameSettingsPopUp{
      this, "RPC_HostOpenedGameSettingsPopUp", S::StateAuthority, T::All,
      [this](int32_t gameIndex, bool backButtonExit, bool selectNextTheme) {
        HostOpenedGameSettingsPopUp(gameIndex, backButtonExit, selectNextTheme);
      }};
  net::Rpc<int32_t, bool> RPC_OnHostOpenedLevelSelectionUI{
      this, "RPC_OnHostOpenedLevelSelectionUI", S::StateAuthority, T::All,
      [this](int32_t progress, bool selectPioneerLevel) {
        HostOpenedLevelSelectionUI(progress, selectPioneerLevel);
      }};
  net::Rpc<> RPC_BackInvoked{this, "RPC_BackInvoked", S::StateAuthority, T::All,
                             [this] { BackInvoked(); }};
  net::Rpc<int32_t> RPC_SelectedLevelOnUI{
      this, "RPC_SelectedLevelOnUI", S::StateAuthority, T::All,
      [this](int32_t levelIndex) { SelectedLevel(levelIndex); }};
  net::Rpc<int32_t> RPC_SelectedThemeOnUI{
      this, "RPC_SelectedThemeOnUI", S::StateAuthority, T::All,
      [this](int32_t themeIndex) { SelectedTheme(themeIndex); }};
  net::Rpc<> RPC_HostClickedNavigationButton{this, "RPC_HostClickedNavigationButton",
                                             S::StateAuthority, T::All,
                                             [this] { HostClickedNavigationButton(); }};

  // Catalogue bounds used to check indices that arrive from the network.
  static bool IsValidGameIndex(int gameIndex);
  // Themes of a game; 0 for an unknown game.
  static int ThemeCount(int gameIndex);
  // Levels of a theme; 0 for an unknown game or theme.
  static int LevelCount(int gameIndex, int themeIndex);

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Spawned() override;
  void Despawned(net::NetworkRunner* runner, bool hasState) override;

 private:
  void OnSelectedGameChanged();
  void OnPrivateLobbyChanged();
  void OnGameSelected(int gameIndex);
  engine::Routine SelectCarouselGameLater();

  void HostOpenedGameSettingsPopUp(int32_t gameIndex, bool backButtonExit, bool selectNextTheme);
  void HostOpenedLevelSelectionUI(int32_t progress, bool selectPioneerLevel);
  void BackInvoked();
  void SelectedLevel(int32_t levelIndex);
  void SelectedTheme(int32_t themeIndex);
  void HostClickedNavigationButton();

  bool IsInPhaseLobby() const;
  void Unsubscribe();

  bool subscribed_ = false;
  // The game and theme the popup was last opened or marked with on this peer; the networked
  // selection may arrive after the RPC that checks against it.
  int popUpGameIndex_ = -1;
  int popUpThemeIndex_ = -1;
};

}  // namespace game
