// Lobby state: the host's selection and private flag reach every peer through change
// notifications, and the game-settings popup moves in step on every peer.

#include <gtest/gtest.h>

#include "engine/platform.h"
#include "tests/support/room_fixture.h"

namespace roomtest {
namespace {

using game::GamePhase;
using game::LobbyInfo;

// Runs a host and a client side by side and checks that lobby changes made on the host arrive at
// the client. A test calls the lobby inside the host's scope, steps frames so the change can
// travel, then compares both peers' lobby values with the screen, event and log lines each peer
// recorded. SetUp leaves both peers in the lobby, which the tests rely on because they dereference
// the lobby without a check. Most expectations are exact counts, so a notification that arrives
// twice fails just like one that is lost.
class LobbyTest : public RoomFixture {
 protected:
  // Host and one client in the lobby; the host's carousel shows game 6.
  void SetUp() override {
    host = &AddPeer("host", "Hosty");
    a = &AddPeer("a", "Alice");
    // Set before the room opens, because the initial selection of 6 that the first test expects on
    // both peers comes from this carousel.
    host->screens.carouselGame = 6;
    Host(*host);
    Join(*a);
    EnterLobby();
  }
  // Runs a host-side call, then lets it reach the client.
  template <class F>
  void OnHost(F&& f) {
    // The call runs in the host's app scope, and the frames that follow give the network time to
    // deliver it. Checking the client without them would read the old state.
    host->In([&] { f(*host->Lobby()); });
    Frames(4);
  }

