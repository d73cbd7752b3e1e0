/*
 * Checks how a log is routed to a console stream and a file, using string streams as the console
 * and a scratch folder for the files. Each test attaches the route to a log, writes lines, then
 * compares both outputs. The route must be attached before the lines it is to deliver, except
 * those the log already holds, which the first test covers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/console_log.h"
#include "engine/log.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ConsoleLogTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = testsupport::ScratchDir("console-log"); }
  void TearDown() override {
    // With an error code, remove_all reports a failed clean-up there instead of throwing out of
    // the teardown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

TEST_F(ConsoleLogTest, TheConsoleKeepsWarningsAndErrorsAndTheFileKeepsEverything) {
  for (bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "verbose" : "quiet");
    // The subfolder is not created here, so routing has to make it, and each pass starts with its
    // own new file.
    const fs::path file = dir / (verbose ? "verbose" : "quiet") / "partygame.log";
    std::ostringstream console;
    engine::Log log;
    // Logged before any route exists: it must still reach the file, and the verbose console, ahead
    // of the later lines.
    log.Info("[Boot] before the route");
    game::LogRoute route = game::RouteLog(log, console, file, verbose);
    ASSERT_TRUE(route.writing) << route.error;
    log.Info("[Haptics] Play LightImpact");
    log.Warning("[NetworkRunner] a peer misbehaves");
    log.Error("[SaveLoad] the file is broken");

    const std::string quiet =
        "warning: [NetworkRunner] a peer misbehaves\n"
        "error: [SaveLoad] the file is broken\n";
    EXPECT_EQ(console.str(),
              verbose ? "[Boot] before the route\n[Haptics] Play LightImpact\n" + quiet : quiet);
    // The log and its route are still alive, so lines must reach the disk as they are logged, not
    // at shutdown.
    const std::string written = Read(file);
    EXPECT_EQ(written.rfind("--- partygame started ", 0), 0u) << written;
    EXPECT_NE(written.find("\n[Boot] before the route\n[Haptics] Play LightImpact\n" + quiet),
              std::string::npos)
        << written;
  }
}

TEST_F(ConsoleLogTest, RunsAppendAndALargeFileIsMovedAside) {
  const fs::path file = dir / "partygame.log";
  {
    engine::Log first;
    std::ostringstream console;
    // The returned route is dropped at once, yet the next line must still be written: the log
    // keeps the routing, not the result.
    game::RouteLog(first, console, file, false);
    first.Info("first run");
  }
  {
    engine::Log second;
    std::ostringstream console;
    game::RouteLog(second, console, file, false);
    second.Info("second run");
  }
  std::string both = Read(file);
  EXPECT_LT(both.find("first run"), both.find("second run")) << both;

  // The filler alone is as long as the limit, so with the two earlier runs the file is past it
  // when the third route opens it.
  std::ofstream(file, std::ios::app) << std::string(game::kMaxLogFileBytes, 'x');
  engine::Log third;
  std::ostringstream console;
  game::RouteLog(third, console, file, false);
  third.Info("third run");
  EXPECT_EQ(Read(file).find("first run"), std::string::npos);
  EXPECT_NE(Read(file).find("third run"), std::string::npos);
  // The suffix is added to a copy of the path, giving "partygame.log.old" and leaving file
  // unchanged.
  EXPECT_NE(Read(fs::path(file) += ".old").find("second run"), std::string::npos);
}

TEST_F(ConsoleLogTest, AFileThatCannotBeWrittenSendsEveryLineToTheConsole) {
  fs::create_directories(dir / "partygame.log");  // a folder where the file should be
  std::ostringstream console;
  engine::Log log;
  game::LogRoute route = game::RouteLog(log, console, dir / "partygame.log", false);
  EXPECT_FALSE(route.writing);
  EXPECT_NE(route.error.find("cannot write "), std::string::npos) << route.error;
  // An information line, which a quiet console would normally drop, is shown here because no file
  // can keep it.
  log.Info("[Haptics] Play LightImpact");
  EXPECT_EQ(console.str(), "[Haptics] Play LightImpact\n");
}

}  // namespace
