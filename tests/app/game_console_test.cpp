// The room's game commands as typed: which lines they take, their values and their errors.

#include <string>

#include <gtest/gtest.h>

#include "app/game_console.h"

namespace game {
namespace {

TEST(GameConsoleTest, ParsesItsCommandsAndLeavesOtherLinesAlone) {
  using K = GameCommand::Kind;
  const struct {
    const char* line;
    bool taken;
    K kind;
    int value;
    const char* error;
  } cases[] = {
      {"ready on", true, K::Ready, 1, ""},
      {"  ready   off ", true, K::Ready, 0, ""},
      {"ready", true, K::Ready, 0, "ready needs on or off"},
      {"ready yes", true, K::Ready, 0, "ready needs on or off, not 'yes'"},
      {"game 12", true, K::Game, 12, ""},
      {"game -1", true, K::Game, -1, "game needs a number from 0, not '-1'"},
      {"game twelve", true, K::Game, 0, "game needs a number from 0, not 'twelve'"},
      {"game 99999999999", true, K::Game, 0, "game needs a number from 0, not '99999999999'"},
      {"game", true, K::Game, 0, "game needs one number"},
      {"theme 2", true, K::Theme, 2, ""},
      {"level 0", true, K::Level, 0, ""},
      {"level 1 2", true, K::Level, 0, "level needs one number"},
      {"start", true, K::Start, 0, ""},
      {"start now", true, K::Start, 0, "start takes no value"},
      {"continue", true, K::Continue, 0, ""},
      {"lobby", true, K::Lobby, 0, ""},
      {"finish", true, K::Finish, 0, ""},
      {"ready \x1b[2Jon", true, K::Ready, 0, "ready needs on or off, not '[2Jon'"},
      // Lines for the session console.
      {"host", false, K::Start, 0, ""},
      {"kick 2", false, K::Start, 0, ""},
      {"   ", false, K::Start, 0, ""},
      {"Start", false, K::Start, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string error;
    auto command = GameConsole::Parse(c.line, error);
    ASSERT_EQ(command.has_value(), c.taken);
    EXPECT_EQ(error, c.error);
    if (!command) continue;
    EXPECT_EQ(command->kind, c.kind);
    if (error.empty()) {
      EXPECT_EQ(command->value, c.value);
    }
  }
}

}  // namespace
}  // namespace game
