// Session lobbies, private rooms, custom authentication and region pings.

#include <gtest/gtest.h>

#include "tests/relay/net_fixture.h"

namespace nettest {
namespace {

// Runs several peers, each with its own app, against one shared cloud_ and checks what browsers,
// hosts and a region probe learn from it. Typically a host creates a room, a browser joins the
// region's lobby, and frames are stepped until the browser's recorded list shows a change. The
// second fixture puts a token verifier into the relay and sends room starts and a lobby join past
// it.
class LobbyTest : public NetFixture {
 public:
  LobbyTest() : NetFixture({{"eu", 20}, {"us", 80}, {"asia", 150}}) {}
};

TEST_F(LobbyTest, ListsShowVisibleRoomsOfTheRegionWithTheirProperties) {
  Peer& pub = AddPeer("pub");
  Peer& priv = AddPeer("priv");
  ASSERT_TRUE(Host(pub, "PUB15", {{"lobbyType", 1}, {"appVer", "1.4.2"}}).Ok);
  ASSERT_TRUE(Host(priv, "PRV15", {{"lobbyType", 0}}, /*visible=*/false).Ok);

  Peer& browser = AddPeer("browser");
  ASSERT_TRUE(Browse(browser, "eu").Ok);
  EXPECT_TRUE(browser.runner->IsInSessionLobby());
  EXPECT_FALSE(browser.runner->IsRunning());
  ASSERT_EQ(Names(browser.rec.sessions), std::vector<std::string>{"PUB15"});
  const net::SessionInfo& s = browser.rec.sessions[0];
  EXPECT_TRUE(s.IsValid);
  EXPECT_TRUE(s.IsOpen);
  EXPECT_EQ(s.PlayerCount, 1);
  EXPECT_EQ(s.MaxPlayers, 8);
  // A property's kind has to survive the trip as well as its value: 1 comes back as an integer and
  // 1.4.2 as a string.
  EXPECT_TRUE(s.Properties.at("lobbyType").IsInt());
  EXPECT_EQ(s.Properties.at("lobbyType").Int(), 1);
  EXPECT_TRUE(s.Properties.at("appVer").IsString());
  EXPECT_EQ(s.Properties.at("appVer").String(), "1.4.2");

  // A browse that names the private room sees it too; another region sees neither.
  Peer& byCode = AddPeer("bycode");
  ASSERT_TRUE(Browse(byCode, "eu", "PRV15").Ok);
  EXPECT_EQ(Names(byCode.rec.sessions), (std::vector<std::string>{"PRV15", "PUB15"}));
  Peer& elsewhere = AddPeer("elsewhere");
  ASSERT_TRUE(Browse(elsewhere, "us", "PRV15").Ok);
  // Counting deliveries tells an empty list from no list at all.
  EXPECT_EQ(elsewhere.rec.sessionLists, 1);
  EXPECT_TRUE(elsewhere.rec.sessions.empty());  // an empty list still arrives
}

TEST_F(LobbyTest, TheHostsChangesReachTheLobby) {
  Peer& host = AddPeer("host");
  ASSERT_TRUE(Host(host, "CHG15", {{"mmSlots", 3}}).Ok);
  Peer& browser = AddPeer("browser");
  ASSERT_TRUE(Browse(browser, "eu").Ok);
  ASSERT_EQ(browser.rec.sessions.size(), 1u);

  auto& info = host.runner->SessionInfo();
  EXPECT_TRUE(info.UpdateCustomProperties({{"mmSlots", 0}, {"gameStarted", 1}}));
  info.SetIsOpen(false);
  ASSERT_TRUE(
      StepUntil([&] { return !browser.rec.sessions.empty() && !browser.rec.sessions[0].IsOpen; }));
  // Zero is a value, not a removal: mmSlots goes from 3 to 0 and must keep its key.
  EXPECT_EQ(browser.rec.sessions[0].Properties.count("mmSlots"), 1u);
  EXPECT_EQ(browser.rec.sessions[0].Properties.at("mmSlots").Int(), 0);
  EXPECT_EQ(browser.rec.sessions[0].Properties.at("gameStarted").Int(), 1);
  EXPECT_EQ(info.Properties().at("gameStarted").Int(), 1);

  Peer& guest = AddPeer("guest");
  info.SetIsOpen(true);
  // Lets the reopening take effect before the guest tries to join, as the room was closed above.
  Frames(2);
  ASSERT_TRUE(Join(guest, "CHG15").Ok);
  ASSERT_TRUE(StepUntil([&] { return browser.rec.sessions[0].PlayerCount == 2; }));

  info.SetIsVisible(false);
  ASSERT_TRUE(StepUntil([&] { return browser.rec.sessions.empty(); }));
  // The room is already hidden, so its end must not bring it back into the browser's list.
  host.runner->Shutdown();
  Frames(30);
  EXPECT_TRUE(browser.rec.sessions.empty());
  // A client cannot change the session; nor can the host send what the protocol cannot carry.
  EXPECT_FALSE(guest.runner->SessionInfo().UpdateCustomProperties({}));
  Peer& other = AddPeer("other");
  ASSERT_TRUE(Host(other, "BIG15").Ok);
  EXPECT_FALSE(
      other.runner->SessionInfo().UpdateCustomProperties({{"appVer", std::string(300, 'x')}}));
  EXPECT_TRUE(other.app->GetLog().Contains("Session properties refused"));
}

TEST_F(LobbyTest, RegionPingsComeFromTheTransportAndPickTheRegion) {
  Peer& p = AddPeer("probe");
  net::NetworkRunnerTemplate tmpl;
  net::NetworkRunner& probe = tmpl.Instantiate(*p.app, "RegionProbeRunner");
  auto task = probe.GetAvailableRegions();
  ASSERT_TRUE(Await(task));
  const auto& regions = task.Result();
  ASSERT_EQ(regions.size(), 3u);
  EXPECT_EQ(regions[0].RegionCode, "eu");
  EXPECT_EQ(regions[0].RegionPing, 20);
  EXPECT_EQ(regions[1].RegionPing, 80);
  EXPECT_EQ(regions[2].RegionCode, "asia");
  EXPECT_EQ(regions[2].RegionPing, 150);

  // A region that does not answer is left out.
  cloud_.SetRegionDown("us", true);
  cloud_.SetRegionPing("eu", 44);
  auto again = probe.GetAvailableRegions(1.0);
  ASSERT_TRUE(Await(again));
  // With us down, asia moves from index 2 to index 1, and eu reports its new ping of 44.
  ASSERT_EQ(again.Result().size(), 2u);
  EXPECT_EQ(again.Result()[0].RegionPing, 44);
  EXPECT_EQ(again.Result()[1].RegionCode, "asia");

  // With no fixed region the framework picks the lowest measured ping.
  cloud_.SetRegionPing("asia", 10);
  auto third = probe.GetAvailableRegions(1.0);
  ASSERT_TRUE(Await(third));
  net::NetworkConfig::Of(*p.app).FixedRegion = "";
  Peer& host = AddPeer("host");
  net::NetworkConfig::Of(*host.app).FixedRegion = "";
  // The host peer has its own app and config, so the probe's results are handed over before it
  // starts. They hold eu at 44 and asia at 10, hence asia below.
  net::NetworkConfig::Of(*host.app).CachedRegions = third.Result();
  ASSERT_TRUE(Host(host, "PICK1").Ok);
  EXPECT_EQ(host.runner->SessionInfo().Region(), "asia");
  probe.Shutdown();
}

// Accepts one token.
struct FakeVerifier : relay::AuthVerifier {
  relay::AuthResult Verify(std::string_view token) override {
    // Counts refused tokens as well as accepted ones; the total is checked at the end of the test.
    ++calls;
    return token == "good-token" ? relay::AuthResult::Ok : relay::AuthResult::Refused;
  }
  int calls = 0;
};

class AuthTest : public NetFixture {
 public:
  static relay::LoopbackOptions WithVerifier() {
    relay::LoopbackOptions o;
    o.relay.auth = &verifier;
    return o;
  }
  AuthTest() : NetFixture({{"eu", 20}}, WithVerifier()) {}
  // Static because WithVerifier takes its address while the base class is being constructed,
  // before any ordinary member of AuthTest exists. Its call count therefore carries over between
  // tests of this fixture.
  static inline FakeVerifier verifier;

