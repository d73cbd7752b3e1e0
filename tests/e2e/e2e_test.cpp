// End to end: a real partyrelay on 127.0.0.1 with two regions on free ports, and peer programs
// in separate processes that host, join, exchange RPCs and state, and get kicked.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

#include "relay/auth_token.h"
#include "tests/support/child_process.h"
#include "tests/support/test_folder.h"

namespace e2e {
namespace {

using Process = testsupport::ChildProcess;

// Runs a real relay and separate peer processes, and judges them by the lines they print and their
// exit codes. StartRelay has to come first: it reads the chosen ports from the relay's output and
// writes the settings file whose path Peer hands to each peer program. The peers then play their
// own script, while the test waits for lines, sends signals to the relay and checks how each side
// ends. The fixture owns the processes, so references returned by Peer last until TearDown.
class EndToEnd : public ::testing::Test {
 protected:
  // Peers are released first and the relay second. Both go before folder_, whose directory holds
  // the files they were given.
  void TearDown() override {
    peers_.clear();
    relay_.reset();
  }

  // Starts partyrelay on free ports and writes the cloud settings file for it.
  void StartRelay(std::vector<std::string> extra = {}) {
    // The ports are given as 0 and the real ones are read back from the serving line below. The
    // short status interval gets a status line out soon enough for the first test to wait for one.
    std::vector<std::string> args = {
        "--bind", "127.0.0.1",         "--regions", "eu=0,us=0", "--status-interval",
        "0.2",    "--peer-timeout-ms", "2000"};
    args.insert(args.end(), extra.begin(), extra.end());
    relay_ = std::make_unique<Process>(PARTYRELAY_PATH, args);
    ASSERT_TRUE(relay_->Started());
    std::string line = relay_->WaitFor("[partyrelay] serving", 5);
    ASSERT_NE(line, "") << relay_->Output();
    std::smatch m;
    // The matches in m point into line, so line has to be a named string that outlives them.
    ASSERT_TRUE(
        std::regex_search(line, m, std::regex(R"(eu=127\.0\.0\.1:(\d+), us=127\.0\.0\.1:(\d+))")))
        << line;
    cloud_ = (dir_ / "cloud.json").string();
    // With ports 5001 and 5002 the pieces join to one JSON object that maps eu to 5001 and us to
    // 5002. The temporary stream closes at the end of the statement, so the file is complete
    // before a peer opens it.
    std::ofstream(cloud_) << R"({"regions": {"eu": "127.0.0.1:)" << m[1]
                          << R"(", "us": "127.0.0.1:)" << m[2] << R"("}})";
  }

  // The vector holds pointers, so a reference returned here stays valid when later peers make the
  // vector grow.
  Process& Peer(const std::string& role, const std::string& session,
                std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--role", role,           "--cloud", cloud_,      "--session",
                                     session,  "--timeout-ms", "1500",    "--seconds", "20"};
    args.insert(args.end(), extra.begin(), extra.end());
    peers_.push_back(std::make_unique<Process>(E2E_PEER_PATH, args));
    EXPECT_TRUE(peers_.back()->Started());
    return *peers_.back();
  }

  // Has to be declared before dir_, which binds to its path while the fixture is being
  // constructed.
  testsupport::TestFolder folder_{"e2e"};
  const std::filesystem::path& dir_ = folder_.Path();
  std::string cloud_;
  std::unique_ptr<Process> relay_;
  std::vector<std::unique_ptr<Process>> peers_;
};

// Follows one session through its whole life. Each wait depends on the step before it: the host
// must be up before a join can succeed, and the kick request only comes after the client has seen
// both the announcement and the state.
TEST_F(EndToEnd, HostJoinRpcsStateAndKick) {
  StartRelay();
  Process& host = Peer("host", "E2EROOM");
  ASSERT_NE(host.WaitFor("start ok"), "") << host.Output();

  // The room lives in eu only.
  Process& lost = Peer("join", "E2EROOM", {"--region", "us"});
  ASSERT_NE(lost.WaitFor("start failed"), "") << lost.Output();
  // The peer prints the shutdown reason as its enum number, so these checks depend on the numeric
  // values staying put.
  EXPECT_TRUE(lost.Saw("start failed 6")) << lost.Output();  // room not found

  Process& client = Peer("join", "E2EROOM");
  ASSERT_NE(client.WaitFor("start ok"), "") << client.Output() << host.Output();
  EXPECT_NE(host.WaitFor("joined 2"), "") << host.Output();
  EXPECT_NE(client.WaitFor("spawned"), "") << client.Output();
  EXPECT_NE(host.WaitFor("ping hello from 2"), "") << host.Output();
  EXPECT_NE(client.WaitFor("announce welcome 2"), "") << client.Output();
  EXPECT_NE(client.WaitFor("state 42"), "") << client.Output();
  EXPECT_NE(host.WaitFor("ping kick me from 2"), "") << host.Output();
  // The kick reaches the client as the transport reason "requested".
  EXPECT_NE(client.WaitFor("disconnected Requested"), "") << client.Output();
  EXPECT_NE(client.WaitFor("shutdown 19"), "") << client.Output();
  EXPECT_NE(host.WaitFor("left 2"), "") << host.Output();
  // The peer leaves its loop once OnShutdown has run, so it exits by itself with status 0, without
  // a signal.
  ASSERT_TRUE(client.Wait(5));
  EXPECT_EQ(client.ExitCode(), 0);

  // Status lines, then a clean stop.
  EXPECT_NE(relay_->WaitFor("[partyrelay] sessions 1, peers 1, packets/s in "), "")
      << relay_->Output();
  // SIGTERM can be handled, so the relay gets to log it, stop in order and return 0.
  relay_->Kill(SIGTERM);
  ASSERT_TRUE(relay_->Wait(5));
  EXPECT_EQ(relay_->ExitCode(), 0);
  EXPECT_TRUE(relay_->Saw("[partyrelay] SIGTERM")) << relay_->Output();
  EXPECT_TRUE(relay_->Saw("[partyrelay] stopped"));
  // The host is told the cloud went away (cloud connection lost), not that a host left.
  EXPECT_NE(host.WaitFor("shutdown 14"), "") << host.Output();
}

