// The game-settings popup: the level buttons' states from stored progress (a table, on the
// popup alone), and the popup in step on a host and a client: themes, levels, back, start in
// the lobby and a level change mid-game; indices out of the catalogue are refused.

#include <string>

#include <gtest/gtest.h>

#include "core/app/game_manager.h"
#include "core/app/resources_manager.h"
#include "core/room/event_manager.h"
#include "core/room/lobby_info.h"
#include "engine/preferences.h"
#include "engine/scene_object.h"
#include "engine/ui/inspect.h"
#include "engine/ui/text.h"
#include "tests/ui/lobby_screens.h"
#include "tests/ui/ui_fixture.h"
#include "ui/hud/hud_factory.h"
#include "ui/hud/ui_game.h"
#include "ui/lobby/game_settings_popup.h"
#include "ui/lobby/game_settings_popup_manager.h"
#include "ui/lobby/level_selection_ui.h"
#include "ui/lobby/lobby_factories.h"
#include "ui/lobby/lobby_ui_controller.h"
#include "ui/lobby/theme_selection_ui.h"

namespace game {
namespace {

using engine::ui::NodeActive;
using engine::ui::NodeText;
using engine::ui::Press;
using GameSettings::LevelButton;
using GameSettings::LevelSelectionUI;
using lobbytest::LobbyFixture;
using lobbytest::PopUp;
using sessiontest::SessionPeer;

// The buttons as letters: p played, n next, l locked, upper case when marked; hidden ones left
// out.
std::string States(const LevelSelectionUI& ui) {
  // Writing the row as a string lets one comparison cover the number of visible buttons, their
  // order, their states and the mark.
  std::string out;
  for (LevelButton* b : ui.levelButtons) {
    if (!b->GetObject().ActiveSelf()) continue;
    // Whatever is neither played nor next is written as locked.
    char c = b->_buttonState == LevelButton::ButtonState::Played                 ? 'p'
             : b->_buttonState == LevelButton::ButtonState::UnlockedButNotPlayed ? 'n'
                                                                                 : 'l';
    // Moves the letter to upper case by its distance from 'a', so a marked 'p' becomes 'P'.
    out += b->isLevelSelected ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

// The popups on a bare canvas with no room behind them, so the level row can be tested by handing
// it numbers directly.
class LevelButtonsTest : public UiFixture {
 protected:
  LevelButtonsTest() {
    // This scope ends with the constructor, so a test that uses the singletons has to open one of
    // its own.
    engine::App::Scope scope(app);
    app.CreateObject("ResourcesManager").AddComponent<ResourcesManager>();
    manager = &CreateGameSettingsPopUps(canvas->GetObject());
  }
  GameSettingsPopUpManager* manager = nullptr;
};

TEST_F(LevelButtonsTest, StatesComeFromTheStoredProgress) {
  // Needed for ResourcesManager::I() below, which has to find this fixture's app.
  engine::App::Scope scope(app);
  LevelSelectionUI& ui =
      *manager->GetGamePopUpByGameData(ResourcesManager::I()->GetGameData(0))->uiLevelSelection;
  // The row has a fixed set of 16 buttons; shorter level lists hide the rest and longer ones are
  // cut off.
  ASSERT_EQ(ui.levelButtons.size(), 16u);
  const struct {
    int levels, progress;
    bool pioneer;
    int selected;
    const char* states;
  } cases[] = {
      {10, 0, true, 0, "Nlllllllll"},        // nothing played: level 1 is next
      {10, 5, true, 5, "pppppNllll"},        // 1-5 played, 6 next and marked
      {10, 10, true, 9, "pppppppppP"},       // all played: the last one is offered
      {10, 14, true, 3, "pppppppppP"},       // progress beyond the levels
      {20, 3, true, 3, "pppNllllllllllll"},  // at most 16 buttons
      {10, 5, false, 2, "ppPppnllll"},       // mid-game: the level being played
      {10, 5, false, 7, "pppppnlLll"},       // ... which may be a locked one
      {0, 0, true, 0, ""},                   // no levels
      {-3, 0, true, 0, ""},
  };
  // Progress counts the levels played, so it is also the zero-based index of the next one: 5 of 10
  // gives five p and the n at index 5. With `pioneer` true the mark goes to that level, or to the
  // last one when progress has run past the end, and `selected` is ignored: 14 of 10 with selected
  // 3 marks index 9. With it false, `selected` alone places the mark. The rows share one object,
  // so a short row after a long one also checks that left-over buttons are hidden.
  for (const auto& c : cases) {
    ui.UpdateLevelProgressionUI(c.levels, c.progress, c.pioneer, c.selected);
    EXPECT_EQ(States(ui), c.states) << c.levels << " levels, progress " << c.progress;
  }
  // The last row of the table left no button visible, so ten are brought back before their labels
  // are read. Labels count from 1 while the buttons count from 0.
  ui.UpdateLevelProgressionUI(10, 0, true, 0);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(ui.levelButtons[static_cast<size_t>(i)]->levelIndexText->text, std::to_string(i + 1));
}

// A host and a guest with full lobby screens. Themes are numbered from 1, with 0 for none chosen,
// while levels are numbered from 0.
class GameSettingsPopUpTest : public LobbyFixture {
 protected:
  // Each test calls this first; until then `host` and `guest` are null. The progress is stored
  // before the room is opened. The guest's 7 differs from the host's 2 on purpose, so that the
  // level row shows whose progress was used. The guest then reports ready before the host can
  // start.
  void SetUpRoom() {
    host = &AddLobbyPeer("Host");
    guest = &AddLobbyPeer("Guest");
    host->app->Prefs().SetInt("DrawIt_Theme_1", 2);
    guest->app->Prefs().SetInt("DrawIt_Theme_1", 7);  // only the host's progress counts
    Join(*guest, Host(*host, true));
    guest->In([&] { Me(*guest)->Rpc_SetReadyState(true); });
    Seconds(0.5);
  }
  // The singletons belong to each app, so the lookup runs inside the peer's own and returns that
  // peer's popup, not a shared one.
  static GameSettingsPopUp& Draw(SessionPeer& p) {
    return *p.In([] {
      return GameSettingsPopUpManager::I()->GetGamePopUpByGameData(
          ResourcesManager::I()->GetGameData(lobbytest::kDrawIt));
    });
  }
  static LobbyInfo& Lobby(SessionPeer& p) {
    return *p.In([] { return LobbyInfo::I(); });
  }
  // Gives 0 while no theme is chosen and -1 when the room's theme is not in the catalogue.
  static int MarkedTheme(SessionPeer& p) { return Draw(p).themeSelection->SelectedTheme(); }
  std::string Path(const std::string& rest) const { return PopUp("draw_it") + "/Card/" + rest; }
  // The press itself must land even where the popup is expected to ignore it, so a missing button
  // cannot pass for a refused tap. The wait gives the change time to reach the other peer. A
  // failed assertion here leaves only this helper, not the calling test.
  void Tap(SessionPeer& p, const std::string& rest) {
    ASSERT_TRUE(Press(*p.app, Path(rest))) << rest;
    Seconds(0.4);
  }
  // Calls the lobby's handler directly, without going through the button.
  void Start() {
    host->In([] { LobbyUIController::I()->OnClickedStartGameButton(); });
    Seconds(0.4);
  }
  SessionPeer* host = nullptr;
  SessionPeer* guest = nullptr;
};

TEST_F(GameSettingsPopUpTest, EveryPeerFollowsTheHostThroughThemesAndLevels) {
  SetUpRoom();
  Start();
  for (SessionPeer* p : {host, guest}) {
    ASSERT_TRUE(NodeActive(*p->app, PopUp("draw_it")));
    EXPECT_TRUE(NodeActive(*p->app, Path("ThemeStep")));
    EXPECT_FALSE(NodeActive(*p->app, Path("LevelStep")));
    EXPECT_EQ(NodeText(*p->app, Path("ThemeStep/Theme1/Holder/Name")), "Food");
    EXPECT_TRUE(NodeActive(*p->app, Path("ThemeStep/Theme2")));
    EXPECT_FALSE(NodeActive(*p->app, Path("ThemeStep/Theme3")));
    EXPECT_EQ(NodeText(*p->app, Path("NavigationButton/Label")), "Next");
  }
  // Only the host gets the controls while in the lobby; the guest sees the same step with its own
  // heading.
  EXPECT_TRUE(NodeActive(*host->app, Path("NavigationButton")));
  EXPECT_TRUE(NodeActive(*host->app, Path("BackButton")));
  EXPECT_TRUE(NodeActive(*host->app, Path("ThemeStep/TopTextHost")));
  EXPECT_FALSE(NodeActive(*guest->app, Path("NavigationButton")));
  EXPECT_FALSE(NodeActive(*guest->app, Path("BackButton")));
  EXPECT_TRUE(NodeActive(*guest->app, Path("ThemeStep/TopTextClient")));

  // The client's taps change nothing; the host's reach everybody.
  Tap(*guest, "ThemeStep/Theme2/Holder");
  EXPECT_EQ(MarkedTheme(*host), 0);
  Tap(*host, "ThemeStep/Theme1/Holder");
  for (SessionPeer* p : {host, guest}) EXPECT_EQ(MarkedTheme(*p), 1);

  Tap(*host, "NavigationButton");
  for (SessionPeer* p : {host, guest}) {
    EXPECT_TRUE(NodeActive(*p->app, Path("LevelStep")));
    EXPECT_FALSE(NodeActive(*p->app, Path("ThemeStep")));
    EXPECT_EQ(NodeText(*p->app, Path("LevelStep/ThemeName")), "Food");
    EXPECT_EQ(NodeText(*p->app, Path("NavigationButton/Label")), "Start Game");
    // Two levels played and the third marked: the host's stored 2. With the guest's own 7 its row
    // would read pppppppNll.
    EXPECT_EQ(States(*Draw(*p).uiLevelSelection), "ppNlllllll");
  }
  Tap(*host, "LevelStep/Level4");  // locked
  // Level 0 is unlocked, so this tap is ignored because of who made it and not because of the
  // level.
  Tap(*guest, "LevelStep/Level0");
  EXPECT_EQ(States(*Draw(*guest).uiLevelSelection), "ppNlllllll");
  Tap(*host, "LevelStep/Level0");  // played levels may be chosen again
  // Only the mark moves: level 0 gets it, and the third level is still the next one, now without
  // the mark.
  for (SessionPeer* p : {host, guest}) EXPECT_EQ(States(*Draw(*p).uiLevelSelection), "Ppnlllllll");

  // Back to the themes, then out: the lobby's selection starts over.
  Tap(*host, "BackButton");
  for (SessionPeer* p : {host, guest}) {
    EXPECT_TRUE(NodeActive(*p->app, Path("ThemeStep")));
    EXPECT_EQ(NodeText(*p->app, Path("NavigationButton/Label")), "Next");
  }
  Tap(*host, "BackButton");
  for (SessionPeer* p : {host, guest}) EXPECT_FALSE(NodeActive(*p->app, PopUp("draw_it")));
  LobbyInfo& lobby = Lobby(*host);
  // Leaving from the theme step in the lobby clears both choices, and no game was loaded on the
  // way.
  EXPECT_EQ(lobby.currentSelectedThemeIndex.Get(), 0);
  EXPECT_EQ(lobby.currentSelectedLevelIndex.Get(), 0);
  EXPECT_FALSE(lobby.isAnyGameSettingsOpen.Get());
  EXPECT_EQ(Loads(*host), 0u);

  // Through both steps to the start: the game loads once and the popups close.
  Start();
  Tap(*host, "ThemeStep/Theme1/Holder");
  Tap(*host, "NavigationButton");
  // No level is tapped this time, so the game starts with the one offered, index 2, the first not
  // yet played.
  Tap(*host, "NavigationButton");
  EXPECT_EQ(Loads(*host), 1u);
  for (SessionPeer* p : {host, guest}) EXPECT_FALSE(NodeActive(*p->app, PopUp("draw_it")));
  EXPECT_EQ(lobby.currentPlayingThemeIndex.Get(), 1);
  EXPECT_EQ(lobby.currentPlayingLevelIndex.Get(), 2);
}

TEST_F(GameSettingsPopUpTest, MidGameTheLevelBeingPlayedIsMarkedAndANewOneLoads) {
  SetUpRoom();
  Start();
  Tap(*host, "ThemeStep/Theme1/Holder");
  Tap(*host, "NavigationButton");
  Tap(*host, "LevelStep/Level0");
  Tap(*host, "NavigationButton");
  // Both peers must have reached the game, since the popup behaves differently there than in the
  // lobby.
  ASSERT_TRUE(StepUntil(
      [&] { return host->Phase() == GamePhase::Game && guest->Phase() == GamePhase::Game; }));

  // Opens the popup on every peer from the host's app, as happens when the level selection is used
  // during a game.
  auto reopen = [&] {
    host->In(
        [] { LobbyInfo::I()->RPC_HostOpenedGameSettingsPopUp(lobbytest::kDrawIt, false, false); });
    Seconds(0.4);
  };
  reopen();
  // Outside the lobby the clients may leave from the popup too.
  EXPECT_TRUE(NodeActive(*guest->app, Path("BackButton")));
  Tap(*host, "NavigationButton");
  // During a game the mark stands on level 0, which is being played, and not on the next level as
  // in the lobby.
  for (SessionPeer* p : {host, guest}) EXPECT_EQ(States(*Draw(*p).uiLevelSelection), "Ppnlllllll");
  // This log line serves as the sign of a level load. It may already be there from the first
  // start, so the test compares the count before and after.
  const size_t before = host->LogCount("Restoring default orientation to:");
  Tap(*host, "LevelStep/Level1");
  Tap(*host, "NavigationButton");
  EXPECT_EQ(host->LogCount("Restoring default orientation to:"), before + 1);
  EXPECT_TRUE(guest->Logged("Restoring default orientation to:"));
  for (SessionPeer* p : {host, guest}) EXPECT_FALSE(NodeActive(*p->app, PopUp("draw_it")));
  EXPECT_EQ(Lobby(*host).currentPlayingLevelIndex.Get(), 1);

  // Out from the theme step mid-game: the selection goes back to what is being played.
  reopen();
  Tap(*host, "ThemeStep/Theme2/Holder");
  Tap(*host, "BackButton");
  EXPECT_FALSE(NodeActive(*host->app, PopUp("draw_it")));
  // In the lobby the same way out resets the choice to 0. Here it returns to theme 1 and level 1,
  // the ones being played, and the tap on theme 2 is dropped.
  EXPECT_EQ(Lobby(*host).currentSelectedThemeIndex.Get(), 1);
  EXPECT_EQ(Lobby(*host).currentSelectedLevelIndex.Get(), 1);
}

TEST_F(GameSettingsPopUpTest, AClientsBackMidGameIsTheGamePanelsLeaveButton) {
  SetUpRoom();
  // Only the guest gets a game panel, as only its Back button is tested here. It is built before
  // the game starts, so it sees the change of phase.
  Ui_Game& panel =
      *guest->In([&] { return &CreateGamePanel(*engine::ui::FindNode(*guest->app, "Canvas")); });
  Start();
  Tap(*host, "ThemeStep/Theme1/Holder");
  Tap(*host, "NavigationButton");
  Tap(*host, "LevelStep/Level0");
  Tap(*host, "NavigationButton");
  ASSERT_TRUE(StepUntil([&] { return guest->Phase() == GamePhase::Game; }));
  // The popup closes on the guest in both cases; what differs is what Back does after that.
  auto backOnTheGuest = [&] {
    host->In(
        [] { LobbyInfo::I()->RPC_HostOpenedGameSettingsPopUp(lobbytest::kDrawIt, false, false); });
    Seconds(0.4);
    Tap(*guest, "BackButton");
    EXPECT_FALSE(NodeActive(*guest->app, PopUp("draw_it")));
  };
  // The game's own back handling comes first, as for the panel's button.
  int handled = 0;
  // Reports the press as handled and counts it, so the test sees both that no dialog opens and
  // that the override ran exactly once.
  panel.OnBackButtonOverride = [&handled] { return ++handled > 0; };
  backOnTheGuest();
  EXPECT_EQ(handled, 1);
  EXPECT_FALSE(NodeActive(*guest->app, "Canvas/ConfirmDialog"));
  // Without it, the panel's confirmation to leave.
  panel.OnBackButtonOverride = nullptr;
  backOnTheGuest();
  EXPECT_TRUE(NodeActive(*guest->app, "Canvas/ConfirmDialog"));
  EXPECT_EQ(NodeText(*guest->app, "Canvas/ConfirmDialog/Card/Message"),
            "You are about to leave the game!");
}

TEST_F(GameSettingsPopUpTest, IndicesOutsideTheCatalogueAreRefused) {
  SetUpRoom();
  // A host that writes a theme the game does not have.
  host->In([] { LobbyInfo::I()->currentSelectedThemeIndex = 42; });
  // The value has to reach the guest before the popup opens, since it is the guest's popup that
  // must refuse it.
  Seconds(0.3);
  Start();
  ASSERT_TRUE(NodeActive(*guest->app, PopUp("draw_it")));
  // The popup still opens, but with no theme marked: -1, not the 0 of a room that has not chosen
  // yet.
  EXPECT_EQ(MarkedTheme(*guest), -1);
  EXPECT_TRUE(guest->Logged("[GameSettingsPopUp] theme 42 is not in the catalogue"));
  Tap(*host, "NavigationButton");
  // An unknown theme has no levels to offer, so the level step shows no buttons at all.
  EXPECT_EQ(States(*Draw(*guest).uiLevelSelection), "");

  // Calls the setters directly on the guest, past the buttons and the room, so the refusal has to
  // come from the popup itself. The game has themes 1 and 2, which makes 3 the first one outside.
  guest->In([&] {
    Draw(*guest).SetThemeSelected(3);
    Draw(*guest).SetLevelSelected(-1);
    Draw(*guest).SetLevelSelected(10);
  });
  EXPECT_TRUE(guest->Logged("[GameSettingsPopUp] theme 3 is not in the catalogue"));
  EXPECT_TRUE(guest->Logged("[GameSettingsPopUp] level -1 is not in the catalogue"));
  EXPECT_TRUE(guest->Logged("[GameSettingsPopUp] level 10 is not in the catalogue"));
  EXPECT_EQ(MarkedTheme(*guest), -1);
}

// This game has no level step: the button on the theme step already says Start Game, and pressing
// it loads the game with the chosen theme.
TEST_F(GameSettingsPopUpTest, AThemeBasedGameStartsFromTheThemeStep) {
  SetUpRoom();
  host->In([] { EventManager::I()->InvokeGameSelected(lobbytest::kSnake); });
  Seconds(0.3);
  Start();
  // Path() and Tap() are tied to the drawing game's popup, so this test builds its own paths and
  // presses the buttons directly.
  const std::string snake = PopUp("snake") + "/Card/";
  for (SessionPeer* p : {host, guest}) {
    ASSERT_TRUE(NodeActive(*p->app, PopUp("snake")));
    EXPECT_EQ(NodeText(*p->app, snake + "NavigationButton/Label"), "Start Game");
    EXPECT_EQ(NodeText(*p->app, snake + "ThemeStep/Theme3/Holder/Name"), "Sand");
  }
  ASSERT_TRUE(Press(*host->app, snake + "ThemeStep/Theme3/Holder"));
  ASSERT_TRUE(Press(*host->app, snake + "NavigationButton"));
  Seconds(0.4);
  for (SessionPeer* p : {host, guest}) {
    EXPECT_FALSE(NodeActive(*p->app, PopUp("snake")));
    EXPECT_TRUE(p->screens.Has("loading Game will start soon!"));
  }
  EXPECT_EQ(Lobby(*host).currentPlayingThemeIndex.Get(), 3);
}

TEST_F(GameSettingsPopUpTest, StoredProgressNeverGoesDown) {
  SetUpRoom();
  GameSettingsPopUp& popUp = Draw(*host);
  host->In([&] {
    // The selected theme decides where progress is stored: theme 2 goes to DrawIt_Theme_2, which
    // the fixture leaves unset.
    LobbyInfo::I()->currentSelectedThemeIndex = 2;
    popUp.SaveCurrentThemeProgression(5);
    // The lower value must be ignored, so that replaying an early level does not lock the later
    // ones again: 5 and then 3 leaves 5.
    popUp.SaveCurrentThemeProgression(3);
  });
  EXPECT_EQ(host->app->Prefs().GetInt("DrawIt_Theme_2", 0), 5);
  // Read once from the stored preference and once through the popup, so both ways must agree.
  EXPECT_EQ(host->In([&] { return popUp.GetCurrentThemeProgression(); }), 5);
}

}  // namespace
}  // namespace game
