/*
 * Checks the phase changes of the game manager and what happens around them. A change stops
 * haptics, may be ignored, kills in-game tweens in some cases, sets the current phase, raises the
 * event and only then updates the previous phase. The fixture records each raise together with the
 * previous phase at that moment, which makes this order visible to the tests. The last test covers
 * the level operations, which also write to the SaveLoad record.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/game_manager.h"
#include "core/app/save_load.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "engine/preferences.h"
#include "engine/tween.h"

namespace {

using game::GameManager;
using game::GamePhase;

// The members are built from top to bottom: gm needs the app and its active scope, so it must stay
// below both.
struct PhaseFixture : ::testing::Test {
  engine::App app;
  engine::App::Scope scope{app};
  GameManager& gm = app.CreateObject("GameManager").AddComponent<GameManager>();
  // Each raise as "new phase/previous phase seen by the handler".
  std::vector<std::string> raised;

  PhaseFixture() {
    gm.OnGamePhaseChange.Add([this](GamePhase to) {
      raised.push_back(std::string(game::GamePhaseName(to)) + "/" +
                       game::GamePhaseName(gm.previousGamePhase));
    });
  }
  size_t HapticStops() { return app.GetPlatform().Haptics().CallCount("Stop"); }
  // Plants a tween under the in-game id with a 100 second delay. No test here steps the App, so
  // only a kill can end it.
  void InGameTween() {
    app.Tweens().DelayedCall(100, [] {}).SetId(game::kInGameTweenId);
  }
  bool InGameTweenAlive() { return app.Tweens().IsTweening(game::kInGameTweenId); }
};

TEST_F(PhaseFixture, StartsInMenuAndIsTheSingleton) {
  EXPECT_EQ(GameManager::I(), &gm);
  EXPECT_EQ(gm.currentGamePhase, GamePhase::Menu);
  EXPECT_EQ(gm.previousGamePhase, GamePhase::Menu);
  EXPECT_EQ(gm.StartGameCountdown, 3);
  auto& later = app.CreateObject("other").AddComponent<GameManager>();
  EXPECT_EQ(GameManager::I(), &later);  // the last one created wins
}

TEST_F(PhaseFixture, HandlersSeeThePreviousPhaseUntilTheChangeReturns) {
  gm.ChangeGameState(GamePhase::Lobby);
  EXPECT_EQ(gm.currentGamePhase, GamePhase::Lobby);
  EXPECT_EQ(gm.previousGamePhase, GamePhase::Lobby);
  gm.ChangeGameState(GamePhase::Game);
  gm.ChangeGameState(GamePhase::End);
  // There is no early return for an unchanged phase. By now the previous phase is already End,
  // hence "End/End" in the list.
  gm.ChangeGameState(GamePhase::End);  // the same phase raises once more
  EXPECT_EQ(raised, (std::vector<std::string>{"Lobby/Menu", "Game/Lobby", "End/Game", "End/End"}));
  EXPECT_EQ(HapticStops(), 4u);
}

TEST_F(PhaseFixture, EndWhileInLobbyIsIgnoredButHapticsStop) {
  gm.ChangeGameState(GamePhase::Lobby);
  raised.clear();
  // The change is dropped after haptics have been stopped. That gives two stops, one for Lobby and
  // one for the ignored End, but no new raise.
  gm.ChangeGameState(GamePhase::End);
  EXPECT_EQ(gm.currentGamePhase, GamePhase::Lobby);
  EXPECT_TRUE(raised.empty());
  EXPECT_EQ(HapticStops(), 2u);
}

TEST_F(PhaseFixture, InGameTweensDieOnlyWhenLeavingGameForMenuOrLobby) {
  struct Case {
    GamePhase from;
    GamePhase to;
    bool killed;
  };
  const Case cases[] = {
      {GamePhase::Game, GamePhase::Lobby, true},  {GamePhase::Game, GamePhase::Menu, true},
      {GamePhase::End, GamePhase::Lobby, false},  {GamePhase::End, GamePhase::Menu, false},
      {GamePhase::Game, GamePhase::End, false},   {GamePhase::Lobby, GamePhase::Game, false},
      {GamePhase::Menu, GamePhase::Lobby, false},
  };
  for (const Case& c : cases) {
    // Clears the tweens left over from the case before, in particular "menu", which survives each
    // change.
    app.Tweens().KillAll();
    // The starting phase is written directly, because going through ChangeGameState would bring
    // its own side effects into the case.
    gm.currentGamePhase = c.from;
    InGameTween();
    // A second tween under another id must outlive each change, which shows that the kill goes by
    // id and does not clear everything.
    app.Tweens().DelayedCall(100, [] {}).SetId("menu");
    gm.ChangeGameState(c.to);
    EXPECT_EQ(InGameTweenAlive(), !c.killed)
        << game::GamePhaseName(c.from) << "->" << game::GamePhaseName(c.to);
    EXPECT_TRUE(app.Tweens().IsTweening("menu"));
  }
}

TEST_F(PhaseFixture, TweensAreGoneBeforeTheEventIsRaised) {
  gm.ChangeGameState(GamePhase::Game);
  InGameTween();
  // Starts as true so that the test also fails if the handler is not called at all.
  bool aliveInHandler = true;
  gm.OnGamePhaseChange.Add([&](GamePhase) { aliveInHandler = InGameTweenAlive(); });
  gm.ChangeGameState(GamePhase::Lobby);
  EXPECT_FALSE(aliveInHandler);
}

TEST_F(PhaseFixture, NestedChangeFromAHandler) {
  gm.ChangeGameState(GamePhase::Game);
  raised.clear();
  // A handler that answers End with Menu: the inner change runs before the
  // outer one has set previousGamePhase.
  gm.OnGamePhaseChange.Add([this](GamePhase to) {
    // The fixture's handler was added first and logs "End/Game". Then this one changes to Menu,
    // logged as "Menu/Game" because previousGamePhase is still Game. The inner change sets it to
    // Menu, and the outer one overwrites that with End.
    if (to == GamePhase::End) gm.ChangeGameState(GamePhase::Menu);
  });
  gm.ChangeGameState(GamePhase::End);
  EXPECT_EQ(raised, (std::vector<std::string>{"End/Game", "Menu/Game"}));
  EXPECT_EQ(gm.currentGamePhase, GamePhase::Menu);
  // The outer change finishes last and leaves its own phase there.
  EXPECT_EQ(gm.previousGamePhase, GamePhase::End);
}

TEST_F(PhaseFixture, RaiseWithoutSubscribersIsHarmless) {
  // This also removes the recording handler of the fixture, so the event really has no listener.
  gm.OnGamePhaseChange.Clear();
  gm.ChangeGameState(GamePhase::Lobby);
  EXPECT_EQ(gm.currentGamePhase, GamePhase::Lobby);
  EXPECT_EQ(gm.previousGamePhase, GamePhase::Lobby);
}

TEST_F(PhaseFixture, LegacyLevelOperations) {
  auto& save = app.CreateObject("SaveLoad").AddComponent<game::SaveLoad>();
  gm.GoldCollectedThisLevel = 7;
  gm.didPlayerWon = true;
  // Moves on one level, adds the 7 collected gold to the record and saves it, then resets the
  // level's gold and win flag and enters Game.
  gm.OnClickNextLevel();
  EXPECT_EQ(save.playerProgress.curentLevel, 1);
  EXPECT_EQ(save.playerProgress.gold, 7);
  EXPECT_EQ(app.Prefs().GetString("PlayerSave", ""), R"({"curentLevel":1,"gold":7})");
  EXPECT_FALSE(gm.didPlayerWon);
  EXPECT_EQ(gm.GoldCollectedThisLevel, 0);
  EXPECT_EQ(gm.currentGamePhase, GamePhase::Game);

  gm.GoldCollectedThisLevel = 5;
  // A restart banks the gold as well, 7 + 5 = 12, but leaves the level number alone.
  gm.OnClickRestart();
  EXPECT_EQ(save.playerProgress.curentLevel, 1);
  EXPECT_EQ(save.playerProgress.gold, 12);
  EXPECT_EQ(gm.GoldCollectedThisLevel, 0);

  gm.GoldCollectedThisLevel = 4;
  gm.didPlayerWon = true;
  gm.StartLevel();
  EXPECT_EQ(save.playerProgress.gold, 12);  // StartLevel banks nothing
  EXPECT_EQ(gm.GoldCollectedThisLevel, 0);
  EXPECT_FALSE(gm.didPlayerWon);
  // Three calls gave three raises in all, although the phase was already Game after the first.
  EXPECT_EQ(raised.size(), 3u);
}

}  // namespace
