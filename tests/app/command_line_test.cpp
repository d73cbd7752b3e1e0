/*
 * Checks the command line parser by comparing the options it fills in, or the exact error text it
 * returns, for given argument lists. An empty error means success, so the tests that read options
 * assert that first. Nothing is launched: each case is a plain call with its own arguments.
 */
#include <gtest/gtest.h>

#include "app/command_line.h"

namespace {

using game::ParseCommandLine;

TEST(CommandLineTest, ReadsEveryOption) {
  auto r = ParseCommandLine(
      {"--headless", "--frames", "120", "--seconds", "2.5", "--data-dir", "/tmp/x", "--version",
       "--judge-url", "https://judge.example.com/judge", "--bot-draw", "--help", "--verbose"});
  // Stops here on a parse error, because the checks below dereference optionals that would then be
  // unset.
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.options.showHelp);
  EXPECT_TRUE(r.options.headless);
  EXPECT_EQ(*r.options.frames, 120);
  EXPECT_DOUBLE_EQ(*r.options.seconds, 2.5);
  EXPECT_EQ(r.options.dataDir, "/tmp/x");
  EXPECT_TRUE(r.options.showVersion);
  EXPECT_EQ(*r.options.judgeUrl, "https://judge.example.com/judge");
  EXPECT_TRUE(r.options.botDraw);
  EXPECT_TRUE(r.options.verbose);
  // Without the flag the address stays unset, which callers can tell apart from a given one.
  EXPECT_FALSE(ParseCommandLine({}).options.judgeUrl.has_value());
}

TEST(CommandLineTest, RefusesBadValuesWithAClearText) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // A missing value and an empty one are different errors: a lone "--frames" needs a value, while
  // an empty "--data-dir" gets the option's own text. Numbers must use up the whole argument, so
  // "1s" is refused, and "nan" is refused although common number parsers accept it.
  const Case cases[] = {
      {{"--frames"}, "--frames needs a value"},
      {{"--frames", "ten"}, "--frames needs a whole number of frames, not \"ten\""},
      {{"--frames", "-1"}, "--frames needs a whole number of frames, not \"-1\""},
      {{"--seconds", "nan"}, "--seconds needs a number of seconds, not \"nan\""},
      {{"--seconds", "1s"}, "--seconds needs a number of seconds, not \"1s\""},
      {{"--data-dir", ""}, "--data-dir needs a folder"},
      {{"--bogus"}, "unknown option \"--bogus\" (see --help)"},
      {{"--judge-url", ""}, "--judge-url needs the judge service's address"},
      // Values are shown quoted, without control characters and cut, so they forge no line.
      {{"--frames", "ten\nsession: fake"},
       "--frames needs a whole number of frames, not "
       "\"tensession: fake\""},
      {{"--seconds", std::string(70, '9') + "s"},
       "--seconds needs a number of seconds, not \"" + std::string(64, '9') + "...\""},
      {{"--bo\x1b[2Jgus"}, "unknown option \"--bo[2Jgus\" (see --help)"},
  };
  // The whole text is compared, so rewording a message in the parser means changing this table
  // too. In the long case, 71 characters are cut to 64 and followed by "...".
  for (const auto& c : cases) EXPECT_EQ(ParseCommandLine(c.args).error, c.error) << c.args[0];
}

TEST(CommandLineTest, ACardPictureRunHostsItsOwnRoom) {
  auto r = ParseCommandLine({"--render-card", "band", "out.png", "--card-seconds", "3", "--card-ui",
                             "--card-command", "finish", "--card-command", "lobby"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.cardKey, "band");
  EXPECT_EQ(r.options.cardFile, "out.png");
  EXPECT_DOUBLE_EQ(r.options.cardSeconds, 3);
  EXPECT_TRUE(r.options.cardUi);
  // A repeated --card-command adds to the list, in the order typed, instead of replacing the
  // earlier value.
  EXPECT_EQ(r.options.cardCommands, (std::vector<std::string>{"finish", "lobby"}));
  // No session flag or nickname was typed; --render-card alone brings both.
  EXPECT_EQ(r.options.session, game::SessionAction::Host);
  EXPECT_EQ(r.options.nickname.value_or(""), "Player");  // no onboarding in the way

  const std::string unknown = ParseCommandLine({"--render-card", "chess\x1b", "x.png"}).error;
  // rfind with position 0 matches only at the start, so this checks a prefix and leaves the rest
  // of the game list free to grow.
  EXPECT_EQ(unknown.rfind("--render-card needs a game of the catalogue (draw_it, bomb_maze, ", 0),
            0u);
  EXPECT_NE(unknown.find("not \"chess\""), std::string::npos) << unknown;
  EXPECT_EQ(ParseCommandLine({"--render-card", "band", ""}).error,
            "--render-card needs a PNG file after the game");
  EXPECT_EQ(ParseCommandLine({"--render-card", "band"}).error, "--render-card needs a value");
  EXPECT_EQ(ParseCommandLine({"--card-seconds", "-1"}).error,
            "--card-seconds needs seconds from 0 to 600, not \"-1\"");
  // A typed --host is refused even though --render-card itself selects the Host session.
  for (const char* other : {"--headless", "--demo", "--host"})
    EXPECT_EQ(ParseCommandLine({"--render-card", "band", "x.png", other}).error,
              "--render-card plays in a window of its own: it takes no --headless, --screenshot, "
              "--demo or session flag")
        << other;
}

}  // namespace
