#include <gtest/gtest.h>

#include "engine/app.h"
#include "net/protocol.h"
#include "relay/embedded_relay.h"
#include "tests/relay/enet_test_util.h"

namespace relay {
namespace {

using Type = net::TransportEvent::Type;
using test::LinkEvents;
using test::PumpUntil;

// A port that was free a moment ago, with `count` free ports after it.
uint16_t FreePortRange(int count) {
  for (int tries = 0; tries < 50; ++tries) {
    std::string error;
    EnetHost::Options o;
    o.bindHost = "127.0.0.1";
    uint16_t base;
    {
      // The probe lives only in this block, so its port is free again before the loop below binds
      // it.
      auto probe = EnetHost::Create(o, error);
      if (!probe) continue;
      base = probe->Port();
    }
    // Leaves room above base, so that base + i fits in 16 bits.
    if (base > 65000) continue;
    bool allFree = true;
    // Checks base itself and those after it: a count of 3 tries base, base + 1 and base + 2. Each
    // host is destroyed at once.
    for (int i = 0; i < count && allFree; ++i) {
      o.bindPort = static_cast<uint16_t>(base + i);
      allFree = EnetHost::Create(o, error) != nullptr;
    }
    if (allFree) return base;
  }
  ADD_FAILURE() << "no free port range";
  return 0;
}

EmbeddedRelayOptions Options(uint16_t port) {
  EmbeddedRelayOptions o;
  o.regions = {"eu", "us"};
  o.firstPort = port;
  // Matches the 3 ports that FreePortRange(3) checked; a test with a smaller range must lower this
  // too.
  o.portAttempts = 3;
  o.probeTimeoutMs = 300;
  return o;
}

TEST(EmbeddedRelay, TheFirstAppServesAndASecondFindsIt) {
  uint16_t port = FreePortRange(3);
  engine::App appA, appB;
  // Held by pointer so that the test can stop this relay while the other app goes on.
  auto a = std::make_unique<EmbeddedRelay>(Options(port));
  ASSERT_EQ(a->GetMode(), EmbeddedRelay::Mode::Serving);
  EXPECT_EQ(a->Port(), port);
  a->Attach(appA);

  EmbeddedRelay b(Options(port));
  // The port is held, but by whom is not known until the probe is answered, so there is no
  // transport yet.
  EXPECT_EQ(b.GetMode(), EmbeddedRelay::Mode::Probing);
  EXPECT_EQ(b.Transport(), nullptr);
  b.Attach(appB);
  // Both apps must be stepped: the first relay has to run to answer the second one's probe.
  auto step = [&] {
    appA.Step(1.0 / 60);
    appB.Step(1.0 / 60);
  };
  ASSERT_TRUE(PumpUntil([&] { return b.Ready(); }, step));
  EXPECT_EQ(b.GetMode(), EmbeddedRelay::Mode::UsingOther);
  EXPECT_EQ(b.Port(), port);
  EXPECT_EQ(b.Server(), nullptr);

  // Both apps' transports reach the one relay, for every region.
  auto transport = b.Transport();
  ASSERT_TRUE(transport);
  EXPECT_EQ(transport->Regions(), (std::vector<std::string>{"eu", "us"}));
  auto link = transport->Open("us");
  ASSERT_TRUE(link);
  LinkEvents events{link.get()};
  link->Connect();
  // A frame of a link's user: receive, then send (and acknowledge) what the frame has.
  auto frame = [&] {
    step();
    events.Poll();
    link->Flush();
  };
  ASSERT_TRUE(PumpUntil([&] { return events.Count(Type::Connected) == 1; }, frame));
  link->Send(net::Channel::Reliable, net::Encode(net::HelloMsg{net::kProtocolVersion, "us", ""}));
  ASSERT_TRUE(PumpUntil([&] { return !events.Received(net::Channel::Reliable).empty(); }, frame));
  net::HelloResultMsg hello;
  ASSERT_TRUE(net::Decode(events.Received(net::Channel::Reliable)[0], hello));
  EXPECT_EQ(hello.status, net::HelloStatus::Ok);
  // Only the opened link counts as a peer here; the earlier probe does not add one.
  EXPECT_EQ(a->Server()->Logic().PeerCount(), 1u);

  // When the serving app stops, its clients are told.
  a.reset();
  ASSERT_TRUE(
      PumpUntil([&] { return events.Count(Type::Disconnected) == 1; }, [&] { events.Poll(); }));
  EXPECT_EQ(events.Last(Type::Disconnected)->reason, net::NetDisconnectReason::ByRemote);
}

TEST(EmbeddedRelay, APortHeldBySomethingElseIsSkipped) {
  uint16_t port = FreePortRange(3);
  // A UDP socket that never answers.
  ENetSocket stranger = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  ENetAddress address{};
  // The function returns an error text, so empty means success.
  ASSERT_EQ(MakeEnetAddress("127.0.0.1", port, address), "");
  ASSERT_EQ(enet_socket_bind(stranger, &address), 0);

  engine::App app;
  EmbeddedRelay relay(Options(port));
  EXPECT_EQ(relay.GetMode(), EmbeddedRelay::Mode::Probing);
  relay.Attach(app);
  ASSERT_TRUE(PumpUntil([&] { return relay.GetMode() != EmbeddedRelay::Mode::Probing; },
                        [&] { app.Step(1.0 / 60); }));
  EXPECT_EQ(relay.GetMode(), EmbeddedRelay::Mode::Serving);
  // After the 300 ms without an answer the relay tries the next port, which it can bind, and
  // serves there.
  EXPECT_EQ(relay.Port(), port + 1);
  EXPECT_TRUE(app.GetLog().Contains("is taken"));
  enet_socket_destroy(stranger);
}

TEST(EmbeddedRelay, FailsWhenEveryPortIsUnusable) {
  uint16_t port = FreePortRange(1);
  ENetSocket stranger = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  ENetAddress address{};
  ASSERT_EQ(MakeEnetAddress("127.0.0.1", port, address), "");
  ASSERT_EQ(enet_socket_bind(stranger, &address), 0);
  engine::App app;
  // The relay is never attached to this app; the scope is what brings its log lines to the app's
  // log checked below.
  engine::App::Scope scope(app);
  EmbeddedRelayOptions o = Options(port);
  // With one attempt, the held port is the only one tried.
  o.portAttempts = 1;
  o.probeTimeoutMs = 100;
  EmbeddedRelay relay(o);
  // Without an attached app, the relay has to be updated by hand.
  ASSERT_TRUE(PumpUntil([&] { return relay.GetMode() != EmbeddedRelay::Mode::Probing; },
                        [&] { relay.Update(); }));
  EXPECT_EQ(relay.GetMode(), EmbeddedRelay::Mode::Failed);
  EXPECT_FALSE(relay.Ready());
  EXPECT_EQ(relay.Transport(), nullptr);
  EXPECT_NE(relay.Error().find(std::to_string(port)), std::string::npos);
  EXPECT_TRUE(app.GetLog().Contains("[EmbeddedRelay]"));
  enet_socket_destroy(stranger);
}

}  // namespace
}  // namespace relay
