/*
 * Tests the client side of the ENet transport against a bare ENet host in the same thread. Pair
 * joins the two: a step polls the server and then the link, and a test pumps steps until an
 * expected event has arrived or time runs out. The cases cover delivery on both channels, when
 * acknowledgements leave, how a lost or refused connection is reported, and the limit on queued
 * data. A last test covers the transport that opens links by region.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "relay/enet_client.h"
#include "tests/relay/enet_test_util.h"

namespace relay {
namespace {

using net::Channel;
using net::NetDisconnectReason;
using Type = net::TransportEvent::Type;
using test::LinkEvents;
using test::PumpUntil;

// A bare ENet peer on 127.0.0.1 standing in for the relay.
struct RawServer {
  // A test may reset this to play a dead relay; Poll allows for it, but Endpoint needs a live
  // host.
  std::unique_ptr<EnetHost> host;
  // The latest connected client, null before the first connect and again after a disconnect.
  ENetPeer* peer = nullptr;
  // Channel number and a copy of the bytes, in order of arrival.
  std::vector<std::pair<uint8_t, std::vector<uint8_t>>> received;
  int disconnects = 0;
  uint32_t lastDisconnectData = 0;

  RawServer() {
    std::string error;
    EnetHost::Options o;
    o.bindHost = "127.0.0.1";
    o.peerLimit = 4;
    host = EnetHost::Create(o, error);
    EXPECT_TRUE(host) << error;
  }
  void Poll() {
    ENetEvent e;
    // A wait of 0 takes what has already arrived and returns, so the link in the same thread gets
    // its turn.
    while (host && host->Service(e, 0)) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) peer = e.peer;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        // Takes ownership, so the packet is freed once its bytes are copied.
        EnetPacketPtr p(e.packet);
        received.push_back({e.channelID, {p->data, p->data + p->dataLength}});
      }
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
        ++disconnects;
        lastDisconnectData = e.data;
        peer = nullptr;
      }
    }
  }
  net::RegionEndpoint Endpoint() const { return {"eu", "127.0.0.1", host->Port()}; }
};

EnetLinkOptions FastOptions() {
  // Short timeouts, so the tests for lost connections end well within their 3 second pump limit.
  EnetLinkOptions o;
  o.connectTimeoutMs = 400;
  o.timeoutMinMs = 200;
  o.timeoutMaxMs = 400;
  return o;
}

struct Pair {
  // Declared before the link, because the link needs its endpoint, and so also destroyed after it.
  // The events keep a plain pointer to the link and go first.
  RawServer server;
  std::unique_ptr<EnetClientLink> link;
  LinkEvents events;

  explicit Pair(EnetLinkOptions options = FastOptions()) {
    link = std::make_unique<EnetClientLink>(server.Endpoint(), options);
    events.link = link.get();
  }
  void Step() {
    server.Poll();
    events.Poll();
  }
  bool Connect() {
    link->Connect();
    // Waits for both ends: the link may report the connection at another step than the server, and
    // tests use server.peer right afterwards. The count must be exactly 1, so old events have to
    // be cleared before connecting again.
    return PumpUntil([&] { return events.Count(Type::Connected) == 1 && server.peer; },
                     [&] { Step(); });
  }
};

TEST(EnetClientLink, CarriesBothChannelsInOrderAndMeasuresRtt) {
  Pair p;
  EXPECT_EQ(p.link->State(), net::LinkState::Idle);
  // A link that was never connected refuses data instead of queueing it.
  EXPECT_FALSE(p.link->Send(Channel::Reliable, std::vector<uint8_t>{1}));
  ASSERT_TRUE(p.Connect());
  EXPECT_EQ(p.link->State(), net::LinkState::Connected);
  EXPECT_EQ(p.link->Region(), "eu");

  for (uint8_t i = 0; i < 100; ++i)
    ASSERT_TRUE(p.link->Send(Channel::Reliable, std::vector<uint8_t>{i, 7}));
  ASSERT_TRUE(p.link->Send(Channel::Unreliable, std::vector<uint8_t>{42}));
  // Larger than one datagram: ENet fragments and reassembles it.
  std::vector<uint8_t> big(20000);
  // The content varies with the position, so the comparison below checks the order of the joined
  // fragments too.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 31);
  ASSERT_TRUE(p.link->Send(Channel::Reliable, big));
  p.link->Flush();
  // 100 numbered packets, one unreliable and the big one make 102.
  ASSERT_TRUE(PumpUntil([&] { return p.server.received.size() >= 102; }, [&] { p.Step(); }));
  std::vector<uint8_t> order;
  for (auto& [ch, data] : p.server.received) {
    // The size of 2 picks the numbered packets out from the big one, which shares channel 0.
    if (ch == 0 && data.size() == 2) order.push_back(data[0]);
    if (ch == 1) {
      EXPECT_EQ(data, std::vector<uint8_t>{42});
    }
  }
  ASSERT_EQ(order.size(), 100u);
  for (uint8_t i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  EXPECT_EQ(p.server.received.back().second, big);

  ASSERT_TRUE(EnetHost::Send(p.server.peer, 0, std::vector<uint8_t>{9, 9}, true));
  ASSERT_TRUE(EnetHost::Send(p.server.peer, 1, std::vector<uint8_t>{8}, false));
  // A channel the framework does not use is dropped.
  ENetPacket* stray = EnetHost::MakePacket(std::vector<uint8_t>{1}, true);
  enet_peer_send(p.server.peer, 1, stray);
  p.server.host->Flush();
  ASSERT_TRUE(PumpUntil(
      [&] {
        return p.events.Received(Channel::Unreliable).size() >= 2 &&
               p.events.Received(Channel::Reliable).size() == 1;
      },
      [&] { p.Step(); }));
  EXPECT_EQ(p.events.Received(Channel::Reliable)[0], (std::vector<uint8_t>{9, 9}));

  // After a few exchanges the RTT is a loopback figure, not ENet's 500 ms starting guess.
  PumpUntil([] { return false; }, [&] { p.Step(); }, 0.3);
  EXPECT_GE(p.link->RttSeconds(), 0.0);
  EXPECT_LT(p.link->RttSeconds(), 0.1);
}

// What a round of polls takes is acknowledged with the next flush, in one datagram with the
// frame's own data; a link that does not flush acknowledges it with its next round of polls.
TEST(EnetClientLink, AcknowledgesWhatItTookWithTheNextFlush) {
  Pair p;
  ASSERT_TRUE(p.Connect());
  // Lets the traffic of the handshake settle, so that it does not disturb the datagram count.
  PumpUntil([] { return false; }, [&] { p.Step(); }, 0.05);
  auto arrive = [&](std::vector<std::vector<uint8_t>> packets) {
    for (auto& data : packets) ASSERT_TRUE(EnetHost::Send(p.server.peer, 0, data, true));
    p.server.host->Flush();
    // Gives the packets time to reach the link's socket while the link is not polled, so that the
    // next round of polls finds them together.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  };
  auto sent = [&] { return p.link->Traffic().packetsSent; };
  auto serverWaits = [&] {
    p.server.Poll();
    // What the server still holds for this peer. It falls to 0 only once the link's
    // acknowledgements have come in, which is why the server is polled first.
    return EnetHost::QueuedBytes(p.server.peer);
  };

  std::vector<uint8_t> fragmented(3000);
  for (size_t i = 0; i < fragmented.size(); ++i) fragmented[i] = static_cast<uint8_t>(i * 7);
  arrive({{1}, {2}, fragmented});
  const uint32_t before = sent();
  p.events.Poll();
  ASSERT_EQ(p.events.Received(Channel::Reliable),
            (std::vector<std::vector<uint8_t>>{{1}, {2}, fragmented}));
  // Polling took the packets but sent nothing, so the server is still waiting.
  EXPECT_EQ(sent(), before);
  EXPECT_GT(serverWaits(), 0u);
  ASSERT_TRUE(p.link->Send(Channel::Unreliable, std::vector<uint8_t>{42}));
  p.link->Flush();
  // Exactly one more datagram: the acknowledgements, those of the fragments included, travel with
  // the unreliable packet.
  EXPECT_EQ(sent(), before + 1);
  // The step is empty because serverWaits polls the server itself. The link is left alone, so the
  // acknowledgements can only come from the flush above.
  EXPECT_TRUE(PumpUntil([&] { return serverWaits() == 0; }, [] {}));
  EXPECT_EQ(p.server.received.back().second, std::vector<uint8_t>{42});

  arrive({{3}});
  p.events.Poll();
  EXPECT_EQ(p.events.Received(Channel::Reliable).size(), 4u);
  EXPECT_GT(serverWaits(), 0u);
  // No flush this time: the second round of polls sends the acknowledgement for what the first one
  // took.
  p.events.Poll();
  EXPECT_TRUE(PumpUntil([&] { return serverWaits() == 0; }, [] {}));
}

TEST(EnetClientLink, MapsTheRelaysDisconnectCodes) {
  struct Case {
    net::DisconnectCode code;
    NetDisconnectReason reason;
  };
  const Case cases[] = {
      {net::DisconnectCode::Kicked, NetDisconnectReason::Requested},
      {net::DisconnectCode::ServerShutdown, NetDisconnectReason::ByRemote},
      {net::DisconnectCode::SessionClosed, NetDisconnectReason::ByRemote},
      {net::DisconnectCode::QueueOverflow, NetDisconnectReason::SendWindowFull},
      {net::DisconnectCode::ProtocolError, NetDisconnectReason::SequenceOutOfBounds},
  };
  for (const Case& c : cases) {
    // A fresh server and link for each code, since the disconnect ends the connection.
    Pair p;
    ASSERT_TRUE(p.Connect());
    // The code travels as the 32-bit data value of ENet's disconnect.
    enet_peer_disconnect(p.server.peer, static_cast<uint32_t>(c.code));
    ASSERT_TRUE(
        PumpUntil([&] { return p.events.Count(Type::Disconnected) == 1; }, [&] { p.Step(); }))
        << static_cast<int>(c.code);
    EXPECT_EQ(p.events.Last(Type::Disconnected)->reason, c.reason) << static_cast<int>(c.code);
    EXPECT_EQ(p.link->State(), net::LinkState::Disconnected);
    EXPECT_FALSE(p.link->Send(Channel::Reliable, std::vector<uint8_t>{1}));
  }
}

TEST(EnetClientLink, ASilentRelayIsATimeout) {
  Pair p;
  ASSERT_TRUE(p.Connect());
  p.server.host.reset();  // gone without a word, like a killed process
  ASSERT_TRUE(PumpUntil([&] { return p.events.Count(Type::Disconnected) == 1; },
                        [&] { p.events.Poll(); }, 3.0));
  EXPECT_EQ(p.events.Last(Type::Disconnected)->reason, NetDisconnectReason::Timeout);
}

TEST(EnetClientLink, ConnectToNobodyFailsWithTimeout) {
  uint16_t port;
  {
    // Its port is free again when the block ends, so nobody answers there.
    RawServer probe;  // learn a free port, then free it
    port = probe.host->Port();
  }
  EnetClientLink link({"us", "127.0.0.1", port}, FastOptions());
  LinkEvents events{&link};
  link.Connect();
  // Connect returns without waiting; the failure comes later as an event.
  EXPECT_EQ(link.State(), net::LinkState::Connecting);
  ASSERT_TRUE(PumpUntil([&] { return events.Count(Type::ConnectFailed) == 1; },
                        [&] { events.Poll(); }, 3.0));
  EXPECT_EQ(events.Last(Type::ConnectFailed)->reason, NetDisconnectReason::Timeout);
  // An attempt that never succeeded ends in ConnectFailed alone, with no Connected before it.
  EXPECT_EQ(events.Count(Type::Connected), 0u);
  EXPECT_EQ(link.State(), net::LinkState::Disconnected);
}

TEST(EnetClientLink, BadEndpointFailsAtOnce) {
  EnetClientLink link({"eu", "", 27015}, FastOptions());  // no host: fails before any lookup
  LinkEvents events{&link};
  link.Connect();
  // Even an immediate failure is delivered through polling, and one poll is enough.
  events.Poll();
  ASSERT_EQ(events.Count(Type::ConnectFailed), 1u);
  EXPECT_EQ(link.State(), net::LinkState::Disconnected);
}

TEST(EnetClientLink, LocalDisconnectReachesTheRelayAndRaisesNoEvent) {
  Pair p;
  ASSERT_TRUE(p.Connect());
  p.link->Disconnect();
  // The state changes at once, before the relay has heard of it.
  EXPECT_EQ(p.link->State(), net::LinkState::Disconnected);
  ASSERT_TRUE(PumpUntil([&] { return p.server.disconnects == 1; }, [&] { p.Step(); }));
  EXPECT_EQ(p.server.lastDisconnectData, 0u);
  p.Step();
  EXPECT_EQ(p.events.Count(Type::Disconnected), 0u);

  // The link can be used again.
  p.events.events.clear();
  ASSERT_TRUE(p.Connect());
}

TEST(EnetClientLink, RefusesDataBeyondItsQueueLimit) {
  EnetLinkOptions o = FastOptions();
  o.maxQueuedBytes = 4096;
  Pair p(o);
  ASSERT_TRUE(p.Connect());
  std::vector<uint8_t> chunk(1000, 1);
  int accepted = 0;
  for (int i = 0; i < 10; ++i) accepted += p.link->Send(Channel::Reliable, chunk);
  // Nothing is pumped during the loop, so the queue only grows: four chunks make 4000 bytes, and a
  // fifth would pass 4096.
  EXPECT_EQ(accepted, 4);
  EXPECT_FALSE(p.link->Send(Channel::Reliable, std::vector<uint8_t>(net::kMaxPacketBytes + 1)));
  // Once the relay has taken it all, there is room again.
  ASSERT_TRUE(PumpUntil([&] { return p.server.received.size() == 4; }, [&] { p.Step(); }));
  // Send is itself the condition: room returns only when the acknowledgements reach the link, so
  // it is retried after further steps.
  ASSERT_TRUE(PumpUntil([&] { return p.link->Send(Channel::Reliable, chunk); }, [&] { p.Step(); }));
}

TEST(EnetTransport, ListsRegionsInSettingsOrderAndOpensKnownOnes) {
  net::CloudSettings settings;
  settings.regions = {{"us", "127.0.0.1", 27016}, {"eu", "127.0.0.1", 27015}};
  EnetTransport transport(settings);
  // The order is that of the settings, not alphabetical.
  EXPECT_EQ(transport.Regions(), (std::vector<std::string>{"us", "eu"}));
  auto link = transport.Open("eu");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->Region(), "eu");
  // Opening a link does not connect it, so no server is needed here.
  EXPECT_EQ(link->State(), net::LinkState::Idle);
  EXPECT_EQ(transport.Open("asia"), nullptr);
}

}  // namespace
}  // namespace relay
