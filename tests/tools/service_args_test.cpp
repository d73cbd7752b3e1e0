// The reference services' command lines: every option read, --help and --version without a
// value, and bad values refused with the value quoted, cleaned and cut.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/judge_service/judge_service_args.h"
#include "tools/token_service/token_service_args.h"

namespace {

using Args = std::vector<std::string>;

// Every option goes into one call, so options must also work side by side. The bare --control sits
// in the middle on purpose: if it took a value it would swallow "--workers", and the worker count
// checked below would not become 4.
TEST(TokenServiceArgs, ReadsEveryOption) {
  auto r = tokensvc::ParseServiceArgs({"--bind",
                                       "0.0.0.0",
                                       "--port",
                                       "8080",
                                       "--secret-file",
                                       "s.txt",
                                       "--lifetime",
                                       "30",
                                       "--package",
                                       "com.x",
                                       "--min-version-code",
                                       "7",
                                       "--refuse",
                                       "BANNED",
                                       "--status",
                                       "401",
                                       "--message",
                                       "no",
                                       "--answer",
                                       "empty",
                                       "--control",
                                       "--workers",
                                       "4",
                                       "--max-connections-per-address",
                                       "2",
                                       "--header-timeout",
                                       "1.5",
                                       "--read-timeout",
                                       "2"});
  // Fatal on purpose: after a refused command line the field checks below would only add noise.
  ASSERT_EQ(r.error, "");
  const tokensvc::ServiceArgs& a = r.args;
  EXPECT_EQ(a.bind, "0.0.0.0");
  EXPECT_EQ(a.port, 8080);
  // The parser hands back the path as typed, not what the file holds.
  EXPECT_EQ(a.secretFile, "s.txt");
  EXPECT_EQ(a.options.lifetimeSeconds, 30);
  EXPECT_EQ(a.options.package, "com.x");
  EXPECT_EQ(a.options.minVersionCode, 7);
  EXPECT_EQ(a.options.refuseCode, "BANNED");
  EXPECT_EQ(a.options.refuseStatus, 401);
  EXPECT_EQ(a.options.refuseMessage, "no");
  EXPECT_EQ(a.options.answer, tokensvc::Answer::Empty);
  EXPECT_TRUE(a.control);
  EXPECT_EQ(a.http.workers, 4u);
  EXPECT_EQ(a.http.maxConnectionsPerAddress, 2u);
  // Timeouts are read as doubles: "1.5" keeps its fraction and a whole "2" is accepted too.
  EXPECT_DOUBLE_EQ(a.http.headerTimeoutSeconds, 1.5);
  EXPECT_DOUBLE_EQ(a.http.readTimeoutSeconds, 2);
  // An ordinary run must leave both flags off, so one check on their OR covers the pair.
  EXPECT_FALSE(a.showHelp || a.showVersion);
}

// The --upstream here is paired with --key-file because the parser refuses it alone, as the last
// row of the shared table below shows.
TEST(JudgeServiceArgs, ReadsEveryOption) {
  auto r = judgesvc::ParseServiceArgs({"--bind", "0.0.0.0", "--port", "9", "--secret-file", "s",
                                       "--upstream", "https://ai.example.com/v1", "--key-file", "k",
                                       "--model", "m", "--max-request-bytes", "2048",
                                       "--rate-per-minute", "5"});
  ASSERT_EQ(r.error, "");
  const judgesvc::ServiceArgs& a = r.args;
  EXPECT_EQ(a.bind, "0.0.0.0");
  EXPECT_EQ(a.port, 9);
  EXPECT_EQ(a.secretFile, "s");
  EXPECT_EQ(a.options.upstreamUrl, "https://ai.example.com/v1");
  EXPECT_EQ(a.keyFile, "k");
  EXPECT_EQ(a.options.upstreamModel, "m");
  EXPECT_EQ(a.options.maxRequestBytes, 2048u);
  EXPECT_EQ(a.options.ratePerMinute, 5);
}

// Both services' parsers, on one table.
struct Parsed {
  // Empty means the line was accepted; otherwise the whole message, compared character for
  // character.
  std::string error;
  // These defaults let a refused row in the table give only its error text and still demand that
  // neither flag is set.
  bool help = false;
  bool version = false;
};
// The two services return unrelated ServiceArgs types. Cutting each down to Parsed gives both
// wrappers one signature, so a single table can hold rows for either.
Parsed Token(const Args& args) {
  auto r = tokensvc::ParseServiceArgs(args);
  return {r.error, r.args.showHelp, r.args.showVersion};
}
Parsed Judge(const Args& args) {
  auto r = judgesvc::ParseServiceArgs(args);
  return {r.error, r.args.showHelp, r.args.showVersion};
}

// Each row is one command line with the exact error and flags it must give. Rows for one parser
// stand in for a rule that both are meant to share, so a change to one service's messages may need
// a matching row for the other.
TEST(ServiceArgs, HelpAndVersionTakeNoValueAndBadValuesAreShownSafely) {
  struct Case {
    Parsed (*parse)(const Args&);
    Args args;
    Parsed expected;
  };
  // Six characters longer than the 64 a message quotes, so the expected text is 64 eights followed
  // by "...".
  const std::string longPort = std::string(70, '8');
  // Control characters are dropped from the quoted value and the rest stays: "x\ny" becomes "xy",
  // and "1\x1b[1m" loses only its escape byte, leaving "1[1m". The port 70000 is a well-formed
  // number but above 65535. Zero is refused for the rate, the header timeout and the connection
  // limit. An unknown option is named itself, whether or not a value follows it.
  const Case cases[] = {
      {Token, {"--help"}, {"", true, false}},
      {Token, {"-h"}, {"", true, false}},
      {Token, {"--version"}, {"", false, true}},
      {Judge, {"--help"}, {"", true, false}},
      {Judge, {"--version"}, {"", false, true}},
      // Help needs none of the checks a run needs.
      {Token, {"--workers", "2", "--help"}, {"", true, false}},
      {Judge, {"--upstream", "https://x", "--help"}, {"", true, false}},
      {Token, {"--port"}, {"\"--port\" needs a value"}},
      {Judge, {"--model"}, {"\"--model\" needs a value"}},
      {Token, {"--port", "x\ny"}, {"bad --port \"xy\""}},
      {Judge, {"--port", "70000"}, {"bad --port \"70000\""}},
      {Token, {"--port", longPort}, {"bad --port \"" + std::string(64, '8') + "...\""}},
      {Judge, {"--rate-per-minute", "0"}, {"bad --rate-per-minute \"0\""}},
      {Judge, {"--max-request-bytes", "1\x1b[1m"}, {"bad --max-request-bytes \"1[1m\""}},
      {Token, {"--answer", "maybe"}, {"bad --answer \"maybe\""}},
      {Token, {"--header-timeout", "0"}, {"bad --header-timeout \"0\""}},
      {Token, {"--verbose"}, {"unknown option \"--verbose\" (see --help)"}},
      {Judge, {"--verbose", "1"}, {"unknown option \"--verbose\" (see --help)"}},
      {Token, {"--max-connections", "0"}, {"bad --max-connections \"0\""}},
      {Judge, {"--upstream", "https://x"}, {"--upstream needs --key-file"}},
  };
  for (const Case& c : cases) {
    Parsed got = c.parse(c.args);
    // Set before the checks so that a failure prints the arguments of its row; the rows have no
    // names of their own.
    SCOPED_TRACE(testing::PrintToString(c.args));
    // All three fields are compared for every row, so an error that also raised the help flag
    // would fail.
    EXPECT_EQ(got.error, c.expected.error);
    EXPECT_EQ(got.help, c.expected.help);
    EXPECT_EQ(got.version, c.expected.version);
  }
  // Only a spot check that each help text mentions one of its own service's options; a new option
  // is not noticed here.
  EXPECT_NE(tokensvc::ServiceHelpText().find("--secret-file"), std::string::npos);
  EXPECT_NE(judgesvc::ServiceHelpText().find("--upstream"), std::string::npos);
}

}  // namespace
