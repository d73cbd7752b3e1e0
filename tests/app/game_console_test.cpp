// The room's game commands as typed: which lines they take, their values and their errors.

#include <string>

#include <gtest/gtest.h>

#include "app/game_console.h"

namespace game {
namespace {

// A line with a known command but a bad value is still taken: "autoplay yes" gives both a command
// and an error, so it is not passed on as somebody else's line. Matching is case-sensitive, so
// "Lobby" is left alone, while surrounding and repeated spaces are ignored.
TEST(GameConsoleTest, ParsesItsCommandsAndLeavesOtherLinesAlone) {
  using K = GameCommand::Kind;
  // In rows that are not taken, the kind is only a filler and is not compared.
  const struct {
    const char* line;
    bool taken;
    K kind;
    const char* error;
    bool on = false;
  } cases[] = {
      {"continue", true, K::Continue, ""},
      {"  lobby ", true, K::Lobby, ""},
      {"finish", true, K::Finish, ""},
      {"finish \x1b[2Jnow", true, K::Finish, "finish takes no value"},
      {"autoplay on", true, K::AutoPlay, "", true},
      {"autoplay  off", true, K::AutoPlay, ""},
      {"autoplay", true, K::AutoPlay, "autoplay needs on or off"},
      {"autoplay yes", true, K::AutoPlay, "autoplay needs on or off"},
      {"autoplay on off", true, K::AutoPlay, "autoplay needs on or off"},
      // Lines for the lobby and session commands.
      {"ready on", false, K::Continue, ""},
      {"game 12", false, K::Continue, ""},
      {"start", false, K::Continue, ""},
      {"host", false, K::Continue, ""},
      {"   ", false, K::Continue, ""},
      {"Lobby", false, K::Continue, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string error;
    auto command = GameConsole::Parse(c.line, error);
    ASSERT_EQ(command.has_value(), c.taken);
    EXPECT_EQ(error, c.error);
    if (command) {
      EXPECT_EQ(command->kind, c.kind);
      // The on value means something only when the line parsed without an error.
      if (error.empty()) {
        EXPECT_EQ(command->on, c.on);
      }
    }
  }
}

}  // namespace
}  // namespace game
