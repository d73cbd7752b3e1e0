#include <gtest/gtest.h>

#include "app/command_line.h"

namespace {

using game::ParseCommandLine;

TEST(CommandLineTest, ReadsEveryOption) {
  auto r = ParseCommandLine({"--headless", "--frames", "120", "--seconds", "2.5", "--data-dir",
                             "/tmp/x", "--version", "--judge-url",
                             "https://judge.example.com/judge", "--bot-draw", "--verbose"});
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.options.headless);
  EXPECT_EQ(*r.options.frames, 120);
  EXPECT_DOUBLE_EQ(*r.options.seconds, 2.5);
  EXPECT_EQ(r.options.dataDir, "/tmp/x");
  EXPECT_TRUE(r.options.showVersion);
  EXPECT_EQ(*r.options.judgeUrl, "https://judge.example.com/judge");
  EXPECT_TRUE(r.options.botDraw);
  EXPECT_TRUE(r.options.verbose);
  EXPECT_FALSE(ParseCommandLine({}).options.judgeUrl.has_value());
}

TEST(CommandLineTest, RefusesBadValuesWithAClearText) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--frames"}, "--frames needs a value"},
      {{"--frames", "ten"}, "--frames needs a whole number of frames, not 'ten'"},
      {{"--frames", "-1"}, "--frames needs a whole number of frames, not '-1'"},
      {{"--seconds", "nan"}, "--seconds needs a number of seconds, not 'nan'"},
      {{"--seconds", "1s"}, "--seconds needs a number of seconds, not '1s'"},
      {{"--data-dir", ""}, "--data-dir needs a folder"},
      {{"--bogus"}, "unknown option '--bogus' (see --help)"},
      {{"--judge-url", ""}, "--judge-url needs the judge service's address"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseCommandLine(c.args).error, c.error) << c.args[0];
}

}  // namespace
