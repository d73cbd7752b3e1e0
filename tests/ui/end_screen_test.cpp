// The game panel and the end screen with the real session manager on a loopback cloud: the
// podium, the quiet close of the room on entering End, a host-only Continue that keeps the
// room open (clients wait or leave), Continue once the room is gone, and the leave button.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app/game_manager.h"
#include "core/room/event_manager.h"
#include "core/room/in_game_user_data_container.h"
#include "core/room/lobby_info.h"
#include "engine/ui/canvas.h"
#include "engine/ui/inspect.h"
#include "engine/ui/text.h"
#include "net/network_runner.h"
#include "tests/session/session_fixture.h"
#include "ui/hud/hud_factory.h"
#include "ui/hud/ui_end_game.h"
#include "ui/hud/ui_game.h"
#include "ui/lobby/player_picture_ui.h"
#include "ui/menu/shell_factory.h"

namespace game {
namespace {

using engine::ui::NodeActive;
using engine::ui::Press;

constexpr const char* kContinue = "Canvas/EndScreen/ContinueButton";
constexpr const char* kLeave = "Canvas/EndScreen/LeaveButton";
constexpr const char* kWaiting = "Canvas/EndScreen/WaitingForHost";

class EndScreenTest : public sessiontest::SessionFixture {
 protected:
  struct Peer {
    sessiontest::SessionPeer* session = nullptr;
    Ui_EndGame* end = nullptr;
    Ui_Game* panel = nullptr;
    std::vector<InGameUserDataContainer*> records;
    int continues = 0;  // the end screen's continue events
    engine::App& App() { return *session->app; }
    bool Running() {
      net::NetworkRunner* r = session->Runner();
      return r && r->IsRunning();
    }
  };

  Peer MakePeer(const std::string& name) {
    Peer p;
    p.session = &AddPeer(name);
    engine::App& app = *p.session->app;
    p.session->In([&] {
      app.GetScreen().width = 1080;
      app.GetScreen().height = 1920;
      engine::ui::Canvas& canvas = engine::ui::CreateCanvas(app, "Canvas");
      p.panel = &CreateGamePanel(canvas.GetObject());
      p.end = &CreateEndScreen(canvas.GetObject());
      CreateConfirmDialog(canvas.GetObject());
      for (int i = 0; i < 4; ++i) {
        auto& r = app.CreateObject("Record").AddComponent<InGameUserDataContainer>();
        r.ConfigThis("Player" + std::to_string(i), i, i);
        r.isAi = i == 3;
        p.records.push_back(&r);
      }
    });
    Frame();
    return p;
  }

  void SetUp() override {
    host = MakePeer("Host");
    guest = MakePeer("Guest");
    std::string code = HostRoom(*host.session);
    JoinRoom(*guest.session, code);
    for (Peer* p : {&host, &guest}) {
      auto& events = *p->App().Singleton<EventManager>();
      events.OnLocalPlayerPressedTapToContinueOnEnd.Add([p] { ++p->continues; });
    }
  }

  void Phase(Peer& p, GamePhase phase) {
    p.session->In([&] { p.App().Singleton<GameManager>()->ChangeGameState(phase); });
  }
  // The game's end on a peer: phase End and the podium of its best records.
  void End(Peer& p, size_t records = 3) {
    Phase(p, GamePhase::Game);
    Phase(p, GamePhase::End);
    std::vector<const InGameUserDataContainer*> best(p.records.begin(),
                                                     p.records.begin() + records);
    p.session->In([&] { p.end->ShowEndGameUi(best); });
  }

