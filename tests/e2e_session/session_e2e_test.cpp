// End to end: partyrelay on 127.0.0.1 with two regions and a secret, the reference token
// service with the same secret, and three headless partygame processes that host, join by the
// printed code, matchmake into the opened room, get kicked and see the host leave.

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

#include "tests/support/child_process.h"

namespace e2esession {
namespace {

namespace fs = std::filesystem;
using testsupport::ChildProcess;

// Each test runs its own relay, token service and games out of one temporary folder. Order
// matters: StartRelay writes the cloud file and StartTokenService the session settings, and Game
// hands both paths to every process it launches, so it comes after them. The secret file ties the
// two services together, since both are started with the same path.
class SessionEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* path : {PARTYRELAY_PATH, PARTYGAME_PATH, TOKEN_SERVICE_PATH})
      if (!fs::exists(path)) GTEST_SKIP() << "missing " << path;
    // Writing to a child that has already exited raises SIGPIPE, which by default would end the
    // whole test program; ignored, the write just fails.
    std::signal(SIGPIPE, SIG_IGN);
    // The process id and the test's name keep concurrent runs and neighbouring tests out of each
    // other's folders.
    dir_ = fs::temp_directory_path() /
           ("party_e2e_session_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    secret_ = (dir_ / "secret").string();
    // The temporary stream closes at the end of the statement, so the secret is on disk before a
    // service is told to read it.
    std::ofstream(secret_) << "e2e-session-secret\n";
  }
  void TearDown() override {
    // Clients go before the services they talk to, and the folder last, once its users are gone.
    // This also runs after a skip, when the pointers are still empty.
    games_.clear();
    tokens_.reset();
    relay_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Asks for port 0 in both regions and learns the real ports from the relay's serving line. With
  // 40001 and 40002 printed, the cloud file's eu entry ends in :40001 and its us entry in :40002.
  void StartRelay() {
    relay_ = std::make_unique<ChildProcess>(
        PARTYRELAY_PATH, std::vector<std::string>{
                             "--bind", "127.0.0.1", "--regions", "eu=0,us=0", "--auth-secret-file",
                             secret_, "--peer-timeout-ms", "3000", "--status-interval", "1"});
    ASSERT_TRUE(relay_->Started());
    // Kept in a named variable because the match results below point into it.
    std::string line = relay_->WaitFor("[partyrelay] serving", 10);
    ASSERT_NE(line, "") << relay_->Output();
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(line, m, std::regex(R"(eu=127\.0\.0\.1:(\d+), us=127\.0\.0\.1:(\d+))")))
        << line;
    cloud_ = (dir_ / "cloud.json").string();
    std::ofstream(cloud_) << R"({"regions": {"eu": "127.0.0.1:)" << m[1]
                          << R"(", "us": "127.0.0.1:)" << m[2] << R"("}})";
  }

  // Takes the whole endpoint URL, port included, from the serving line; the inner parentheses of
  // the pattern are the capture, the outer ones belong to the raw string.
  void StartTokenService() {
    tokens_ = std::make_unique<ChildProcess>(
        TOKEN_SERVICE_PATH,
        std::vector<std::string>{"--bind", "127.0.0.1", "--port", "0", "--secret-file", secret_});
    ASSERT_TRUE(tokens_->Started());
    std::string line = tokens_->WaitFor("[token_service] serving ", 10);
    ASSERT_NE(line, "") << tokens_->Output();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex(R"((http://127\.0\.0\.1:\d+/token))")))
        << line;
    settings_ = (dir_ / "session.json").string();
    std::ofstream(settings_) << R"({"useCustomNimbraAuthentication": true, )"
                             << R"("nimbraAuthTokenEndpoint": ")" << m[1] << R"(", )"
                             << R"("nimbraAuthRequestTimeoutSeconds": 3})";
  }

  // The caller's switches follow the common ones. The name picks the data folder, so two games of
  // one test need different names to keep their data apart. A failed start is only an EXPECT, as
  // ASSERT cannot be used in a function that returns a value.
  ChildProcess& Game(const std::string& name, std::vector<std::string> session) {
    fs::path data = dir_ / name;
    fs::create_directories(data);
    // Verbose: the test reads the login's log lines, and that no token is among them.
    std::vector<std::string> args = {"--headless",         "--verbose", "--cloud",    cloud_,
                                     "--session-settings", settings_,   "--data-dir", data.string(),
                                     "--seconds",          "60"};
    args.insert(args.end(), session.begin(), session.end());
    games_.push_back(std::make_unique<ChildProcess>(PARTYGAME_PATH, args));
    EXPECT_TRUE(games_.back()->Started());
    return *games_.back();
  }

  fs::path dir_;
  // Paths of the files, not their contents.
  std::string secret_, cloud_, settings_;
  std::unique_ptr<ChildProcess> relay_, tokens_;
  // Held by pointer so that references returned by Game stay valid when the vector grows.
  std::vector<std::unique_ptr<ChildProcess>> games_;
};

