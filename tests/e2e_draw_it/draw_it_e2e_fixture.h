#pragma once

// Headless partygame processes whose players are scripted (--bot-draw), driven through the
// lobby's commands to play a whole level of the drawing game.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/relay_port.h"

namespace e2edraw {

namespace fs = std::filesystem;
using testsupport::ChildProcess;

class DrawItEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* path :
         {PARTYRELAY_PATH, PARTYGAME_PATH, TOKEN_SERVICE_PATH, JUDGE_SERVICE_PATH})
      if (!fs::exists(path)) GTEST_SKIP() << "missing " << path;
    std::signal(SIGPIPE, SIG_IGN);
    dir_ = fs::temp_directory_path() /
           ("party_e2e_draw_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    games_.clear();
    services_.clear();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  ChildProcess& Service(const char* path, std::vector<std::string> args) {
    services_.push_back(std::make_unique<ChildProcess>(path, args));
    EXPECT_TRUE(services_.back()->Started());
    return *services_.back();
  }
  ChildProcess& Game(const std::string& name, std::vector<std::string> extra) {
    fs::path data = dir_ / name;
    fs::create_directories(data);
    std::vector<std::string> args = {
        "--headless",  "--bot-draw", "--nickname", name,           "--data-dir",
        data.string(), "--seconds",  "240",        "--relay-port", std::to_string(relayPort_)};
    args.push_back("--verbose");  // the test follows the game's log lines
    args.insert(args.end(), extra.begin(), extra.end());
    games_.push_back(std::make_unique<ChildProcess>(PARTYGAME_PATH, args));
    EXPECT_TRUE(games_.back()->Started());
    return *games_.back();
  }

  // Host and guests meet, the host picks the drawing game's theme 2, level 0, and all play the
  // five rounds to the level's end, which every peer reports with the same totals.
  void PlayALevel(ChildProcess& host, const std::vector<std::string>& guestArgs,
                  ChildProcess& judge, int guestCount = 1) {
    std::string room = host.WaitFor("session: room ", 30);
    ASSERT_NE(room, "") << host.Output();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(room, m, std::regex(R"(session: room (\w{5}) )"))) << room;
    std::vector<std::string> args = guestArgs;
    args.insert(args.begin(), {"--join", m[1].str()});
    std::vector<ChildProcess*> guests;
    std::vector<std::string> names = {"Hosty"};
    for (int g = 0; g < guestCount; ++g) {
      std::string name = "Guest" + std::string(1, static_cast<char>('a' + g));
      names.push_back(name);
      ChildProcess& guest = Game(name, args);
      ASSERT_NE(guest.WaitFor("session: phase Lobby", 30), "") << guest.Output();
      ASSERT_NE(host.WaitFor("session: players " + std::to_string(g + 2), 20), "") << host.Output();
      // Entering the lobby clears the ready flag a frame later: on a busy machine that can come
      // after the command, so ask again until the host keeps seeing the guest ready.
      bool ready = false;
      for (int attempt = 0; attempt < 8 && !ready; ++attempt) {
        guest.Send("ready on");
        host.WaitFor("a line that never comes", 1.5);
        auto lines = host.LinesStartingWith("Player " + name + " is ready: ");
        ready = !lines.empty() && lines.back() == "Player " + name + " is ready: True";
      }
      ASSERT_TRUE(ready) << host.Output();
      guests.push_back(&guest);
    }
    for (const char* command : {"game 0", "start", "theme 2", "level 0"})
      ASSERT_TRUE(SendTaken(host, command)) << command << "\n" << host.Output();

    std::vector<ChildProcess*> peers = guests;
    peers.insert(peers.begin(), &host);
    for (ChildProcess* p : peers) {
      ASSERT_NE(p->WaitFor("[DrawIt] State Drawing, prompt 1/5: house", 40), "") << p->Output();
      ASSERT_NE(p->WaitFor("[DrawIt] State ResultDisplay, prompt 1/5: house", 60), "")
          << p->Output();
    }
    ASSERT_NE(judge.WaitFor("[judge_service] POST /judge from 127.0.0.1 -> 200", 5), "")
        << judge.Output();
    std::string hostTotals = host.WaitFor("[DrawIt] Level ended. Totals: ", 150);
    ASSERT_NE(hostTotals, "") << host.Output();
    for (ChildProcess* guest : guests) {
      std::string guestTotals = guest->WaitFor("[DrawIt] Level ended. Totals: ", 30);
      ASSERT_NE(guestTotals, "") << guest->Output();
      EXPECT_EQ(hostTotals, guestTotals);
    }
    // Every player has a total; each round was judged once and shown everywhere.
    for (const std::string& name : names)
      EXPECT_NE(hostTotals.find(name + " "), std::string::npos) << hostTotals;
    for (ChildProcess* p : peers)
      EXPECT_EQ(p->LinesStartingWith("[DrawIt] State ResultDisplay").size(), 5u);
    EXPECT_NE(host.WaitFor("session: phase End", 10), "");
    EXPECT_FALSE(host.Saw("[DrawItAIEvaluator]")) << host.Output();
  }

  // Sends a lobby command again while the lobby answers that it cannot take it yet (a popup still
  // opening on a busy machine); true once a second passes without a refusal.
  static bool SendTaken(ChildProcess& p, const std::string& command) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      size_t refusals = p.LinesStartingWith("lobby:").size();
      p.Send(command);
      p.WaitFor("a line that never comes", 1.0);
      if (p.LinesStartingWith("lobby:").size() == refusals) return true;
    }
    return false;
  }

  fs::path dir_;
  uint16_t relayPort_ = testsupport::EmbeddedRelayPortForTest();
  std::vector<std::unique_ptr<ChildProcess>> services_;
  std::vector<std::unique_ptr<ChildProcess>> games_;
};

}  // namespace e2edraw
