// The token login inside the flows: a relay that checks tokens signed with its secret, and the
// reference token service on 127.0.0.1.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/session/match_maker_settings.h"
#include "relay/auth_token.h"
#include "tests/session/session_fixture.h"
#include "tools/token_service/token_service.h"

namespace sessiontest {
namespace {

constexpr const char* kSecret = "the-relay-secret";

relay::LoopbackOptions CheckingRelay(relay::AuthVerifier* verifier) {
  relay::LoopbackOptions o;
  o.relay.auth = verifier;
  return o;
}

// The relay's check of tokens signed with its secret; a test can also have it refuse one Hello
// whatever its token. Built before the cloud, which keeps a pointer to it.
struct CheckingVerifier {
  struct Verifier : relay::AuthVerifier {
    relay::TokenAuthVerifier tokens{kSecret};
    int hellosBeforeRefusal = -1;  // -1: refuse none
    int hellos = 0;
    relay::AuthResult Verify(std::string_view authToken) override {
      ++hellos;
      if (hellosBeforeRefusal == 0) {
        hellosBeforeRefusal = -1;
        return relay::AuthResult::Refused;
      }
      if (hellosBeforeRefusal > 0) --hellosBeforeRefusal;
      return tokens.Verify(authToken);
    }
  } verifier_;
};

class TokenFlowTest : public CheckingVerifier, public SessionFixture {
 public:
  explicit TokenFlowTest(std::vector<relay::LoopbackRegion> regions = {{"eu", 20}, {"us", 80}})
      : SessionFixture(std::move(regions), CheckingRelay(&verifier_)) {}

  void SetUp() override {
    tokensvc::Options o;
    o.secret = kSecret;
    service_ = std::make_unique<tokensvc::TokenService>(o);
    ASSERT_TRUE(service_->Start()) << service_->Error();
  }
  // The peers close their HTTP connections before the service stops.
  void TearDown() override {
    peers_.clear();
    service_.reset();
  }

  SessionPeer& LoggedInPeer(const std::string& name) {
    SessionPeer& p = AddPeer(name);
    game::MatchMakerSettings s;
    s.useCustomNimbraAuthentication = true;
    s.nimbraAuthTokenEndpoint = service_->Url();
    s.nimbraAuthRequestTimeoutSeconds = 5;
    p.MM().ApplySettings(s);
    return p;
  }
  void Refuse(const std::string& code) {
    tokensvc::Options o = service_->GetOptions();
    o.refuseCode = code;
    service_->SetOptions(o);
  }
  // Token requests are real HTTP: give the service's thread a moment each frame.
  bool SettleReal(SessionPeer& p, double maxSeconds = 30) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; i < maxSeconds * 60 && std::chrono::steady_clock::now() < until; ++i) {
      if (!p.MM().IsBusy()) return true;
      Frame();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return !p.MM().IsBusy();
  }

