/*
 * Checks ParseCommandLine through its result alone, the parsed options and an error text, without
 * starting an app. One test reads the fields that accepted lines fill in; the other gives one
 * faulty line per case and compares the whole message. An empty error means the line was accepted,
 * and rewording a message in the parser needs the same change here.
 */
#include <gtest/gtest.h>

#include "app/command_line.h"

namespace {

using game::ParseCommandLine;
using game::SessionAction;

TEST(SessionOptionsTest, ReadsTheSessionOptions) {
  auto r = ParseCommandLine(
      {"--headless", "--join", "k7pq5", "--cloud", "cloud.json", "--session-settings", "s.json",
       "--login", "on", "--token-endpoint", "https://auth.example/token", "--token-timeout", "2.5",
       "--test-session", "SOLO", "--ping-limit", "90", "--relay-port", "27240"});
  // A refused line ends the test here, before the dereferences below read values it may not have
  // set.
  ASSERT_EQ(r.error, "");
  const auto& o = r.options;
  EXPECT_EQ(o.session, SessionAction::Join);
  // The code stays in lower case, as typed: parsing does not normalise it.
  EXPECT_EQ(o.joinCode, "k7pq5");
  EXPECT_EQ(o.cloudFile, "cloud.json");
  EXPECT_EQ(o.sessionSettingsFile, "s.json");
  // An unset optional never equals true, so this checks both that the login was given and that it
  // is on.
  EXPECT_EQ(o.login, true);
  EXPECT_EQ(*o.tokenEndpoint, "https://auth.example/token");
  EXPECT_FLOAT_EQ(*o.tokenTimeout, 2.5f);
  EXPECT_EQ(*o.testSessionName, "SOLO");
  EXPECT_EQ(*o.pingLimit, 90);
  EXPECT_EQ(*o.relayPort, 27240);

  for (auto [flag, action] : {std::pair{"--host", SessionAction::Host},
                              std::pair{"--matchmake", SessionAction::Matchmake},
                              std::pair{"--single-player", SessionAction::SinglePlayer}}) {
    auto one = ParseCommandLine({"--headless", flag});
    EXPECT_EQ(one.error, "");
    EXPECT_EQ(one.options.session, action);
  }
  // The login stays off unless it is asked for.
  auto plain = ParseCommandLine({"--headless", "--host"});
  EXPECT_FALSE(plain.options.login.has_value());
  EXPECT_EQ(plain.options.session, SessionAction::Host);
  EXPECT_EQ(ParseCommandLine({}).options.session, SessionAction::None);
  // The demo hosts its own room.
  auto demo = ParseCommandLine({"--headless", "--demo"});
  EXPECT_EQ(demo.error, "");
  EXPECT_TRUE(demo.options.demo);
  // The demo sets Host without the flag, yet spelling out --host beside it is refused, as the next
  // test shows.
  EXPECT_EQ(demo.options.session, SessionAction::Host);
}

TEST(SessionOptionsTest, RefusesBadSessionOptions) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Numbers are tried at their edges: 0 and 65536 lie just outside the ports 1 to 65535, and
  // 27100x must fail as a whole rather than pass as 27100.
  const Case cases[] = {
      {{"--host", "--matchmake"},
       "--host, --join, --matchmake and --single-player exclude each other"},
      {{"--join"}, "--join needs a value"},
      {{"--demo", "--join", "ABCDE"},
       "--demo plays alone: it takes no --host, --join, --matchmake or --single-player"},
      {{"--host", "--demo"},
       "--demo plays alone: it takes no --host, --join, --matchmake or --single-player"},
      {{"--cloud", ""}, "--cloud needs a cloud settings file"},
      {{"--session-settings", ""}, "--session-settings needs a settings file"},
      {{"--login", "yes"}, "--login needs on or off, not \"yes\""},
      {{"--token-timeout", "0"},
       "--token-timeout needs a number of seconds above 0, at most 300, not \"0\""},
      {{"--token-timeout", "1e12"},
       "--token-timeout needs a number of seconds above 0, at most 300, not \"1e12\""},
      {{"--ping-limit", "-5"}, "--ping-limit needs a whole number of milliseconds, not \"-5\""},
      {{"--ping-limit", "7.5"}, "--ping-limit needs a whole number of milliseconds, not \"7.5\""},
      {{"--relay-port", "0"}, "--relay-port needs a port from 1 to 65535, not \"0\""},
      {{"--relay-port", "65536"}, "--relay-port needs a port from 1 to 65535, not \"65536\""},
      {{"--relay-port", "27100x"}, "--relay-port needs a port from 1 to 65535, not \"27100x\""},
  };
  // The label reads the first argument, so no case may have an empty list.
  for (const auto& c : cases) EXPECT_EQ(ParseCommandLine(c.args).error, c.error) << c.args[0];
  EXPECT_NE(game::HelpText().find("--join CODE"), std::string::npos);
}

}  // namespace
