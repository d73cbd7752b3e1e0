#pragma once

// Headless partygame processes for the end-to-end game tests, each with a data folder of its
// own under a scratch folder of the test.

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/relay_port.h"

namespace e2egame {

class GameProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(PARTYGAME_PATH)) GTEST_SKIP() << "missing " << PARTYGAME_PATH;
    std::signal(SIGPIPE, SIG_IGN);
    dir_ = std::filesystem::temp_directory_path() /
           ("party_e2e_game_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    games_.clear();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // A headless game that ends itself after `seconds`, with the session flags `session`.
  testsupport::ChildProcess& Game(const std::string& name, std::vector<std::string> session,
                                  int seconds = 150) {
    std::filesystem::path data = dir_ / name;
    std::filesystem::create_directories(data);
    std::vector<std::string> args = {"--headless",
                                     "--data-dir",
                                     data.string(),
                                     "--seconds",
                                     std::to_string(seconds),
                                     "--relay-port",
                                     std::to_string(relayPort_)};
    args.insert(args.end(), session.begin(), session.end());
    games_.push_back(std::make_unique<testsupport::ChildProcess>(PARTYGAME_PATH, args));
    EXPECT_TRUE(games_.back()->Started());
    return *games_.back();
  }

  std::filesystem::path dir_;
  uint16_t relayPort_ = testsupport::EmbeddedRelayPortForTest();
  std::vector<std::unique_ptr<testsupport::ChildProcess>> games_;
};

}  // namespace e2egame
