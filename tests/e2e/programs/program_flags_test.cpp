// Every program run as a player or an operator would: --help prints its usage and --version
// one line, both exiting 0 and starting nothing; a bad value is refused with exit status 2 and
// the value quoted, cleaned and cut.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

using testsupport::ChildProcess;

struct Program {
  const char* name;
  const char* path;
  std::vector<std::string> badValue;  // a line with a bad value, when the program takes any
};

const Program kPrograms[] = {
    {"partygame", PARTYGAME_PATH, {"--frames", "ten\x1b[2J"}},
    {"partyrelay", PARTYRELAY_PATH, {"--regions", "eu=1", "--max-peers", "ten\x1b[2J"}},
    {"token_service", TOKEN_SERVICE_PATH, {"--port", "ten\x1b[2J"}},
    {"judge_service", JUDGE_SERVICE_PATH, {"--port", "ten\x1b[2J"}},
    {"maze_levels", MAZE_LEVELS_PATH, {}},
};

// Runs the program to its end: its exit status and every line it printed.
struct Outcome {
  int code = -1;
  std::vector<std::string> lines;
};
Outcome RunToEnd(const Program& p, const std::vector<std::string>& args) {
  ChildProcess child(p.path, args);
  Outcome r;
  if (!child.Started() || !child.Wait(20)) return r;
  r.code = child.ExitCode();
  r.lines = child.LinesStartingWith("");
  return r;
}

TEST(ProgramFlags, EveryProgramAnswersHelpAndVersionAndQuotesABadValue) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    Outcome help = RunToEnd(p, {"--help"});
    EXPECT_EQ(help.code, 0);
    ASSERT_FALSE(help.lines.empty());
    EXPECT_EQ(help.lines[0].rfind(std::string("Usage: ") + p.name, 0), 0u) << help.lines[0];

    Outcome version = RunToEnd(p, {"--version"});
    EXPECT_EQ(version.code, 0);
    ASSERT_EQ(version.lines.size(), 1u);
    EXPECT_EQ(version.lines[0].rfind(std::string(p.name) + " ", 0), 0u) << version.lines[0];
    EXPECT_GT(version.lines[0].size(), std::string(p.name).size() + 1);

    if (p.badValue.empty()) continue;
    Outcome bad = RunToEnd(p, p.badValue);
    EXPECT_EQ(bad.code, 2);
    ASSERT_FALSE(bad.lines.empty());
    EXPECT_NE(bad.lines.back().find("\"ten[2J\""), std::string::npos) << bad.lines.back();
    EXPECT_EQ(bad.lines.back().find('\x1b'), std::string::npos);
  }
}

}  // namespace