  RoomPeer* host = nullptr;
  RoomPeer* a = nullptr;
};

TEST_F(LobbyTest, SelectionAndPrivateFlagReachEveryPeer) {
  EXPECT_EQ(host->Lobby()->currentSelectedGameIndex, 6);
  EXPECT_EQ(a->Lobby()->currentSelectedGameIndex, 6);
  EXPECT_TRUE(a->screens.Has("carousel 6 animated"));  // the joiner's carousel follows
  // Comparing the whole vector also proves that the session was told once, not merely that the
  // last call was true.
  EXPECT_EQ(host->session.privateCalls, std::vector<bool>{true});
  EXPECT_TRUE(a->Lobby()->isPrivateLobby);
  EXPECT_FALSE(a->Lobby()->isMatchmakingRoom);

  // Goes through the host's hub event as a real carousel move would, so it covers the step from
  // local event to shared lobby value.
  host->In([&] { host->Hub().InvokeGameSelected(5); });
  Frames(4);
  EXPECT_EQ(a->Lobby()->currentSelectedGameIndex, 5);
  EXPECT_TRUE(a->screens.Has("carousel 5"));
  EXPECT_EQ(host->screens.CountPrefix("carousel"), 0u);  // the host's carousel moved itself

  // The value 2 differs from the shared 5, so a client selection that leaked into the lobby would
  // show on one of the peers.
  a->In([&] { a->Hub().InvokeGameSelected(2); });  // a client's own carousel
  Frames(4);
  EXPECT_EQ(host->Lobby()->currentSelectedGameIndex, 5);
  EXPECT_EQ(a->Lobby()->currentSelectedGameIndex, 5);

  // Changes the session rather than the lobby field, so the flag must pass from session to lobby
  // to client. The matchmaking flag is expected to be the opposite of the private one before and
  // after.
  OnHost([&](LobbyInfo&) { host->session.SetRoomPrivate(false); });
  EXPECT_FALSE(a->Lobby()->isPrivateLobby);
  EXPECT_TRUE(a->Lobby()->isMatchmakingRoom);
  EXPECT_EQ(a->EventCount("private 0"), 1u);
  EXPECT_EQ(host->EventCount("private 0"), 1u);

  // A selection outside the catalogue never reaches a carousel.
  OnHost([](LobbyInfo& lobby) { lobby.currentSelectedGameIndex = 99; });
  // Covers the second of two guards. The 99 above was written straight into the lobby value and is
  // refused where the client reacts to it, while -1 is refused on the host before it becomes the
  // selection.
  host->In([&] { host->Hub().InvokeGameSelected(-1); });
  Frames(2);
  EXPECT_EQ(a->screens.CountPrefix("carousel 99"), 0u);
  EXPECT_EQ(a->Logged("[LobbyInfo] currentSelectedGameIndex ignored: game 99 is out of range"), 1u);
  EXPECT_EQ(host->Logged("[LobbyInfo] OnGameSelected ignored: game -1 is out of range"), 1u);
}

TEST_F(LobbyTest, PopUpStepsRunOnEveryPeerAndTheHostKeepsTheIndices) {
  OnHost([](LobbyInfo& l) { l.RPC_HostOpenedGameSettingsPopUp(kDrawItIndex, false, false); });
  OnHost([](LobbyInfo& l) { l.RPC_SelectedThemeOnUI(2); });
  OnHost([](LobbyInfo& l) { l.RPC_OnHostOpenedLevelSelectionUI(4, true); });
  OnHost([](LobbyInfo& l) { l.RPC_SelectedLevelOnUI(7); });
  OnHost([](LobbyInfo& l) { l.RPC_HostClickedNavigationButton(); });
  OnHost([](LobbyInfo& l) { l.RPC_BackInvoked(); });
  // The full ordered list is compared on each peer, so a step that is missing, repeated or out of
  // order fails the test.
  const std::vector<std::string> steps = {
      "popup open 0",  "popup theme 2",    "popup progress 4 pioneer",
      "popup level 7", "popup navigation", "popup back"};
  for (RoomPeer* p : {host, a}) {
    SCOPED_TRACE(p->app->Options().name);
    std::vector<std::string> popup;
    for (auto& l : p->screens.lines)
      if (l.rfind("popup", 0) == 0) popup.push_back(l);
    EXPECT_EQ(popup, steps);
    EXPECT_EQ(p->EventCount("level event 0"), 1u);  // Opened
    EXPECT_EQ(p->EventCount("level event 2"), 1u);  // JustClosed, before the popup steps back
    LobbyInfo& l = *p->Lobby();
    EXPECT_EQ(l.currentSelectedGameIndex, kDrawItIndex);
    EXPECT_TRUE(l.isAnyGameSettingsOpen);
    EXPECT_EQ(l.currentSelectedThemeIndex, 2);
    EXPECT_EQ(l.currentPlayingThemeIndex, 2);  // in the lobby the playing choice follows
    EXPECT_EQ(l.currentSelectedLevelIndex, 7);
    EXPECT_EQ(l.currentPlayingLevelIndex, 7);
  }

  // Inside a running game only the selection changes; the next theme stops at the last one.
  host->ChangePhase(GamePhase::Game);
  // Level 7 was chosen in the lobby and set both indices. Choosing 3 during the game moves the
  // selected level to 3 and leaves the playing level at 7.
  OnHost([](LobbyInfo& l) { l.RPC_SelectedLevelOnUI(3); });
  // The last argument asks for the next theme. Theme 2 is the last one of this game, so it stays
  // 2, whereas the call further down starts from 0 and ends at 1.
  OnHost([](LobbyInfo& l) { l.RPC_HostOpenedGameSettingsPopUp(kDrawItIndex, true, true); });
  EXPECT_EQ(a->Lobby()->currentSelectedLevelIndex, 3);
  EXPECT_EQ(a->Lobby()->currentPlayingLevelIndex, 7);
  EXPECT_EQ(a->Lobby()->currentSelectedThemeIndex, 2);
  EXPECT_TRUE(a->screens.Has("popup open 0 back"));
  OnHost([](LobbyInfo& l) {
    // Reset in the same host call as the popup, so the step to the next theme starts from 0.
    l.currentSelectedThemeIndex = 0;
    l.RPC_HostOpenedGameSettingsPopUp(kDrawItIndex, false, true);
  });
  EXPECT_EQ(a->Lobby()->currentSelectedThemeIndex, 1);
}

TEST_F(LobbyTest, OutOfRangeIndicesAreIgnoredWithAWarning) {
  // Selects a game with themes and levels and opens its popup, so the calls below can fail only
  // because of their index.
  OnHost([](LobbyInfo& l) { l.RPC_HostOpenedGameSettingsPopUp(kDrawItIndex, false, false); });
  struct Case {
    const char* name;
    std::function<void(LobbyInfo&)> send;
    const char* warning;
  };
  // Each case has its own warning text, which lets the loop expect a count of exactly 1 although
  // the log keeps growing. The first case also asks for the next theme, and the theme must still
  // stay 0 because the whole call is refused.
  const Case cases[] = {
      {"game past the catalogue",
       [](LobbyInfo& l) { l.RPC_HostOpenedGameSettingsPopUp(13, false, true); },
       "RPC_HostOpenedGameSettingsPopUp ignored: game 13 is out of range"},
      {"negative game", [](LobbyInfo& l) { l.RPC_HostOpenedGameSettingsPopUp(-5, false, false); },
       "RPC_HostOpenedGameSettingsPopUp ignored: game -5 is out of range"},
      {"theme past the game's themes", [](LobbyInfo& l) { l.RPC_SelectedThemeOnUI(3); },
       "RPC_SelectedThemeOnUI ignored: theme 3 is out of range"},
      {"most negative theme", [](LobbyInfo& l) { l.RPC_SelectedThemeOnUI(INT32_MIN); },
       "RPC_SelectedThemeOnUI ignored: theme -2147483648 is out of range"},
      {"level past the theme's levels", [](LobbyInfo& l) { l.RPC_SelectedLevelOnUI(10); },
       "RPC_SelectedLevelOnUI ignored: level 10 is out of range"},
      {"negative level", [](LobbyInfo& l) { l.RPC_SelectedLevelOnUI(-1); },
       "RPC_SelectedLevelOnUI ignored: level -1 is out of range"},
  };
  // Taken after the opening call, so the line that call produced is already counted and any growth
  // comes from a refused case.
  size_t popupLines = a->screens.CountPrefix("popup");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OnHost(c.send);
    for (RoomPeer* p : {host, a}) {
      // The warning is expected on both peers, since each one runs the call and checks the index
      // itself.
      EXPECT_EQ(p->Logged(std::string("[LobbyInfo] ") + c.warning), 1u);
      EXPECT_EQ(p->Lobby()->currentSelectedThemeIndex, 0);
      EXPECT_EQ(p->Lobby()->currentSelectedLevelIndex, 0);
      EXPECT_EQ(p->Lobby()->currentSelectedGameIndex, kDrawItIndex);
    }
    EXPECT_EQ(a->screens.CountPrefix("popup"), popupLines);
  }
  // A game without themes takes no theme at all.
  OnHost([](LobbyInfo& l) { l.RPC_HostOpenedGameSettingsPopUp(kBandIndex, false, true); });
  // Theme 0 is valid for the previous game but not for this one. The index was already 0, so the
  // warning is what shows the refusal, and the index check shows that asking for the next theme
  // did not move it.
  OnHost([](LobbyInfo& l) { l.RPC_SelectedThemeOnUI(0); });
  EXPECT_EQ(a->Logged("[LobbyInfo] RPC_SelectedThemeOnUI ignored: theme 0 is out of range"), 1u);
  EXPECT_EQ(host->Lobby()->currentSelectedThemeIndex, 0);
}

TEST_F(LobbyTest, WithoutAnOpenPopUpOnlyTheHostsIndicesChange) {
  OnHost([](LobbyInfo& l) {
    // Written directly instead of through the popup call, so theme 1 and level 5 have a game to be
    // checked against while no popup is open.
    l.currentSelectedGameIndex = kDrawItIndex;
    l.RPC_SelectedThemeOnUI(1);
    l.RPC_SelectedLevelOnUI(5);
    l.RPC_HostClickedNavigationButton();
    l.RPC_BackInvoked();
  });
  for (RoomPeer* p : {host, a}) {
    EXPECT_EQ(p->screens.CountPrefix("popup"), 0u);
    EXPECT_EQ(p->EventCount("level event 2"), 0u);
    EXPECT_EQ(p->Lobby()->currentSelectedThemeIndex, 1);
    EXPECT_EQ(p->Lobby()->currentSelectedLevelIndex, 5);
  }
}

TEST_F(LobbyTest, APlayerBackInTheLobbyDoesNotFollowTheRunningGamesPopUp) {
  OnHost([&](LobbyInfo& l) {
    // Only the host's phase moves to Game. The client stays in the lobby phase while the lobby is
    // marked as playing, which is the state under test.
    l.isLobbyPlayingGame = true;
    host->Phases().ChangeGameState(GamePhase::Game);
  });
  OnHost([](LobbyInfo& l) { l.RPC_HostOpenedGameSettingsPopUp(kDrawItIndex, false, true); });
  EXPECT_TRUE(host->screens.Has("popup open 0"));
  EXPECT_FALSE(a->screens.Has("popup open 0"));
  EXPECT_EQ(a->EventCount("level event 0"), 0u);
  EXPECT_EQ(a->Lobby()->currentSelectedThemeIndex, 1);  // the host's state changes all the same
  EXPECT_TRUE(a->Lobby()->isAnyGameSettingsOpen);
}

TEST_F(LobbyTest, HostStartedGameLoadsTheSelectedGame) {
  OnHost([](LobbyInfo& l) { l.currentSelectedGameIndex = kBandIndex; });
  // Tried first, while nothing has been started, so the refusal cannot be confused with a second
  // start.
  a->In([&] { a->Lobby()->HostStartedGame(); });  // a client cannot start
  Frames(2);
  EXPECT_EQ(a->Logged("[LobbyInfo] Only the host starts a game"), 1u);
  OnHost([](LobbyInfo& l) { l.HostStartedGame(); });
  EXPECT_TRUE(host->Lobby()->isLobbyPlayingGame);
  EXPECT_EQ(host->app->GetPlatform().Haptics().CallCount("Play LightImpact"), 1u);
  // Checked on the client, which shows that the controller the host loaded has also been linked to
  // the client's own loader.
  EXPECT_NE(a->Loader()->currentGameController, nullptr);
}

}  // namespace
}  // namespace roomtest
