#pragma once

// The attack suite's ground: a real partyrelay on 127.0.0.1 (its limits set on its command line
// where a test would otherwise wait long), headless peers in their own processes, and a cloud
// settings file for them. Attackers bind other loopback addresses, so the relay tells them
// apart from the honest peers on 127.0.0.1.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/attack/hostile_client.h"
#include "tests/support/child_process.h"
#include "tests/support/test_folder.h"

namespace attack {

using Process = testsupport::ChildProcess;

class AttackTest : public ::testing::Test {
 protected:
  void TearDown() override {
    processes_.clear();
    relay_.reset();
  }

  // partyrelay serving `regions` on free ports; writes the cloud settings for it.
  void StartRelay(std::vector<std::string> extra = {}, const std::string& regions = "eu=0") {
    std::vector<std::string> args = {
        "--bind", "127.0.0.1",         "--regions", regions, "--status-interval",
        "0.5",    "--peer-timeout-ms", "3000"};
    args.insert(args.end(), extra.begin(), extra.end());
    relay_ = std::make_unique<Process>(PARTYRELAY_PATH, args);
    ASSERT_TRUE(relay_->Started());
    std::string line = relay_->WaitFor("[partyrelay] serving", 5);
    ASSERT_NE(line, "") << relay_->Output();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(eu=127\.0\.0\.1:(\d+))"))) << line;
    port_ = static_cast<uint16_t>(std::stoi(m[1]));
    cloud_ = (dir_ / "cloud.json").string();
    std::ofstream(cloud_) << R"({"regions": {"eu": "127.0.0.1:)" << port_ << R"("}})";
  }

  Process& Start(const std::string& path, std::vector<std::string> args) {
    processes_.push_back(std::make_unique<Process>(path, args));
    EXPECT_TRUE(processes_.back()->Started());
    return *processes_.back();
  }
  // A test peer (tests/e2e/peer) that hosts or joins `session`.
  Process& Peer(const std::string& role, const std::string& session, double seconds = 30,
                bool hidden = false) {
    std::vector<std::string> args = {
        "--role", role,           "--cloud", cloud_,      "--session",
        session,  "--timeout-ms", "3000",    "--seconds", std::to_string(seconds)};
    if (hidden) args.insert(args.end(), {"--private", "1"});
    return Start(E2E_PEER_PATH, args);
  }
  // A headless partygame with its own data folder.
  Process& Game(const std::string& name, std::vector<std::string> session) {
    auto data = dir_ / name;
    std::filesystem::create_directories(data);
    std::vector<std::string> args = {"--headless",  "--cloud",   cloud_, "--data-dir",
                                     data.string(), "--seconds", "60"};
    args.insert(args.end(), session.begin(), session.end());
    return Start(PARTYGAME_PATH, args);
  }
  // Lines of a process that contain `fragment`.
  static size_t Lines(Process& p, const std::string& fragment) {
    size_t n = 0;
    std::string out = p.Output();
    for (size_t pos = 0; (pos = out.find(fragment, pos)) != std::string::npos;
         pos += fragment.size())
      ++n;
    return n;
  }
  static size_t LineCount(Process& p) {
    std::string out = p.Output();
    return static_cast<size_t>(std::count(out.begin(), out.end(), '\n'));
  }

  testsupport::TestFolder folder_{"attack"};
  const std::filesystem::path& dir_ = folder_.Path();
  std::string cloud_;
  uint16_t port_ = 0;
  std::unique_ptr<Process> relay_;
  std::vector<std::unique_ptr<Process>> processes_;
};

}  // namespace attack
