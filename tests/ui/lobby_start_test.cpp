// The lobby screen on host and client peers of a loopback room: the room name, who sees the
// start button and the ready switch, the start button's rules in their order, one load at a
// time, and the ready switch's slide-or-tap rule, driven through the toolkit's pointer path.

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app/game_manager.h"
#include "core/room/event_manager.h"
#include "core/room/game_loader.h"
#include "core/room/lobby_info.h"
#include "core/session/match_maker.h"
#include "core/session/session_screens.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "net/network_runner.h"
#include "tests/ui/lobby_screens.h"
#include "ui/lobby/lobby_commands.h"
#include "ui/lobby/lobby_ui_controller.h"
#include "ui/lobby/ui_lobby.h"
#include "ui/lobby/ui_toggle_button.h"

namespace game {
namespace {

using engine::ui::NodeActive;
using engine::ui::NodeText;
using lobbytest::LobbyFixture;
using sessiontest::SessionPeer;

// Builds a room from one or two peers and drives each one inside its own In(), so the singletons
// reached there belong to that peer. Requests go in through the lobby controller, the event
// manager, the console command or a player RPC. Their effect on another peer arrives later, so the
// tests step time with Seconds or StepUntil before they read a replicated value there. Loads and
// Haptic give running totals per peer, so a test that reuses a peer has to compare against an
// earlier reading.
class LobbyStartTest : public LobbyFixture {
 protected:
  // Raises just the selection event. Callers let some time pass before they press start, so that
  // the choice has settled on the host.
  static void SelectGame(SessionPeer& host, int game) {
    host.In([&] { EventManager::I()->InvokeGameSelected(game); });
  }
  // Calls the click handler directly instead of touching the button, so the press also arrives
  // where the button is hidden, as on a client, or not interactable. The handler's own rules are
  // what gets tested.
  static void PressStart(SessionPeer& p) {
    p.In([] { LobbyUIController::I()->OnClickedStartGameButton(); });
  }
  // The id comes from the player's runner, but the lookup happens in the viewer's registry.
  // RecordOf(host, guest) is therefore the host's copy of the guest, and shows what has really
  // reached the host.
  static PlayerObject* RecordOf(SessionPeer& viewer, SessionPeer& player) {
    return viewer.In([&] { return PlayerRegistry::GetPlayer(player.Runner()->LocalPlayer()); });
  }
  static UI_ToggleButton& Switch(SessionPeer& p) {
    return *p.In([] { return LobbyUIController::I()->playerReadyButtonHolder; });
  }
  // Sends the wanted state rather than a flip, so it works from either state. The 0.6 seconds let
  // the request reach the host and the guest's switch settle; callers read both right after it.
  void SetReady(SessionPeer& guest, bool ready) {
    guest.In([&] { Me(guest)->Rpc_SetReadyState(ready); });
    Seconds(0.6);
  }
};

TEST_F(LobbyStartTest, HostSeesStartAndClientsTheSwitchUnderTheHostsRoomName) {
  SessionPeer& host = AddLobbyPeer("Ayla");
  SessionPeer& guest = AddLobbyPeer("Bo");
  Join(guest, Host(host));
  for (SessionPeer* p : {&host, &guest}) {
    EXPECT_EQ(NodeText(*p->app, lobbytest::kRoomName), "Ayla's Private Room");
    // With rich text off, a nickname that contains tags is displayed as typed instead of changing
    // the look of the label.
    EXPECT_FALSE(engine::ui::FindNode(*p->app, lobbytest::kRoomName)
                     ->GetComponent<engine::ui::Text>()
                     ->richText);
  }
  // The two controls exclude each other: the host gets start and no switch, the client the switch
  // and no start.
  EXPECT_TRUE(NodeActive(*host.app, lobbytest::kStartHolder));
  EXPECT_FALSE(NodeActive(*host.app, lobbytest::kSwitch));
  EXPECT_FALSE(NodeActive(*guest.app, lobbytest::kStartHolder));
  EXPECT_TRUE(NodeActive(*guest.app, lobbytest::kSwitch));
  // Not everybody is ready yet.
  EXPECT_FALSE(host.In([] { return LobbyUIController::I()->startGameButton->Interactable(); }));

  // Opening the room to matchmaking, then the host renaming itself, renames the room.
  host.In([] { MatchMaker::I()->SetRoomPrivate(false); });
  Seconds(0.5);
  // The label has to follow both parts of the name after the room exists. The guest made neither
  // change, so its label shows that the privacy flag and the nickname travelled to it.
  host.In([&] { Me(host)->Rpc_SetNickname("Zed", false); });
  Seconds(0.5);
  for (SessionPeer* p : {&host, &guest})
    EXPECT_EQ(NodeText(*p->app, lobbytest::kRoomName), "Zed's Public Room");

  // The host's ready request does nothing: the host is always ready.
  host.In([] { LobbyUIController::I()->OnClickedPlayerReadyButton(); });
  // Gives a request time to take effect; a check in the same frame would pass even if the host had
  // lost its ready state.
  Seconds(0.5);
  EXPECT_TRUE(RecordOf(host, host)->isPlayerReadyForGame);
}

// Each row is stopped by one rule or passes them all. Being alone is refused with matchmaking but
// loads in a hosted room, so the two-player minimum depends on the connect type. The range rule
// still applies to a hosted room: one player is below 2-8. An unready client blocks the start
// without a message, and a game with settings opens its pop-up in place of a load.
TEST_F(LobbyStartTest, StartFollowsItsRulesInOrder) {
  struct Case {
    const char* name;
    bool guest;       // a second player joins
    bool guestReady;  // and slides to ready
    bool matchmaking;
    int game;
    const char* refusal;  // "" for none
    bool popUp;
    size_t loads;
  };
  const Case cases[] = {
      {"matchmaking alone", false, false, true, lobbytest::kBand,
       "At least 2 players are required to start.", false, 0},
      {"hosted alone", false, false, false, lobbytest::kBand, "", false, 1},
      {"a client not ready", true, false, false, lobbytest::kBand, "", false, 0},
      {"outside the game's range", false, false, false, lobbytest::kPaintHide,
       "This game only for 2-8 players.", false, 0},
      {"matchmaking with two ready", true, true, true, lobbytest::kBand, "", false, 1},
      {"a game with settings", true, true, false, lobbytest::kDrawIt, "", true, 0},
  };
  // New peers are made for each row, so no room, selected game or load count carries over and
  // Loads(host) can be compared with the row's absolute number.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionPeer& host = AddLobbyPeer("Host");
    std::string code = Host(host);
    // Stays null in the rows with one player; the guest checks below depend on that.
    SessionPeer* guest = nullptr;
    if (c.guest) {
      guest = &AddLobbyPeer("Guest");
      Join(*guest, code);
      if (c.guestReady) SetReady(*guest, true);
    }
    // Sets the connect type by hand once the room is hosted, which puts the matchmaking rules in
    // force without running a search.
    if (c.matchmaking)
      host.In([] {
        MatchMaker::I()->localPlayerLobbyConnectType = PlayerLobbyConnectType::WithMatchmaking;
      });
    SelectGame(host, c.game);
    Seconds(0.3);
    // Taken after the setup, so the later check counts just the presses: a load adds one light
    // haptic, a refusal or a pop-up adds none.
    const size_t light = Haptic(host, "LightImpact");
    // A client's press is not a start.
    if (guest) PressStart(*guest);
    // The guest has pressed first. If that press counted as a start, the row with two ready
    // players would end with more than the one load it expects.
    PressStart(host);
    Seconds(0.6);

    EXPECT_EQ(NodeActive(*host.app, lobbytest::kRefusal), *c.refusal != '\0');
    if (*c.refusal) {
      EXPECT_EQ(NodeText(*host.app, lobbytest::kRefusal), c.refusal);
    }
    // The settings pop-up opens on both peers, while a refusal text stays with the host that
    // pressed.
    EXPECT_EQ(NodeActive(*host.app, lobbytest::PopUp("draw_it")), c.popUp);
    if (guest) {
      EXPECT_EQ(NodeActive(*guest->app, lobbytest::PopUp("draw_it")), c.popUp);
      EXPECT_FALSE(NodeActive(*guest->app, lobbytest::kRefusal));
    }
    EXPECT_EQ(Loads(host), c.loads);
    EXPECT_EQ(Haptic(host, "LightImpact"), light + c.loads);
    // Closes the room before the next row makes its own peers; the half second lets the shutdown
    // finish.
    for (SessionPeer* p : Running())
      p->In([&] { p->Runner()->Shutdown(true, net::ShutdownReason::Ok); });
    Seconds(0.5);
  }
}

TEST_F(LobbyStartTest, APressWhileALoadIsUnderWaySendsNoSecondLoad) {
  SessionPeer& host = AddLobbyPeer("Host");
  Host(host);
  SelectGame(host, lobbytest::kBand);
  Seconds(0.3);
  PressStart(host);
  PressStart(host);  // the same frame
  // No frame has been stepped between the two presses, so the first one must block the second at
  // once, not when the loader's state changes later.
  EXPECT_EQ(Loads(host), 1u);
  Seconds(1);  // loading, then counting down
  // Makes sure the next presses fall into the countdown, a later stage of the same load.
  ASSERT_TRUE(host.In([] { return GameLoader::Instance()->isTimerRunning; }));
  PressStart(host);
  // Enters through the screen hook instead of the controller, so both ways to start are held to
  // the one-load rule.
  host.In([] { ScreenHook<ILobbyStartButton>()->OnClickedStartGameButton(); });
  ASSERT_TRUE(StepUntil([&] { return host.Phase() == GamePhase::Game; }));
  EXPECT_EQ(Loads(host), 1u);
  EXPECT_TRUE(host.Logged("[Lobby] Start ignored: a game is already loading"));

  // Back in the lobby the next start loads again.
  host.In([] { GameLoader::Instance()->RPC_ReturnAllToLobby(); });
  Seconds(1);
  PressStart(host);
  // The total is cumulative: one load from before the game and one from now, which shows that
  // returning to the lobby lifts the block.
  EXPECT_EQ(Loads(host), 2u);
}

TEST_F(LobbyStartTest, WhatAPlayerDoesInTheLobbysFirstFrameIsKept) {
  SessionPeer& host = AddLobbyPeer("Host");
  SessionPeer& guest = AddLobbyPeer("Guest");
  Join(guest, Host(host, true));
  SelectGame(host, lobbytest::kBand);
  SetReady(guest, true);
  // Returns right after the call back to the lobby, without stepping, so each caller can stop at
  // the first lobby frame of the peer it cares about.
  auto playAndReturn = [&] {
    PressStart(host);
    ASSERT_TRUE(StepUntil([&] { return guest.Phase() == GamePhase::Game; }));
    host.In([] { GameLoader::Instance()->RPC_ReturnAllToLobby(); });
  };
  auto guestReadyOnHost = [&] { return RecordOf(host, guest)->isPlayerReadyForGame.Get(); };

  // The host's start in the frame it is back: the guest, ready before the game, must ready up
  // again first.
  playAndReturn();
  ASSERT_TRUE(StepUntil([&] { return host.Phase() == GamePhase::Lobby; }));
  PressStart(host);
  // The one load is the one playAndReturn made. The guest's ready from before the game does not
  // count for a new start, even in this early frame.
  EXPECT_EQ(Loads(host), 1u);
  Seconds(1);
  EXPECT_FALSE(guestReadyOnHost());

  // The guest's ready, typed or slid in the frame it is back, stays.
  struct Case {
    const char* how;
    std::function<void()> ready;
  };
  const Case cases[] = {
      {"typed",
       [&] {
         std::ostringstream out;
         LobbyCommands::Execute(*guest.app, "ready on", out);
       }},
      {"tapped", [&] { guest.In([] { LobbyUIController::I()->OnClickedPlayerReadyButton(); }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // The guest enters the game ready, so the return has an old state to clear. If that clearing
    // came after the new ready it would wipe it, and the checks below would read false.
    SetReady(guest, true);
    playAndReturn();
    ASSERT_TRUE(StepUntil([&] { return guest.Phase() == GamePhase::Lobby; }));
    c.ready();
    Seconds(1);
    // The host's copy, the guest's copy and the guest's switch must agree, as each could be
    // overwritten separately.
    EXPECT_TRUE(guestReadyOnHost());
    EXPECT_TRUE(guest.In([] { return PlayerObject::Local()->isPlayerReadyForGame.Get(); }));
    EXPECT_TRUE(Switch(guest).toggleState);
    // Loads add up over both cases, so the check looks at the difference.
    const size_t loads = Loads(host);
    PressStart(host);
    EXPECT_EQ(Loads(host), loads + 1);
    // Plays the round out and brings both peers back, so the next case starts from a settled
    // lobby.
    ASSERT_TRUE(StepUntil([&] { return guest.Phase() == GamePhase::Game; }));
    host.In([] { GameLoader::Instance()->RPC_ReturnAllToLobby(); });
    ASSERT_TRUE(StepUntil([&] { return guest.Phase() == GamePhase::Lobby; }));
    Seconds(1);
  }
}

TEST_F(LobbyStartTest, AStartInTheFrameTheHostIsBackInTheLobbyLoads) {
  SessionPeer& host = AddLobbyPeer("Host");
  Host(host, true);
  SelectGame(host, lobbytest::kBand);
  Seconds(0.3);
  PressStart(host);
  ASSERT_TRUE(StepUntil([&] { return host.Phase() == GamePhase::Game; }));
  host.In([] { GameLoader::Instance()->RPC_ReturnAllToLobby(); });
  // No frame is stepped after the return call: on the host the phase changes within the call
  // itself, and the press below comes in that same frame.
  ASSERT_TRUE(host.Phase() == GamePhase::Lobby);
  PressStart(host);
  EXPECT_EQ(Loads(host), 2u);
}

// The peer neither hosts nor joins, so it has no runner; the press must end at that check, with a
// log line and no load.
TEST_F(LobbyStartTest, WithoutARoomStartOnlyLogs) {
  SessionPeer& alone = AddLobbyPeer("Alone");
  PressStart(alone);
  EXPECT_TRUE(alone.Logged("MatchMaker Runner is null. Cannot start game."));
  EXPECT_EQ(Loads(alone), 0u);
}

TEST_F(LobbyStartTest, TheSwitchSendsOneRequestPerTapOrSlideAcrossTheMiddle) {
  SessionPeer& host = AddLobbyPeer("Host");
  SessionPeer& guest = AddLobbyPeer("Guest");
  Join(guest, Host(host));
  // The knob rests at -travel or +travel, so the middle is one travel away from either end. From
  // -travel, a move of 0.6 travel ends at -0.4 and snaps back, 1.3 ends at +0.3 and switches, and
  // 3 would end at +2 but is held at +travel.
  const float travel = Switch(guest).buttonMoveX;
  struct Case {
    bool from;
    float dx;  // 0: a tap without a move
    int requests;
  };
  const Case cases[] = {
      {false, 0, 1},              // tap
      {false, 6, 1},              // a small move still is a tap
      {false, travel * 0.6f, 0},  // released before the middle: snaps back
      {false, travel * 1.3f, 1},  // across the middle
      {false, travel * 3, 1},     // past the end: clamped
      {true, -travel * 1.3f, 1},  // back across
      {true, -travel * 0.6f, 0},  // not far enough
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " dx " << c.dx);
    SetReady(guest, c.from);
    // The gesture's direction is chosen for this starting side, so the switch must already show
    // it.
    ASSERT_EQ(Switch(guest).toggleState, c.from);
    const size_t before = guest.LogCount("OnButtonToggle called");
    // Read again for every case, because the knob starts at a different end depending on the
    // state.
    auto knob = engine::ui::NodeScreenRect(*guest.app, lobbytest::kKnob);
    ASSERT_TRUE(knob);
    if (c.dx == 0)
      engine::ui::PressAt(*guest.app, knob->Center());
    else
      engine::ui::DragAt(*guest.app, knob->Center(), {c.dx, 0});
    Seconds(0.6);
    EXPECT_EQ(guest.LogCount("OnButtonToggle called") - before, static_cast<size_t>(c.requests));
    // One request flips the starting state; without a request it stays as it was.
    const bool expected = c.requests ? !c.from : c.from;
    EXPECT_EQ(RecordOf(host, guest)->isPlayerReadyForGame, expected);
    // The switch ends on the player's real state, knob at its end.
    EXPECT_EQ(Switch(guest).toggleState, expected);
    EXPECT_FLOAT_EQ(Switch(guest).knobRect->AnchoredPosition().x, expected ? travel : -travel);
    EXPECT_EQ(NodeText(*guest.app, std::string(lobbytest::kSwitch) + "/Label"),
              expected ? "Ready!" : "Ready?");
  }
  // Everybody ready lights the host's start button.
  SetReady(guest, true);
  EXPECT_TRUE(host.In([] { return LobbyUIController::I()->startGameButton->Interactable(); }));
}

TEST_F(LobbyStartTest, ThePhasePanelWritesNamesAndReadyMarksPerSlot) {
  SessionPeer& host = AddLobbyPeer("Host");
  SessionPeer& guest = AddLobbyPeer("Guest");
  Join(guest, Host(host, true));
  Ui_Lobby& panel = *host.In([] { return Ui_Lobby::I(); });
  // Three rows for two players, so the last one shows what happens to a slot without a player.
  for (int i = 0; i < 3; ++i) {
    engine::SceneObject& row = engine::ui::AddNode(panel.GetObject(), "Row").GetObject();
    panel.playerNameTexts.push_back(
        &engine::ui::AddNode(row, "Name").GetObject().AddComponent<engine::ui::Text>());
    panel.playerReadyImages.push_back(
        &engine::ui::AddNode(row, "Mark").GetObject().AddComponent<engine::ui::Image>());
  }
  // One digit per slot, 1 for a visible mark: "100" means that the host is ready, the guest is not
  // and the third slot is empty.
  auto marks = [&] {
    std::string out;
    for (auto* image : panel.playerReadyImages) out += image->GetObject().ActiveSelf() ? '1' : '0';
    return out;
  };
  host.In([&] { panel.ShowUi(); });
  Seconds(0.2);
  // The panel is shown and hidden by its scale, 1 or 0. Its object stays active when hidden, so
  // ActiveSelf does not tell whether it can be seen.
  EXPECT_EQ(panel.GetTransform().localScale, glm::vec3(1));
  EXPECT_EQ(panel.playerNameTexts[0]->text, "Host");
  EXPECT_EQ(panel.playerNameTexts[1]->text, "Guest");
  EXPECT_EQ(panel.playerNameTexts[2]->text, "");
  EXPECT_EQ(marks(), "100");
  EXPECT_FALSE(panel.startButton->Interactable());
  SetReady(guest, true);
  EXPECT_EQ(marks(), "110");
  EXPECT_TRUE(panel.startButton->Interactable());
  host.In([&] { panel.HideUi(); });
  EXPECT_EQ(panel.GetTransform().localScale, glm::vec3(0));
  EXPECT_TRUE(panel.GetObject().ActiveSelf());
}

}  // namespace
}  // namespace game
