// The lobby's typed commands: what parses, and a room driven by them on a host and a client,
// through the same rules as the buttons.

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/room/lobby_info.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "engine/ui/inspect.h"
#include "tests/ui/lobby_screens.h"
#include "ui/lobby/lobby_commands.h"

namespace game {
namespace {

using lobbytest::LobbyFixture;
using sessiontest::SessionPeer;

// Parse has three outcomes: no result and no error for a line that is not a lobby command, a
// result with an error for a known word with a bad value, and a result alone for a usable command.
TEST(LobbyCommandsParse, WordsAndValues) {
  const struct {
    const char* line;
    bool command;
    const char* error;
    int value;
  } cases[] = {
      {"start", true, "", 0},
      {"  start  ", true, "", 0},
      {"start now", true, "start takes no value", 0},
      {"ready on", true, "", 1},
      {"ready off", true, "", 0},
      {"ready maybe", true, "ready needs on or off", 0},
      {"game 12", true, "", 12},
      {"game -1", true, "game needs a number from 0", 0},
      {"game 1x", true, "game needs a number from 0", 0},
      {"theme", true, "theme needs a number from 0", 0},
      {"level 3", true, "", 3},
      {"kick 2", false, "", 0},
      {"", false, "", 0},
  };
  for (const auto& c : cases) {
    std::string error;
    auto parsed = LobbyCommands::Parse(c.line, error);
    EXPECT_EQ(parsed.has_value(), c.command) << c.line;
    EXPECT_EQ(error, c.error) << c.line;
    // The value counts only when there is no error. Testing `parsed` first also keeps a failed row
    // from dereferencing an empty optional.
    if (parsed && error.empty()) {
      EXPECT_EQ(parsed->value, c.value) << c.line;
    }
  }
}

class LobbyCommandsTest : public LobbyFixture {
 protected:
  // Runs a line on a peer and returns what it printed.
  std::string Say(SessionPeer& p, const std::string& line) {
    std::ostringstream out;
    // Execute returns true for refused commands as well, so the printed text is what tells them
    // apart: empty means the command was carried out.
    EXPECT_TRUE(LobbyCommands::Execute(*p.app, line, out)) << line;
    // Gives the effect time to reach the other peer before the caller checks it there.
    Seconds(0.5);
    return out.str();
  }
};

TEST_F(LobbyCommandsTest, ARoomDrivenByTypedCommands) {
  SessionPeer& host = AddLobbyPeer("Host");
  SessionPeer& guest = AddLobbyPeer("Guest");
  EXPECT_EQ(Say(host, "start"), "lobby: not in a room\n");
  Join(guest, Host(host, true));
  // Reads the guest's record on the host, so a true here means that the change has crossed the
  // session.
  auto guestReady = [&] {
    return host.In([&] { return PlayerRegistry::GetPlayer(guest.Runner()->LocalPlayer()); })
        ->isPlayerReadyForGame.Get();
  };
  EXPECT_EQ(Say(guest, "ready on"), "");
  EXPECT_TRUE(guestReady());
  EXPECT_EQ(Say(guest, "ready on"), "");  // already on: no second toggle
  EXPECT_TRUE(guestReady());
  EXPECT_EQ(Say(host, "ready off"), "lobby: the host is always ready\n");
  EXPECT_EQ(Say(guest, "start"), "lobby: only the host can do that\n");
  EXPECT_EQ(Say(host, "game 99"), "lobby: no game 99\n");
  EXPECT_EQ(Say(host, "theme 0"), "lobby: no settings popup is open\n");

  EXPECT_EQ(Say(host, "game 0"), "");
  EXPECT_EQ(host.In([] { return LobbyInfo::I()->currentSelectedGameIndex.Get(); }), 0);
  EXPECT_EQ(Say(host, "start"), "");
  // Starting game 0 opens its settings popup first, and the guest sees it too; nothing is loaded
  // yet.
  EXPECT_TRUE(engine::ui::NodeActive(*guest.app, lobbytest::PopUp("draw_it")));
  // The popup takes a theme and then a level, so a level typed too early is refused without
  // closing it.
  EXPECT_EQ(Say(host, "level 0"), "lobby: the popup asks for a theme\n");
  EXPECT_EQ(Say(host, "theme 5"), "lobby: no theme 5\n");
  EXPECT_EQ(Say(host, "theme 1"), "");
  EXPECT_TRUE(engine::ui::NodeActive(*guest.app, lobbytest::PopUp("draw_it") + "/Card/LevelStep"));
  // Level 9 exists but is locked, while 12 is outside the list; the two get different answers.
  EXPECT_EQ(Say(host, "level 9"), "lobby: level 9 is locked\n");
  EXPECT_EQ(Say(host, "level 12"), "lobby: no level 12\n");
  EXPECT_EQ(Say(host, "level 0"), "");
  // The level is the last choice, so it starts the game, and exactly once.
  EXPECT_EQ(Loads(host), 1u);
  EXPECT_FALSE(engine::ui::NodeActive(*guest.app, lobbytest::PopUp("draw_it")));
}

TEST_F(LobbyCommandsTest, AReadyBeforeTheLobbyIsRefusedAndOneOnItsFirstFrameHolds) {
  SessionPeer& host = AddLobbyPeer("Host");
  SessionPeer& guest = AddLobbyPeer("Guest");
  const std::string code = Host(host, true);
  auto guestReady = [&] {
    PlayerObject* record =
        host.In([&] { return PlayerRegistry::GetPlayer(guest.Runner()->LocalPlayer()); });
    // The host may not have the guest's record, so a missing one counts as not ready.
    return record && record->isPlayerReadyForGame.Get();
  };
  // Unlike Say(), this lets no time pass after the command, which would step beyond the very
  // frames this test is about.
  auto ready = [&] {
    std::ostringstream out;
    EXPECT_TRUE(LobbyCommands::Execute(*guest.app, "ready on", out));
    return out.str();
  };
  // In the room, with its record, but the lobby not shown yet: entering it would re-arm.
  guest.In([&] { guest.MM().TryJoinSession(code); });
  ASSERT_TRUE(StepUntil([&] { return guest.In([] { return PlayerObject::Local() != nullptr; }); }));
  // Makes sure the guest was caught between getting its record and entering the lobby, the gap in
  // which the command must be refused.
  ASSERT_NE(guest.Phase(), GamePhase::Lobby);
  EXPECT_EQ(ready(), "lobby: not in the lobby\n");
  // Stops on the first frame in which the guest's phase is Lobby, the earliest moment the command
  // may work.
  ASSERT_TRUE(StepUntil([&] { return guest.Phase() == GamePhase::Lobby; }));
  EXPECT_EQ(ready(), "");
  // Leaves time for anything that still runs on entering the lobby to clear the flag, so the check
  // covers that it lasts and not only that it was set.
  Seconds(1.5);
  EXPECT_TRUE(guestReady());
}

}  // namespace
}  // namespace game
