// The back button in a host + client room on the loopback cloud: its texts per phase and side,
// a client going back to its lobby alone, the host taking everybody back, and leaving the room
// from the lobby.

#include <string>

#include <gtest/gtest.h>

#include "engine/input.h"

#include "core/app/game_manager.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "engine/ui/inspect.h"
#include "tests/session/session_fixture.h"
#include "tests/ui/menu_screens.h"

namespace game {
namespace {

using engine::ui::NodeActive;
using engine::ui::NodeText;
using engine::ui::Press;
using sessiontest::SessionPeer;
namespace M = menutest;

class BackButtonTest : public sessiontest::SessionFixture {
 protected:
  void SetUp() override {
    host = &AddPeer("host");
    client = &AddPeer("client");
    M::BuildMenuScreens(*host->app);
    M::BuildMenuScreens(*client->app);
    Frame();
    const std::string code = HostRoom(*host);
    JoinRoom(*client, code);
    ASSERT_TRUE(StepUntil([&] {
      return host->Phase() == GamePhase::Lobby && client->Phase() == GamePhase::Lobby &&
             host->RoomPlayers() == 2 && client->RoomPlayers() == 2;
    }));
    Frames(2);
  }
  void ChangePhase(SessionPeer& peer, GamePhase phase) {
    peer.In([&] { peer.app->Singleton<GameManager>()->ChangeGameState(phase); });
  }
  PlayerObject* RecordOf(SessionPeer& viewer, SessionPeer& player) {
    net::PlayerRef ref = player.Runner()->LocalPlayer();
    return viewer.In([&] { return PlayerRegistry::GetPlayer(ref); });
  }
  SessionPeer* host = nullptr;
  SessionPeer* client = nullptr;
};

TEST_F(BackButtonTest, ArrowAndPopupFollowThePhaseAndTheSide) {
  const struct {
    bool onHost;
    GamePhase phase;
    bool arrow;
    const char* text;  // after pressing the arrow; null: the arrow is hidden
  } cases[] = {
      {true, GamePhase::Lobby, true, "Are you sure to leave the game?"},
      {false, GamePhase::Lobby, true, "Are you sure to leave the game?"},
      {true, GamePhase::Game, true, "Return all players to lobby?"},
      {false, GamePhase::Game, true, "Are you sure to return to lobby?"},
      {true, GamePhase::End, false, nullptr},
      // A live room seen from the menu: the arrow leads out of it.
      {false, GamePhase::Menu, true, "Are you sure to leave the game?"},
  };
  for (const auto& c : cases) {
    SessionPeer& peer = c.onHost ? *host : *client;
    engine::App& app = *peer.app;
    ChangePhase(peer, c.phase);
    const std::string label = std::string(c.onHost ? "host " : "client ") + GamePhaseName(c.phase);
    EXPECT_EQ(NodeActive(app, M::kBack), c.arrow) << label;
    EXPECT_FALSE(NodeActive(app, M::kBackPopup)) << label;
    if (!c.text) continue;
    ASSERT_TRUE(Press(app, M::kBack)) << label;
    EXPECT_FALSE(NodeActive(app, M::kBack)) << label;
    EXPECT_TRUE(NodeActive(app, M::kBackPopup)) << label;
    EXPECT_EQ(NodeText(app, M::kBackText), c.text) << label;
    ASSERT_TRUE(Press(app, M::kBackNo)) << label;
    EXPECT_TRUE(NodeActive(app, M::kBack)) << label;
    EXPECT_FALSE(NodeActive(app, M::kBackPopup)) << label;
    // A phase change closes an open popup.
    ASSERT_TRUE(Press(app, M::kBack)) << label;
    ChangePhase(peer, c.phase);
    EXPECT_FALSE(NodeActive(app, M::kBackPopup)) << label;
  }
  EXPECT_EQ(host->Phase(), GamePhase::End);
  EXPECT_NE(client->Runner(), nullptr);
}

TEST_F(BackButtonTest, TheBackKeyWorksTheArrowAndAnswersNo) {
  engine::App& app = *client->app;
  auto backKey = [&] {
    app.GetInput().PushBack();
    Frames(2);  // the key's press, then its release
  };
  ChangePhase(*client, GamePhase::Game);
  ChangePhase(*client, GamePhase::End);
  backKey();
  EXPECT_FALSE(NodeActive(app, M::kBackPopup));
  ChangePhase(*client, GamePhase::Lobby);
  backKey();
  EXPECT_TRUE(NodeActive(app, M::kBackPopup));
  EXPECT_EQ(NodeText(app, M::kBackText), "Are you sure to leave the game?");
  backKey();
  EXPECT_FALSE(NodeActive(app, M::kBackPopup));
  EXPECT_TRUE(NodeActive(app, M::kBack));
  EXPECT_NE(client->Runner(), nullptr);
}

TEST_F(BackButtonTest, ClientReturnsAloneHostReturnsEverybodyAndTheLobbyLeaves) {
  host->In([&] { RecordOf(*host, *client)->isPlaying = true; });
  Frames(3);
  ChangePhase(*host, GamePhase::Game);
  ChangePhase(*client, GamePhase::Game);
  Frames(2);

  // The client goes to its own lobby; the host keeps playing and stops counting it in.
  ASSERT_TRUE(Press(*client->app, M::kBack));
  ASSERT_TRUE(Press(*client->app, M::kBackYes));
  EXPECT_EQ(client->Phase(), GamePhase::Lobby);
  EXPECT_FALSE(NodeActive(*client->app, M::kBackPopup));
  ASSERT_TRUE(StepUntil([&] { return !RecordOf(*host, *client)->isPlaying; }));
  EXPECT_EQ(host->Phase(), GamePhase::Game);

  // The host takes everybody back.
  ChangePhase(*client, GamePhase::Game);
  ASSERT_TRUE(Press(*host->app, M::kBack));
  ASSERT_TRUE(Press(*host->app, M::kBackYes));
  EXPECT_EQ(host->Phase(), GamePhase::Lobby);
  ASSERT_TRUE(StepUntil([&] { return client->Phase() == GamePhase::Lobby; }));
  EXPECT_FALSE(NodeActive(*host->app, M::kBackPopup));

  // From the lobby the client leaves the room quietly and lands in the menu.
  ASSERT_TRUE(Press(*client->app, M::kBack));
  ASSERT_TRUE(Press(*client->app, M::kBackYes));
  ASSERT_TRUE(StepUntil([&] { return client->Phase() == GamePhase::Menu; })) << client->Log();
  EXPECT_TRUE(client->Has("failed 0"));
  EXPECT_EQ(client->Runner(), nullptr);
  EXPECT_EQ(client->Objects("ClientRunner_"), 0u);
  EXPECT_FALSE(NodeActive(*client->app, M::kDisconnectPanel));
  EXPECT_FALSE(NodeActive(*client->app, M::kBack));
  ASSERT_TRUE(StepUntil([&] { return host->RoomPlayers() == 1; }));
  EXPECT_EQ(host->Phase(), GamePhase::Lobby);
}

// A single-player room never enters the lobby: the phase stays Menu while the room lives, and the
// arrow or the back key is the way out of it.
class SoloRoomBackTest : public sessiontest::SessionFixture {
 protected:
  void SetUp() override {
    peer = &AddPeer("solo");
    paths = M::BuildMenuScreens(*peer->app);
    Frame();
  }
  SessionPeer* peer = nullptr;
  M::MenuPaths paths;
};

TEST_F(SoloRoomBackTest, TheArrowOrTheBackKeyLeavesTheRoomForTheMenu) {
  engine::App& app = *peer->app;
  for (bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "back key" : "arrow");
    ASSERT_TRUE(Press(app, paths.Single()));
    Frames(5);
    EXPECT_FALSE(NodeActive(app, M::kBack)) << "shown while the room is being made";
    ASSERT_TRUE(Settle(*peer)) << peer->Log();
    ASSERT_NE(peer->Runner(), nullptr);
    Frame();
    EXPECT_EQ(peer->Phase(), GamePhase::Menu);
    EXPECT_FALSE(NodeActive(app, paths.HostJoin()));
    ASSERT_TRUE(NodeActive(app, M::kBack));
    if (byKey) {
      app.GetInput().PushBack();
      Frames(2);
    } else {
      ASSERT_TRUE(Press(app, M::kBack));
    }
    ASSERT_TRUE(NodeActive(app, M::kBackPopup));
    EXPECT_EQ(NodeText(app, M::kBackText), "Are you sure to leave the game?");
    ASSERT_TRUE(Press(app, M::kBackYes));
    ASSERT_TRUE(StepUntil([&] { return peer->Runner() == nullptr; })) << peer->Log();
    Frame();
    EXPECT_EQ(peer->Phase(), GamePhase::Menu);
    EXPECT_FALSE(NodeActive(app, M::kBack));
    EXPECT_FALSE(NodeActive(app, M::kBackPopup));
    EXPECT_FALSE(NodeActive(app, M::kDisconnectPanel));
    EXPECT_TRUE(NodeActive(app, paths.HostJoin()));
  }
}

}  // namespace
}  // namespace game