  std::unique_ptr<tokensvc::TokenService> service_;
};

TEST_F(TokenFlowTest, AFreshTokenForEveryStartAndBrowse) {
  SessionPeer& host = LoggedInPeer("host");
  SessionPeer& guest = LoggedInPeer("guest");
  host.MM().TryHostSession();
  ASSERT_TRUE(SettleReal(host)) << host.Log();
  EXPECT_EQ(host.events, (std::vector<std::string>{"try host", "connected host"}));
  EXPECT_EQ(service_->TokensIssued(), 2);  // the flow's login and the host start's
  guest.MM().TryJoinSession(host.RoomCode());
  ASSERT_TRUE(SettleReal(guest)) << guest.Log();
  EXPECT_EQ(guest.events, (std::vector<std::string>{"try join", "connected"}));
  EXPECT_EQ(service_->TokensIssued(), 4);  // the browse's and the client start's
  EXPECT_EQ(cloud_.Relay().Stats().authRefused, 0u);
  for (SessionPeer* p : {&host, &guest}) {
    EXPECT_TRUE(p->Logged("[NimbraAuth] Token received. Nimbra custom auth enabled."));
    EXPECT_FALSE(p->Logged("eyJ"));  // no token text (base64 of '{"') in the log
  }
}

TEST_F(TokenFlowTest, ARefusedLoginIsReportedAsTheLoginFailure) {
  Refuse("COUNTRY_BLOCKED");
  struct Case {
    const char* name;
    std::function<void(game::MatchMaker&)> start;
    const char* tryEvent;
  };
  const Case cases[] = {
      {"host", [](game::MatchMaker& m) { m.TryHostSession(); }, "try host"},
      {"join", [](game::MatchMaker& m) { m.TryJoinSession("ABCD5"); }, "try join"},
      {"re-join", [](game::MatchMaker& m) { m.TryJoinLastSession("ABCD5"); }, "try join"},
      {"matchmaking", [](game::MatchMaker& m) { m.TryFindMatchmakingSession(); },
       "try matchmaking"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionPeer& p = LoggedInPeer(c.name);
    c.start(p.MM());
    ASSERT_TRUE(SettleReal(p)) << p.Log();
    EXPECT_EQ(p.events,
              (std::vector<std::string>{c.tryEvent, "auth failed CountryBlocked COUNTRY_BLOCKED"}));
    Frames(1);
    EXPECT_EQ(p.Runner(), nullptr);
    EXPECT_EQ(p.Objects("HostRunner_") + p.Objects("ClientRunner_") + p.Objects("SessionBrowser_") +
                  p.Objects("RegionProbeRunner"),
              0u);
  }
}

TEST_F(TokenFlowTest, AHostStartWhoseLoginFailsLeavesNoRunner) {
  SessionPeer& host = LoggedInPeer("host");
  host.MM().TryHostSession();
  // The flow's own login went through; the host start's login is refused.
  ASSERT_TRUE(StepUntil([&] { return host.Logged("[Matchmaking] Region ping attempt 1/3"); }));
  Refuse("CLIENT_VERSION_UNSUPPORTED");
  ASSERT_TRUE(SettleReal(host)) << host.Log();
  EXPECT_EQ(host.events.back(), "auth failed ClientVersionUnsupported CLIENT_VERSION_UNSUPPORTED");
  EXPECT_EQ(host.CountPrefix("failed"), 0u);
  Frames(1);
  EXPECT_EQ(host.Objects("HostRunner_"), 0u);
}

TEST_F(TokenFlowTest, TheCloudRefusingTheTokenIsAConnectionFailure) {
  // The login is off, so the start carries no token and the checking relay refuses it.
  SessionPeer& host = AddPeer("host");
  host.MM().TryHostSession();
  ASSERT_TRUE(Settle(host));
  EXPECT_EQ(host.events, (std::vector<std::string>{"try host", "failed 12"}));
  EXPECT_EQ(service_->Requests(), 0);  // no request was made
  // A browse that the cloud refuses ends the join the same way.
  SessionPeer& guest = AddPeer("guest");
  guest.MM().TryJoinSession("ABCD5");
  ASSERT_TRUE(Settle(guest));
  EXPECT_EQ(guest.events, (std::vector<std::string>{"try join", "failed 12"}));
}

// Two regions under the matchmaking ping limit.
class MatchmakingTokenTest : public TokenFlowTest {
 public:
  MatchmakingTokenTest() : TokenFlowTest({{"eu", 20}, {"us", 40}}) {}
  // Steps until the peer waits as host or its operation ended.
  bool Matchmake(SessionPeer& p) {
    p.MM().TryFindMatchmakingSession();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      if (!p.MM().IsBusy() || p.Has("mm result 0")) return true;
      Frame();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  }
};

TEST_F(MatchmakingTokenTest, ATokenForTheStartEveryBrowseAndEveryRunnerStart) {
  SessionPeer& host = LoggedInPeer("host");
  ASSERT_TRUE(Matchmake(host)) << host.Log();
  ASSERT_TRUE(host.Has("mm result 0")) << host.Log();
  // The run's own login, the browses of eu and us, the host start.
  EXPECT_EQ(service_->TokensIssued(), 4);
  SessionPeer& guest = LoggedInPeer("guest");
  ASSERT_TRUE(Matchmake(guest)) << guest.Log();
  EXPECT_EQ(guest.events,
            (std::vector<std::string>{"try matchmaking", "mm result 1", "connected"}));
  // The run's own login, the browse of eu (which lists the room), the join.
  EXPECT_EQ(service_->TokensIssued(), 7);
  EXPECT_EQ(service_->Requests(), 7);
}

TEST_F(MatchmakingTokenTest, TheCloudRefusingATokenEndsMatchmaking) {
  // At the first browse: no other region is tried and nothing is hosted.
  SessionPeer& first = LoggedInPeer("first");
  verifier_.hellosBeforeRefusal = 0;
  ASSERT_TRUE(Matchmake(first)) << first.Log();
  EXPECT_EQ(first.events, (std::vector<std::string>{"try matchmaking", "failed 12"}));
  EXPECT_EQ(service_->TokensIssued(), 2);
  EXPECT_FALSE(first.Logged("[Matchmaking] No room found"));

  // At a join: the browse is let through, the join attempt is refused.
  SessionPeer& host = LoggedInPeer("host");
  ASSERT_TRUE(Matchmake(host)) << host.Log();
  ASSERT_TRUE(host.Has("mm result 0"));
  SessionPeer& guest = LoggedInPeer("guest");
  verifier_.hellosBeforeRefusal = 1;
  ASSERT_TRUE(Matchmake(guest)) << guest.Log();
  EXPECT_EQ(guest.events, (std::vector<std::string>{"try matchmaking", "failed 12"}));
  EXPECT_TRUE(guest.Logged("[Matchmaking] Region eu has 1 compatible candidate(s)."));
  EXPECT_FALSE(guest.Logged("[Matchmaking] Region us has"));
  EXPECT_FALSE(guest.Logged("[Matchmaking] No room found"));
  for (SessionPeer* p : {&first, &guest}) {
    Frames(1);
    EXPECT_EQ(p->Runner(), nullptr);
    EXPECT_EQ(
        p->Objects("ClientRunner_") + p->Objects("HostRunner_") + p->Objects("SessionBrowser_"),
        0u);
  }
  EXPECT_TRUE(host.MM().IsWaitingForMatchmakingPlayer());
}

TEST_F(MatchmakingTokenTest, ACancelDuringABrowsesLoginEndsBeforeTheBrowse) {
  SessionPeer& p = LoggedInPeer("player");
  p.transport->drop = true;  // a browse would wait for its whole time-out
  p.MM().TryFindMatchmakingSession();
  // The second request is the first browse's.
  ASSERT_TRUE(StepUntil([&] { return p.LogCount("[NimbraAuth] Requesting token") == 2; }));
  p.MM().CancelMatchmakingWait();
  bool browsed = false;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (p.MM().IsBusy() && std::chrono::steady_clock::now() < until) {
    Frame();
    browsed = browsed || p.Objects("SessionBrowser_") > 0;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_EQ(p.events, (std::vector<std::string>{"try matchmaking", "failed 0"}));
  EXPECT_FALSE(browsed);
  EXPECT_FALSE(p.Logged("[Matchmaking] Region eu has"));
}

TEST(MatchMakerSettingsTest, FileValuesOverTheDefaults) {
  auto r = game::ParseMatchMakerSettings(
      R"({"useCustomNimbraAuthentication": true, "nimbraAuthTokenEndpoint": "https://a/t",
          "nimbraAuthRequestTimeoutSeconds": 2.5, "testSessionName": "SOLO",
          "maxAllowedMatchmakingPing": 90, "unknown": [1]})",
      "s.json");
  ASSERT_TRUE(r.Ok()) << r.error;
  EXPECT_TRUE(r.settings->useCustomNimbraAuthentication);
  EXPECT_EQ(r.settings->nimbraAuthTokenEndpoint, "https://a/t");
  EXPECT_FLOAT_EQ(r.settings->nimbraAuthRequestTimeoutSeconds, 2.5f);
  EXPECT_EQ(r.settings->testSessionName, "SOLO");
  EXPECT_EQ(r.settings->maxAllowedMatchmakingPing, 90);
  EXPECT_EQ(r.settings->editorAndroidVersionCode, 4);

  game::MatchMakerSettings defaults;
  EXPECT_FALSE(defaults.useCustomNimbraAuthentication);  // the login is off by default
  EXPECT_EQ(defaults.maxAllowedMatchmakingPing, 70);
  EXPECT_FLOAT_EQ(defaults.nimbraAuthRequestTimeoutSeconds, 10.0f);

  struct Bad {
    const char* json;
    const char* error;
  };
  const Bad bad[] = {
      {"{", "s.json: not valid JSON"},
      {"[]", "s.json: the settings must be a JSON object"},
      {R"({"useCustomNimbraAuthentication": 1})",
       "s.json: \"useCustomNimbraAuthentication\" must be true or false"},
      {R"({"nimbraAuthTokenEndpoint": 5})", "s.json: \"nimbraAuthTokenEndpoint\" must be a text"},
      {R"({"nimbraAuthRequestTimeoutSeconds": 0})",
       "s.json: \"nimbraAuthRequestTimeoutSeconds\" must be a number of seconds above 0, at most "
       "300"},
      {R"({"nimbraAuthRequestTimeoutSeconds": 1e30})",
       "s.json: \"nimbraAuthRequestTimeoutSeconds\" must be a number of seconds above 0, at most "
       "300"},
      {R"({"maxAllowedMatchmakingPing": -1})",
       "s.json: \"maxAllowedMatchmakingPing\" must be a whole number of milliseconds, 0 or more"},
      {R"({"maxAllowedMatchmakingPing": 1.5})",
       "s.json: \"maxAllowedMatchmakingPing\" must be a whole number of milliseconds, 0 or more"},
  };
  for (const auto& b : bad) {
    auto result = game::ParseMatchMakerSettings(b.json, "s.json");
    EXPECT_FALSE(result.Ok()) << b.json;
    EXPECT_EQ(result.error.rfind(b.error, 0), 0u) << result.error;
  }
  EXPECT_FALSE(game::LoadMatchMakerSettings("/nonexistent/settings.json").Ok());
}

}  // namespace
}  // namespace sessiontest