  Peer host, guest;
};

TEST_F(EndScreenTest, TheHostClosesTheRoomAndContinueTakesEveryoneToTheMenu) {
  End(host);
  End(guest);
  for (Peer* p : {&host, &guest}) {
    EXPECT_TRUE(NodeActive(p->App(), "Canvas/EndScreen"));
    EXPECT_EQ(engine::ui::NodeText(p->App(), "Canvas/EndScreen/Footer"), "Player0 Won!");
    EXPECT_TRUE(p->end->thirdPlayerObj->ActiveSelf());
    EXPECT_EQ(p->end->playerNames[2]->text, "Player2");
    EXPECT_EQ(p->end->playerPictures[1]->avatarIndex, 1);
  }
  // The quiet close: no disconnect report for it, and the podium stays.
  ASSERT_TRUE(StepUntil([&] { return !host.Running() && !guest.Running(); }, 5));
  Frames(3);
  for (Peer* p : {&host, &guest}) {
    EXPECT_EQ(p->session->Phase(), GamePhase::End);
    EXPECT_TRUE(NodeActive(p->App(), kContinue));
    EXPECT_FALSE(NodeActive(p->App(), kWaiting));
    ASSERT_TRUE(Press(p->App(), kContinue));
    EXPECT_EQ(p->session->Phase(), GamePhase::Menu);
    EXPECT_EQ(p->continues, 1);
    EXPECT_FALSE(NodeActive(p->App(), "Canvas/EndScreen"));
  }
  EXPECT_FALSE(guest.session->Logged("DisconnectedByRoomLogic"));
}

TEST_F(EndScreenTest, OneRecordShowsOnlyTheWinnersPlace) {
  End(host, 1);
  EXPECT_TRUE(host.end->holder->ActiveSelf());
  EXPECT_FALSE(host.end->secondPlayerObj->ActiveSelf());
  EXPECT_FALSE(host.end->thirdPlayerObj->ActiveSelf());
  EXPECT_EQ(host.end->footerText->text, "Player0 Won!");
  // An empty list shows nothing.
  Phase(guest, GamePhase::Game);
  Phase(guest, GamePhase::End);
  guest.session->In([&] { guest.end->ShowEndGameUi({}); });
  EXPECT_FALSE(guest.end->holder->ActiveSelf());
}

TEST_F(EndScreenTest, AHostOnlyContinueKeepsTheRoomOpenAndClientsWaitOrLeave) {
  int nextLevels = 0;
  for (Peer* p : {&host, &guest})
    p->session->In([&] { p->end->OverrideActionButton([&nextLevels] { ++nextLevels; }, true); });
  End(host);
  End(guest);
  Seconds(3);  // longer than the handshake's limit
  ASSERT_TRUE(host.Running());
  ASSERT_TRUE(guest.Running());
  // The host's Continue runs the game's own action; clients wait for it, or leave.
  EXPECT_TRUE(NodeActive(host.App(), kContinue));
  EXPECT_FALSE(NodeActive(host.App(), kWaiting));
  EXPECT_FALSE(NodeActive(guest.App(), kContinue));
  EXPECT_TRUE(NodeActive(guest.App(), kWaiting));
  EXPECT_EQ(engine::ui::NodeText(guest.App(), kWaiting), "Waiting for the host...");
  EXPECT_TRUE(NodeActive(guest.App(), kLeave));
  ASSERT_TRUE(Press(host.App(), kContinue));
  EXPECT_EQ(nextLevels, 1);
  EXPECT_EQ(host.session->Phase(), GamePhase::End);
  EXPECT_EQ(host.continues, 0);

  // The client leaves: with no room its screen offers Continue, which goes to the menu.
  ASSERT_TRUE(Press(guest.App(), kLeave));
  ASSERT_TRUE(StepUntil([&] { return !guest.Running(); }));
  Frame();
  EXPECT_TRUE(NodeActive(guest.App(), kContinue));
  EXPECT_FALSE(NodeActive(guest.App(), kWaiting));
  EXPECT_FALSE(NodeActive(guest.App(), kLeave));
  ASSERT_TRUE(Press(guest.App(), kContinue));
  EXPECT_EQ(nextLevels, 1);
  EXPECT_EQ(guest.session->Phase(), GamePhase::Menu);

  // Entering the lobby drops the override: the next end closes the room as usual.
  Phase(host, GamePhase::Lobby);
  EXPECT_FALSE(host.end->navigationButtonOverride);
  EXPECT_FALSE(host.end->shouldShowContinueButtonOnlyHost);
  End(host);
  ASSERT_TRUE(StepUntil([&] { return !host.Running(); }, 5));
  ASSERT_TRUE(Press(host.App(), kContinue));
  EXPECT_EQ(nextLevels, 1);
  EXPECT_EQ(host.session->Phase(), GamePhase::Menu);
}

TEST_F(EndScreenTest, LeaveClosesOnlyTheOwnConnectionAndLevelsIsTheHostsForGamesWithSettings) {
  const struct {
    int game;
    bool hostSeesLevels;
  } cases[] = {{0, true}, {12, false}};  // the drawing game has settings, the band none
  for (const auto& c : cases) {
    host.session->In([&] { LobbyInfo::I()->currentSelectedGameIndex = c.game; });
    Frames(3);
    Phase(host, GamePhase::Game);
    Phase(guest, GamePhase::Game);
    EXPECT_EQ(NodeActive(host.App(), "Canvas/GamePanel/LevelSelectionButton"), c.hostSeesLevels);
    EXPECT_FALSE(NodeActive(guest.App(), "Canvas/GamePanel/LevelSelectionButton"));
    EXPECT_TRUE(NodeActive(guest.App(), "Canvas/GamePanel/LeaveButton"));
    Phase(host, GamePhase::Lobby);
    Phase(guest, GamePhase::Lobby);
    EXPECT_FALSE(NodeActive(host.App(), "Canvas/GamePanel"));
  }
  Phase(host, GamePhase::Game);
  Phase(guest, GamePhase::Game);
  // A game's own back handling comes first.
  bool handled = true;
  guest.panel->OnBackButtonOverride = [&handled] { return handled; };
  ASSERT_TRUE(Press(guest.App(), "Canvas/GamePanel/LeaveButton"));
  EXPECT_FALSE(NodeActive(guest.App(), "Canvas/ConfirmDialog"));
  handled = false;
  ASSERT_TRUE(Press(guest.App(), "Canvas/GamePanel/LeaveButton"));
  ASSERT_TRUE(NodeActive(guest.App(), "Canvas/ConfirmDialog"));
  EXPECT_EQ(engine::ui::NodeText(guest.App(), "Canvas/ConfirmDialog/Card/Message"),
            "You are about to leave the game!");
  ASSERT_TRUE(Press(guest.App(), "Canvas/ConfirmDialog/Card/YesButton"));
  ASSERT_TRUE(StepUntil([&] { return !guest.Running(); }));
  EXPECT_TRUE(guest.session->Has("failed 0"));
  Frames(10);
  // The room goes on without the client; nobody was sent back to the lobby.
  EXPECT_TRUE(host.Running());
  EXPECT_NE(host.session->Phase(), GamePhase::Lobby);
  // Any other phase clears the override.
  Phase(guest, GamePhase::Menu);
  EXPECT_FALSE(guest.panel->OnBackButtonOverride);
}

}  // namespace
}  // namespace game