// SIGKILL cannot be caught, so no goodbye is sent and both peers have to notice the silence
// themselves. Peer passes a 1500 ms time-out, which e2e_peer turns into a link time-out between
// 750 and 1500 ms; the 8 second waits leave ample room for that.
TEST_F(EndToEnd, ARelayKilledMidSessionGivesTheClientsATransportReason) {
  StartRelay();
  Process& host = Peer("host", "KILLED");
  ASSERT_NE(host.WaitFor("start ok"), "") << host.Output();
  Process& client = Peer("join", "KILLED");
  ASSERT_NE(client.WaitFor("state 42"), "") << client.Output();
  // Before the kick, the relay dies without a word.
  relay_->Kill(SIGKILL);
  ASSERT_TRUE(relay_->Wait(5));
  EXPECT_NE(client.WaitFor("disconnected Timeout", 8), "") << client.Output();
  EXPECT_NE(client.WaitFor("shutdown 18"), "") << client.Output();  // connection timeout
  EXPECT_NE(host.WaitFor("shutdown 18", 8), "") << host.Output();
  EXPECT_TRUE(client.Wait(5));
  EXPECT_TRUE(host.Wait(5));
}

TEST_F(EndToEnd, ARelayWithASecretChecksTokens) {
  std::string secretFile = (dir_ / "secret").string();
  // The file ends in a line break but the tokens are signed without one, so the valid tokens pass
  // only if the relay leaves it out of the secret.
  std::ofstream(secretFile) << "e2e-secret\n";
  StartRelay({"--auth-secret-file", secretFile});
  EXPECT_TRUE(relay_->Saw("auth: tokens, secret from file")) << relay_->Output();
  int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  std::string hostToken = relay::SignToken("e2e-secret", "h", now + 300);
  // Same name and expiry as the client's token below, so the signing secret is the only difference
  // between refusal and entry.
  std::string forgedToken = relay::SignToken("guess", "c", now + 300);
  std::string clientToken = relay::SignToken("e2e-secret", "c", now + 300);
  Process& host = Peer("host", "AUTHROOM", {"--auth", hostToken});
  ASSERT_NE(host.WaitFor("start ok"), "") << host.Output();
  Process& forged = Peer("join", "AUTHROOM", {"--auth", forgedToken});
  EXPECT_NE(forged.WaitFor("start failed 12"), "") << forged.Output();  // custom auth failed
  Process& anonymous = Peer("join", "AUTHROOM");
  EXPECT_NE(anonymous.WaitFor("start failed 12"), "") << anonymous.Output();
  Process& client = Peer("join", "AUTHROOM", {"--auth", clientToken});
  EXPECT_NE(client.WaitFor("start ok"), "") << client.Output();
  // The relay's output never carries a token or the secret.
  relay_->Kill(SIGINT);
  ASSERT_TRUE(relay_->Wait(5));
  EXPECT_TRUE(relay_->Saw("[partyrelay] SIGINT"));
  // Taken after the relay has exited, so lines printed during its shutdown are searched too.
  std::string out = relay_->Output();
  EXPECT_TRUE(relay_->Saw("custom authentication refused: bad signature")) << out;
  for (const std::string& secretText :
       {std::string("e2e-secret"), hostToken, forgedToken, clientToken})
    EXPECT_EQ(out.find(secretText), std::string::npos) << out;
}

TEST_F(EndToEnd, TheRelayRefusesBadStartsWithAClearText) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string text;
  };
  StartRelay();  // holds two ports, so a second relay cannot bind them
  // The match points into first, and m[1] is used again for the last case, so both stay alive for
  // the whole test.
  std::smatch m;
  std::string first = relay_->Output();
  ASSERT_TRUE(std::regex_search(first, m, std::regex(R"(eu=127\.0\.0\.1:(\d+))")));
  // Exit codes differ by cause: 0 for help, 2 for arguments that cannot be used, 1 when the
  // arguments are fine but the port is already taken.
  const Case cases[] = {
      {{"--help"}, 0, "Usage: partyrelay"},
      {{}, 2, "--regions is required"},
      {{"--regions", "eu=x"}, 2, "bad port for eu"},
      {{"--regions", "eu=0", "--auth-secret-file", (dir_ / "missing").string()},
       2,
       "cannot read auth secret file"},
      {{"--regions", "eu=" + m[1].str()}, 1, "region eu: cannot bind UDP 127.0.0.1:" + m[1].str()},
  };
  for (const Case& c : cases) {
    Process p(PARTYRELAY_PATH, c.args);
    ASSERT_TRUE(p.Wait(5)) << testing::PrintToString(c.args);
    EXPECT_EQ(p.ExitCode(), c.exitCode) << testing::PrintToString(c.args) << "\n" << p.Output();
    EXPECT_TRUE(p.Saw(c.text)) << testing::PrintToString(c.args) << "\n" << p.Output();
  }
}

}  // namespace
}  // namespace e2e