TEST_F(SessionEndToEnd, HostJoinByCodeMatchmakeKickAndTheHostLeaving) {
  StartRelay();
  StartTokenService();

  ChildProcess& host = Game("host", {"--host"});
  std::string room = host.WaitFor("session: room ", 30);
  ASSERT_NE(room, "") << host.Output();
  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(room, m, std::regex(R"(session: room ([A-Z1-9]{5}) in (\w+) as host)")))
      << room;
  std::string code = m[1];
  ASSERT_NE(host.WaitFor("session: connected as host"), "") << host.Output();
  ASSERT_NE(host.WaitFor("session: phase Lobby"), "") << host.Output();
  EXPECT_TRUE(host.Saw("[NimbraAuth] Token received. Nimbra custom auth enabled."));

  // Join by the printed code, typed in lower case.
  std::string lower = code;
  // The cast matters because tolower is undefined for negative char values. Digits pass unchanged:
  // AB3CD is typed as ab3cd, yet the room line is expected with AB3CD.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ChildProcess& friendGame = Game("friend", {"--join", lower});
  ASSERT_NE(friendGame.WaitFor("session: connected as client", 30), "") << friendGame.Output();
  EXPECT_NE(friendGame.WaitFor("session: room " + code + " in " + std::string(m[2]) + " as client"),
            "")
      << friendGame.Output();
  ASSERT_NE(friendGame.WaitFor("session: phase Lobby"), "") << friendGame.Output();
  ASSERT_NE(host.WaitFor("session: players 2"), "") << host.Output();

  // The host opens the room to matchmaking; a third player matchmakes into it.
  host.Send("public");
  // The stranger starts only after this line, or it could look for a room before this one is open
  // to matchmaking.
  ASSERT_NE(host.WaitFor("session: room kind Matchmaking"), "") << host.Output();
  ChildProcess& stranger = Game("stranger", {"--matchmake"});
  ASSERT_NE(stranger.WaitFor("session: matchmaking done", 40), "") << stranger.Output();
  ASSERT_NE(stranger.WaitFor("session: connected as client"), "") << stranger.Output();
  EXPECT_NE(stranger.WaitFor("session: room " + code + " in "), "") << stranger.Output();
  ASSERT_NE(host.WaitFor("session: players 3"), "") << host.Output();
  // Settled in the lobby: an operation in progress reports its own end, not the room's.
  ASSERT_NE(stranger.WaitFor("session: phase Lobby"), "") << stranger.Output();

  // A kick ends the friend's session with connection refused.
  host.Send("kick 2");
  ASSERT_NE(friendGame.WaitFor("session: failed 19 (ConnectionRefused)"), "")
      << friendGame.Output();
  // The same count was printed when the friend joined, so the check is on the latest players line.
  ASSERT_TRUE(host.WaitForLast("session: players ", "session: players 2")) << host.Output();
  EXPECT_NE(friendGame.WaitFor("session: no room"), "");

  // The host leaves: its own report is ok, the stranger is told the room closed.
  host.Send("leave");
  ASSERT_NE(host.WaitFor("session: failed 0 (Ok)"), "") << host.Output();
  ASSERT_NE(stranger.WaitFor("session: failed 5 (RoomClosed)"), "") << stranger.Output();

  // No token reached any log.
  for (auto* p : {&host, &friendGame, &stranger}) EXPECT_FALSE(p->Saw("eyJ")) << p->Output();
  for (auto& g : games_) {
    g->Send("quit");
    EXPECT_TRUE(g->Wait(10));
  }
}

// Both games get the same settings, but one has its login switched off. The other logs in and asks
// for a code that no host here opened, so its different failure shows that it got past
// authentication.
TEST_F(SessionEndToEnd, TheRelayRefusesAStartWithoutAToken) {
  StartRelay();
  StartTokenService();
  ChildProcess& host = Game("nologin", {"--host", "--login", "off"});
  ChildProcess& lost = Game("lost", {"--join", "ZZZZ5"});
  ASSERT_NE(host.WaitFor("session: failed 12 (CustomAuthenticationFailed)", 30), "")
      << host.Output();
  ASSERT_NE(lost.WaitFor("session: failed 6 (RoomNotFound)", 30), "") << lost.Output();
}

// Needs neither service: the process must stop by itself while reading its settings. One unknown
// region is enough, even beside a valid one.
TEST_F(SessionEndToEnd, ACloudNamingARegionOutsideTheTableIsRefused) {
  cloud_ = (dir_ / "cloud.json").string();
  std::ofstream(cloud_) << R"({"regions": {"eu": "127.0.0.1:27015", "mars": "127.0.0.1:27016"}})";
  ChildProcess game(PARTYGAME_PATH, {"--headless", "--cloud", cloud_, "--host", "--data-dir",
                                     (dir_ / "game").string()});
  ASSERT_TRUE(game.Started());
  ASSERT_TRUE(game.Wait(10)) << game.Output();
  EXPECT_EQ(game.ExitCode(), 2);
  // The expected text breaks off inside the list of known regions, so regions later in the list
  // can change without touching this test.
  EXPECT_TRUE(game.Saw("partygame: cloud settings " + cloud_ +
                       ": region \"mars\" is not a region room codes can name (known regions: "
                       "asia, au, "))
      << game.Output();
  // No session line at all means the refusal came before any hosting was reported.
  EXPECT_FALSE(game.Saw("session: "));
}

}  // namespace
}  // namespace e2esession
