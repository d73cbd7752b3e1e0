// What a runner makes of the relay's limits: refused lookups, a cut lobby list, the size cap
// of session properties, and the host's own reasons for a relay that lets it go.

#include <gtest/gtest.h>

#include "tests/relay/net_fixture.h"

namespace nettest {
namespace {

relay::LoopbackOptions OneAddress() {
  relay::LoopbackOptions o;
  o.address = "10.0.0.1";  // every link of this cloud comes from one address
  o.relay.lookupBurst = 2;
  o.relay.addressLookupBurst = 2;
  o.relay.refusalsPerSecond = 1;  // two refusals answered at once, then links are dropped
  return o;
}

relay::LoopbackOptions ShortLists() {
  relay::LoopbackOptions o;
  o.relay.lobbyListBytes = 1024;
  return o;
}

class RunnerLimits : public NetFixture {
 public:
  RunnerLimits() : NetFixture({{"eu", 20}}, OneAddress()) {}
};

class RunnerLists : public NetFixture {
 public:
  RunnerLists() : NetFixture({{"eu", 20}}, ShortLists()) {}
};

TEST_F(RunnerLimits, RefusedLookupsFailWithTheirOwnTextAndReason) {
  // One miss counts twice; the next join, named browse and room creation are refused for the
  // rate, whether the relay answers the refusal or (past its refusal answers) drops the link.
  Peer& guesser = AddPeer("guesser");
  EXPECT_EQ(Join(guesser, "NOPE1").ShutdownReason, net::ShutdownReason::RoomNotFound);
  Peer& again = AddPeer("again");
  auto join = Join(again, "NOPE2");
  EXPECT_EQ(join.ShutdownReason, net::ShutdownReason::RateLimited);
  EXPECT_NE(join.ErrorMessage.find("too many tried"), std::string::npos) << join.ErrorMessage;
  EXPECT_TRUE(again.rec.Has("connect failed ServerRefused"));

  Peer& browser = AddPeer("browser");
  auto browse = Browse(browser, "eu", "NOPE3");
  EXPECT_FALSE(browse.Ok);
  EXPECT_EQ(browse.ShutdownReason, net::ShutdownReason::RateLimited);
  EXPECT_NE(browse.ErrorMessage.find("too many tried"), std::string::npos);

  Peer& host = AddPeer("host");
  auto hosted = Host(host, "ROOM9");
  EXPECT_EQ(hosted.ShutdownReason, net::ShutdownReason::RateLimited);
  EXPECT_NE(hosted.ErrorMessage.find("too many tried"), std::string::npos) << hosted.ErrorMessage;
  EXPECT_EQ(cloud_.Relay().Stats().lookupsRefused, 3u);
  EXPECT_EQ(cloud_.Relay().Stats().refusalsUnanswered, 1u);
  EXPECT_EQ(static_cast<int>(net::ShutdownReason::RateLimited), 22);
}

TEST_F(RunnerLists, ACutListSaysSoAndSessionPropertiesHaveASizeCap) {
  net::SessionPropertyMap props{{"pad", std::string(200, 'p')}};
  std::vector<Peer*> hosts;
  for (int i = 0; i < 8; ++i) {
    hosts.push_back(&AddPeer("host" + std::to_string(i)));
    ASSERT_TRUE(Host(*hosts.back(), "ROOM" + std::to_string(i), props).Ok);
  }
  Peer& browser = AddPeer("browser");
  ASSERT_TRUE(Browse(browser, "eu").Ok);
  EXPECT_TRUE(browser.runner->SessionListTruncated());
  EXPECT_LT(browser.rec.sessions.size(), 8u);
  EXPECT_EQ(browser.rec.sessions.front().Name, "ROOM7");  // the newest first
  EXPECT_TRUE(browser.app->GetLog().Contains("lists more rooms than one answer holds"));

  // Properties past 1024 encoded bytes are refused before anything is sent.
  net::SessionPropertyMap big;
  for (int i = 0; i < 5; ++i) big["k" + std::to_string(i)] = std::string(250, 'x');
  Peer& greedy = AddPeer("greedy");
  auto refused = Host(greedy, "GREED", big);
  EXPECT_EQ(refused.ShutdownReason, net::ShutdownReason::InvalidArguments);
  EXPECT_FALSE(hosts[0]->runner->SessionInfo().UpdateCustomProperties(big));
  EXPECT_TRUE(hosts[0]->runner->SessionInfo().UpdateCustomProperties(props));
}

class RelayLetsGo : public NetFixture {};

TEST_F(RelayLetsGo, TheHostAndItsClientsTellARelayShutdownAndAnOverflowApart) {
  struct Case {
    net::DisconnectCode code;
    int host;    // the host's shutdown reason
    int client;  // a client's
    const char* logged;
  };
  const Case cases[] = {
      {net::DisconnectCode::ServerShutdown, 14, 14, "ByRemote: the relay is shutting down"},
      {net::DisconnectCode::QueueOverflow, 18, 1,
       "SendWindowFull: the relay's queue towards this peer overflowed"},
  };
  for (const Case& c : cases) {
    Peer& host = AddPeer("host");
    Peer& client = AddPeer("client");
    ASSERT_TRUE(Host(host, "LETGO").Ok);
    ASSERT_TRUE(Join(client, "LETGO").Ok);
    std::vector<int> lost;
    net::NetworkConfig::Of(*host.app).CloudConnectionLost.Add(
        [&](net::NetworkRunner*, net::ShutdownReason reason, bool) {
          lost.push_back(static_cast<int>(reason));
        });
    cloud_.Relay().DisconnectAll(c.code);
    ASSERT_TRUE(StepUntil([&] { return !lost.empty(); }));
    EXPECT_EQ(lost, std::vector<int>{c.host});
    EXPECT_TRUE(host.rec.Has("shutdown " + std::to_string(c.host)));
    EXPECT_TRUE(host.app->GetLog().Contains(std::string("Lost the cloud connection: ") + c.logged));
    // A client hears of a relay that stops as the cloud lost, like its host; other codes keep
    // the transport's reason (the session layer maps it).
    EXPECT_TRUE(StepUntil([&] { return client.runner->IsShutdown(); }));
    EXPECT_TRUE(client.rec.Has("shutdown " + std::to_string(c.client))) << c.client;
  }
}

}  // namespace
}  // namespace nettest