  // Starts a room and returns the outcome, accepted or not. A null token leaves AuthValues unset,
  // so that start carries no authentication parameters at all.
  net::StartGameResult HostWith(Peer& p, const std::string& session, const char* token) {
    auto& r = MakeRunner(p, "HostRunner_" + session);
    net::StartGameArgs args;
    args.SessionName = session;
    if (token) {
      args.AuthValues.emplace();
      args.AuthValues->AddAuthParameter("authToken", token);
    }
    auto task = r.StartGame(args);
    // An ASSERT cannot be used here, since GoogleTest allows it only in functions that return
    // void.
    EXPECT_TRUE(Await(task));
    return task.Result();
  }
};

TEST_F(AuthTest, OnlyAcceptedTokensGetIn) {
  struct Case {
    const char* token;
    bool ok;
  };
  const Case cases[] = {{"good-token", true}, {"bad-token", false}, {nullptr, false}, {"", false}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token ? c.token : "(none)");
    Peer& p = AddPeer("host");
    // Each case gets a new peer and its own room name, AUTH0 to AUTH3, so a name clash cannot be
    // the cause of a failure.
    auto result = HostWith(p, "AUTH" + std::to_string(n++), c.token);
    EXPECT_EQ(result.Ok, c.ok);
    EXPECT_EQ(result.ShutdownReason,
              c.ok ? net::ShutdownReason::Ok : net::ShutdownReason::CustomAuthenticationFailed);
  }
  // A lobby join is checked the same way.
  Peer& b = AddPeer("browser");
  auto& r = MakeRunner(b, "SessionBrowser_eu");
  net::JoinLobbyArgs args;
  args.AuthValues.emplace();
  args.AuthValues->AddAuthParameter("authToken", "stale");
  auto task = r.JoinSessionLobby(net::SessionLobby::ClientServer, args);
  ASSERT_TRUE(Await(task));
  EXPECT_EQ(task.Result().ShutdownReason, net::ShutdownReason::CustomAuthenticationFailed);
  // Four room starts and one lobby join make five checks, so even the start without a token must
  // reach the verifier. Three of those starts and the lobby join are refused, which gives the four
  // below.
  EXPECT_GE(verifier.calls, 5);
  EXPECT_GE(cloud_.Relay().Stats().authRefused, 4u);
}

}  // namespace
}  // namespace nettest
