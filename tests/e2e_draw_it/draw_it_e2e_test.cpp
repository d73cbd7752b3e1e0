// A whole level of the drawing game with three headless partygame processes (a host and two
// guests) through partyrelay with a secret, the token login, and the judge service checking the
// host's tokens.

#include "tests/e2e_draw_it/draw_it_e2e_fixture.h"

namespace e2edraw {
namespace {

TEST_F(DrawItEndToEnd, ALevelThroughPartyrelayWithTheJudgeCheckingTokens) {
  std::string secret = (dir_ / "secret").string();
  std::ofstream(secret) << "e2e-draw-secret\n";
  ChildProcess& relay = Service(
      PARTYRELAY_PATH, {"--bind", "127.0.0.1", "--regions", "eu=0", "--auth-secret-file", secret});
  std::string line = relay.WaitFor("[partyrelay] serving", 10);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(eu=127\.0\.0\.1:(\d+))"))) << line;
  std::string cloud = (dir_ / "cloud.json").string();
  std::ofstream(cloud) << R"({"regions": {"eu": "127.0.0.1:)" << m[1] << R"("}})";
  ChildProcess& tokens =
      Service(TOKEN_SERVICE_PATH, {"--bind", "127.0.0.1", "--port", "0", "--secret-file", secret});
  line = tokens.WaitFor("[token_service] serving ", 10);
  ASSERT_TRUE(std::regex_search(line, m, std::regex(R"((http://127\.0\.0\.1:\d+/token))"))) << line;
  std::string settings = (dir_ / "session.json").string();
  std::ofstream(settings)
      << R"({"useCustomNimbraAuthentication": true, "nimbraAuthTokenEndpoint": ")" << m[1]
      << R"(", "nimbraAuthRequestTimeoutSeconds": 3})";
  ChildProcess& judge =
      Service(JUDGE_SERVICE_PATH, {"--bind", "127.0.0.1", "--port", "0", "--secret-file", secret});
  line = judge.WaitFor("[judge_service] serving ", 10);
  ASSERT_TRUE(std::regex_search(line, m, std::regex(R"((http://127\.0\.0\.1:\d+/judge))"))) << line;
  std::string judgeUrl = m[1];

  std::vector<std::string> common = {"--cloud", cloud, "--session-settings", settings};
  std::vector<std::string> hostArgs = common;
  hostArgs.insert(hostArgs.end(), {"--host", "--judge-url", judgeUrl});
  ChildProcess& host = Game("Hosty", hostArgs);
  std::vector<std::string> guestArgs = common;
  // The judge service answers the host only with a token of the relay's secret.
  PlayALevel(host, guestArgs, judge, 2);
  EXPECT_EQ(judge.LinesStartingWith("[judge_service] POST /judge from 127.0.0.1 -> 200").size(), 5u)
      << judge.Output();
  EXPECT_TRUE(judge.LinesStartingWith("[judge_service] POST /judge from 127.0.0.1 -> 401").empty());
}

}  // namespace
}  // namespace e2edraw
