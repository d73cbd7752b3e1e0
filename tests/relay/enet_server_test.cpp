#include <gtest/gtest.h>

#include <optional>

#include "net/protocol.h"
#include "relay/auth_token.h"
#include "relay/enet_client.h"
#include "relay/enet_server.h"
#include "tests/relay/enet_test_util.h"

namespace relay {
namespace {

using net::Channel;
using net::MsgType;
using net::NetDisconnectReason;
using Type = net::TransportEvent::Type;
using test::LinkEvents;
using test::PumpUntil;

// These timeouts are well below the three seconds Until waits by default, so a dead link is
// noticed within a single wait.
EnetLinkOptions FastLink() {
  EnetLinkOptions o;
  o.connectTimeoutMs = 1000;
  o.timeoutMinMs = 300;
  o.timeoutMaxMs = 600;
  return o;
}

// A peer speaking the relay protocol over a real ENet link.
struct ProtoPeer {
  std::unique_ptr<EnetClientLink> link;
  LinkEvents ev;

  ProtoPeer(const std::string& region, uint16_t port) {
    link = std::make_unique<EnetClientLink>(net::RegionEndpoint{region, "127.0.0.1", port},
                                            FastLink());
    // The event collector keeps a plain pointer to the link, which the unique_ptr beside it owns.
    ev.link = link.get();
  }
  // Expects the link to accept the packet. A test that may meet a refused send has to call
  // link->Send itself, as the overflow test does.
  void Send(const std::vector<uint8_t>& bytes, Channel ch = Channel::Reliable) {
    EXPECT_TRUE(link->Send(ch, bytes));
  }
  // Removes and returns the first received packet of a type.
  std::optional<std::vector<uint8_t>> Take(MsgType type) {
    for (auto it = ev.events.begin(); it != ev.events.end(); ++it) {
      MsgType t;
      // PeekType must succeed before t is compared, since t has no value until then. The data is
      // moved out before the erase, which destroys the event.
      if (it->type == Type::Received && net::PeekType(it->data, t) && t == type) {
        auto data = std::move(it->data);
        ev.events.erase(it);
        return data;
      }
    }
    return std::nullopt;
  }
  // Looks without removing, so a message left in the list satisfies the next wait at once. Take it
  // before waiting for another of the same type.
  bool Has(MsgType type) {
    for (auto& e : ev.events) {
      MsgType t;
      if (e.type == Type::Received && net::PeekType(e.data, t) && t == type) return true;
    }
    return false;
  }
  bool Disconnected() const { return ev.Count(Type::Disconnected) > 0; }
  // Call this after Disconnected() holds. With no such event Last returns null, and this would
  // dereference it.
  NetDisconnectReason Reason() const { return ev.Last(Type::Disconnected)->reason; }
};

struct EnetRelay : ::testing::Test {
  std::unique_ptr<EnetRelayServer> server;
  // Plain pointers to peers that live in the test body, so Step may run just as long as those
  // locals exist.
  std::vector<ProtoPeer*> peers;
  std::unique_ptr<TokenAuthVerifier> verifier;

  void Start(RelayOptions relayOptions = {}) {
    EnetServerOptions o;
    // Port 0 lets the system pick a free port, which keeps runs from colliding. The real numbers
    // come from Eu() and Us(), whose indexes 0 and 1 follow the order of this list.
    o.ports = {{"eu", 0}, {"us", 0}};
    o.timeoutMinMs = 300;
    o.timeoutMaxMs = 600;
    o.relay = relayOptions;
    // Set after the caller's options are copied in, so any regions given there are replaced and
    // stay in line with the two ports.
    o.relay.regions = {"eu", "us"};
    std::string error;
    server = EnetRelayServer::Create(o, error);
    ASSERT_TRUE(server) << error;
    ASSERT_NE(server->Port(0), server->Port(1));
  }
  uint16_t Eu() const { return server->Port(0); }
  uint16_t Us() const { return server->Port(1); }
  void Step() {
    server->Poll();
    for (ProtoPeer* p : peers) p->ev.Poll();
  }
  // The condition is tested before the first step, so one that already holds returns true without
  // polling anything. False means the time ran out.
  bool Until(const std::function<bool()>& done, double seconds = 3.0) {
    return PumpUntil(
        done, [&] { Step(); }, seconds);
  }
  // Connects and says Hello; returns the Hello's status.
  std::optional<net::HelloStatus> Hello(ProtoPeer& p, const std::string& region,
                                        const std::string& token = "") {
    // The peer must be listed before the wait, because Step polls just the peers in this list.
    // Call Hello once per peer: a second call would list it twice. A timeout while connecting or
    // waiting for the answer gives nullopt, which compares unequal to every status.
    peers.push_back(&p);
    p.link->Connect();
    if (!Until([&] { return p.ev.Count(Type::Connected) == 1; })) return std::nullopt;
    p.Send(net::Encode(net::HelloMsg{net::kProtocolVersion, region, token}));
    if (!Until([&] { return p.Has(MsgType::HelloResult); })) return std::nullopt;
    net::HelloResultMsg r;
    EXPECT_TRUE(net::Decode(*p.Take(MsgType::HelloResult), r));
    return r.status;
  }
};

// Follows one session from end to end: the host creates a room, the client asks to join, the relay
// passes the request to the host, and the host's answer lets the client in. Payloads then flow
// both ways, and a kick ends it. The third peer, in another region, checks that rooms stay apart.
TEST_F(EnetRelay, HostAndClientMeetThroughTheRelay) {
  Start();
  ProtoPeer host("eu", Eu()), client("eu", Eu()), browser("us", Us());
  ASSERT_EQ(Hello(host, "eu"), net::HelloStatus::Ok);
  ASSERT_EQ(Hello(client, "eu"), net::HelloStatus::Ok);
  ASSERT_EQ(Hello(browser, "us"), net::HelloStatus::Ok);

  net::CreateSessionMsg create;
  create.name = "ROOM1";
  create.properties["lobbyType"] = 1;
  host.Send(net::Encode(create));
  ASSERT_TRUE(Until([&] { return host.Has(MsgType::CreateResult); }));
  net::CreateResultMsg created;
  ASSERT_TRUE(net::Decode(*host.Take(MsgType::CreateResult), created));
  EXPECT_EQ(created.status, net::CreateStatus::Ok);
  EXPECT_EQ(server->Logic().SessionCount(), 1u);

  // The room lives in eu; the us lobby does not list it.
  browser.Send(net::Encode(net::JoinLobbyMsg{}));
  ASSERT_TRUE(Until([&] { return browser.Has(MsgType::SessionList); }));
  net::SessionListMsg list;
  ASSERT_TRUE(net::Decode(*browser.Take(MsgType::SessionList), list));
  EXPECT_TRUE(list.sessions.empty());

  client.Send(net::Encode(net::JoinSessionMsg{"ROOM1", {'2', '|', '1', '|', '0'}}));
  ASSERT_TRUE(Until([&] { return host.Has(MsgType::ConnectRequest); }));
  net::ConnectRequestMsg request;
  ASSERT_TRUE(net::Decode(*host.Take(MsgType::ConnectRequest), request));
  EXPECT_EQ(request.connectionToken, (std::vector<uint8_t>{'2', '|', '1', '|', '0'}));
  // The answer carries the id from the request, which is how the relay can match it to the waiting
  // client.
  host.Send(net::Encode(net::ConnectAnswerMsg{request.requestId, true}));
  // The two results go to different peers and may arrive in different steps, so both are awaited
  // together.
  ASSERT_TRUE(
      Until([&] { return client.Has(MsgType::JoinResult) && host.Has(MsgType::PlayerJoined); }));
  net::JoinResultMsg joined;
  ASSERT_TRUE(net::Decode(*client.Take(MsgType::JoinResult), joined));
  EXPECT_EQ(joined.status, net::JoinStatus::Ok);
  EXPECT_EQ(joined.hostPlayerId, created.playerId);
  EXPECT_EQ(std::get<int32_t>(joined.properties.at("lobbyType")), 1);

  // The host's stream arrives whole and in order; the client's messages carry its id.
  for (uint8_t i = 0; i < 50; ++i)
    host.Send(net::EncodePayload(MsgType::ToAll, std::vector<uint8_t>{i}));
  client.Send(net::EncodePayload(MsgType::ToHost, std::vector<uint8_t>{77}));
  ASSERT_TRUE(Until([&] {
    return client.ev.Received(Channel::Reliable).size() >= 50 && host.Has(MsgType::FromClient);
  }));
  // Packet i carries the single byte i, so each one taken must equal the counter, which then moves
  // on. Ending at 50 shows that bytes 0 to 49 all came, with no gap, repeat or swap.
  uint8_t expect = 0;
  while (auto packet = client.Take(MsgType::FromHost)) {
    std::span<const uint8_t> payload;
    ASSERT_TRUE(net::DecodePayload(*packet, MsgType::FromHost, payload));
    ASSERT_EQ(payload.size(), 1u);
    EXPECT_EQ(payload[0], expect++);
  }
  EXPECT_EQ(expect, 50);
  uint32_t from = 0;
  std::span<const uint8_t> payload;
  // A span owns no bytes, so the packet stays in a named variable while the payload is read.
  auto fromClient = host.Take(MsgType::FromClient);
  ASSERT_TRUE(net::DecodePayloadFor(*fromClient, MsgType::FromClient, from, payload));
  EXPECT_EQ(from, joined.playerId);
  EXPECT_EQ(payload[0], 77);

  // A kick reaches the client as the transport reason "requested".
  host.Send(net::Encode(net::KickMsg{joined.playerId}));
  ASSERT_TRUE(Until([&] { return client.Disconnected() && host.Has(MsgType::PlayerLeft); }));
  EXPECT_EQ(client.Reason(), NetDisconnectReason::Requested);
  // Three peers said Hello and the client was kicked, which leaves the host and the browser.
  EXPECT_EQ(server->Logic().PeerCount(), 2u);
}

// The server does serve "eu", but on its other port, so the refusal depends on the port the peer
// came in by. The peer gets the HelloResult first and the disconnect after it.
TEST_F(EnetRelay, AHelloForAnotherPortsRegionIsRefused) {
  Start();
  ProtoPeer p("us", Us());
  ASSERT_EQ(Hello(p, "eu"), net::HelloStatus::UnknownRegion);
  ASSERT_TRUE(Until([&] { return p.Disconnected(); }));
  EXPECT_EQ(p.Reason(), NetDisconnectReason::SequenceOutOfBounds);
  EXPECT_EQ(server->DriverStats().droppedWrongRegion, 1u);
  EXPECT_EQ(server->Logic().PeerCount(), 0u);
}

TEST_F(EnetRelay, MalformedPacketsAreCountedAndTheSenderDropped) {
  RelayOptions r;
  r.maxMalformedPerPeer = 8;
  Start(r);
  ProtoPeer good("eu", Eu()), bad("eu", Eu());
  ASSERT_EQ(Hello(good, "eu"), net::HelloStatus::Ok);
  ASSERT_EQ(Hello(bad, "eu"), net::HelloStatus::Ok);
  // These range from an empty packet and lone bytes to a known message type with a body that does
  // not decode.
  const std::vector<std::vector<uint8_t>> junk = {
      {},
      {0xFF},
      {net::kWireVersion},
      {net::kWireVersion, 200},
      {9, 1, 2, 3},
      {net::kWireVersion, static_cast<uint8_t>(MsgType::JoinSession), 0xFF, 0xFF, 0xFF},
  };
  // Six packets in two rounds make twelve, first on the reliable channel and then on the
  // unreliable one. With a limit of 8, the ninth bad packet is the one that goes over, hence the
  // check for at least 9 below.
  for (int round = 0; round < 2; ++round)
    for (auto& j : junk) bad.Send(j, round ? Channel::Unreliable : Channel::Reliable);
  ASSERT_TRUE(Until([&] { return bad.Disconnected(); }));
  EXPECT_EQ(bad.Reason(), NetDisconnectReason::SequenceOutOfBounds);
  EXPECT_GE(server->Stats().malformed, 9u);
  // The relay still serves everyone else.
  good.Send(net::Encode(net::PingMsg{5, 0}), Channel::Unreliable);
  ASSERT_TRUE(Until([&] { return good.Has(MsgType::Pong); }));
  EXPECT_FALSE(good.Disconnected());
}

TEST_F(EnetRelay, APacketOverTheLargestSizeIsCountedAndWarnedAboutOnce) {
  // ENet drops such a packet's fragments itself; the relay still counts and names it, once
  // however often its first fragment comes again.
  std::vector<std::string> lines;
  RelayOptions r;
  r.warn = [&](const std::string& line) { lines.push_back(line); };
  Start(r);
  ProtoPeer big("eu", Eu());
  ASSERT_EQ(Hello(big, "eu"), net::HelloStatus::Ok);
  std::vector<uint8_t> huge(2'000'000, 3);
  // The encoding puts two bytes before the payload, so 2,000,000 becomes the 2000002 bytes named
  // in the warning.
  big.Send(net::EncodePayload(MsgType::ToHost, huge));
  ASSERT_TRUE(Until([&] { return server->Stats().oversized >= 1; }, 5));
  // The condition can't come true, so this simply keeps polling for half a second, and its false
  // result is ignored.
  Until([] { return false; }, 0.5);  // its first fragment comes again, unacknowledged
  EXPECT_EQ(server->Stats().oversized, 1u);
  // One oversized packet raises both counters, so it also counts as malformed.
  EXPECT_EQ(server->Stats().malformed, 1u);
  size_t named = 0;
  // Counts just the lines with this wording, so other warnings would not upset the total.
  for (auto& l : lines) named += l.find("bytes, over the largest the relay takes") != l.npos;
  EXPECT_EQ(named, 1u);
  EXPECT_NE(lines.front().find("2000002 bytes"), std::string::npos) << lines.front();
}

TEST_F(EnetRelay, ShutdownDisconnectsEveryPeerByRemote) {
  Start();
  ProtoPeer a("eu", Eu()), b("us", Us());
  ASSERT_EQ(Hello(a, "eu"), net::HelloStatus::Ok);
  // Listed and connected by hand because Hello() would also send the greeting, and this peer has
  // to be one the relay has not yet greeted.
  peers.push_back(&b);
  b.link->Connect();  // connected, no Hello yet
  ASSERT_TRUE(Until([&] { return b.ev.Count(Type::Connected) == 1; }));
  server->Shutdown(300);
  // Polls the two peers and not the server, so Shutdown has to get the disconnects out without
  // another Poll.
  ASSERT_TRUE(PumpUntil([&] { return a.Disconnected() && b.Disconnected(); },
                        [&] {
                          a.ev.Poll();
                          b.ev.Poll();
                        }));
  EXPECT_EQ(a.Reason(), NetDisconnectReason::ByRemote);
  EXPECT_EQ(b.Reason(), NetDisconnectReason::ByRemote);
}

TEST_F(EnetRelay, CustomAuthenticationChecksTokens) {
  // The verifier reads this fixed clock, so expiry does not depend on how long the test runs.
  int64_t now = 1'700'000'000;
  verifier = std::make_unique<TokenAuthVerifier>("relay-secret", [&] { return now; });
  RelayOptions r;
  r.auth = verifier.get();
  Start(r);
  ProtoPeer anonymous("eu", Eu()), forged("eu", Eu()), expired("eu", Eu()), good("eu", Eu());
  EXPECT_EQ(Hello(anonymous, "eu"), net::HelloStatus::AuthFailed);
  EXPECT_EQ(Hello(forged, "eu", SignToken("other", "p", now + 60)), net::HelloStatus::AuthFailed);
  // An expiry equal to the current time already counts as expired, while now + 60 below is still
  // valid.
  EXPECT_EQ(Hello(expired, "eu", SignToken("relay-secret", "p", now)),
            net::HelloStatus::AuthFailed);
  // The good token goes last because LastStatus, checked below, reflects the most recent token.
  EXPECT_EQ(Hello(good, "eu", SignToken("relay-secret", "p", now + 60)), net::HelloStatus::Ok);
  EXPECT_EQ(server->Stats().authRefused, 3u);
  EXPECT_EQ(verifier->LastStatus(), TokenStatus::Ok);
}

TEST_F(EnetRelay, APeerThatDoesNotReadIsDroppedNotBuffered) {
  RelayOptions r;
  r.maxQueuedBytesPerPeer = 64 * 1024;
  Start(r);
  ProtoPeer host("eu", Eu()), reader("eu", Eu()), sleeper("eu", Eu());
  ASSERT_EQ(Hello(host, "eu"), net::HelloStatus::Ok);
  net::CreateSessionMsg create;
  create.name = "R";
  host.Send(net::Encode(create));
  ASSERT_TRUE(Until([&] { return host.Has(MsgType::CreateResult); }));
  // The clients join one after the other, and each request is taken before the next is made, so
  // the request id read here belongs to the client in hand.
  for (ProtoPeer* c : {&reader, &sleeper}) {
    ASSERT_EQ(Hello(*c, "eu"), net::HelloStatus::Ok);
    c->Send(net::Encode(net::JoinSessionMsg{"R", {}}));
    ASSERT_TRUE(Until([&] { return host.Has(MsgType::ConnectRequest); }));
    net::ConnectRequestMsg req;
    ASSERT_TRUE(net::Decode(*host.Take(MsgType::ConnectRequest), req));
    host.Send(net::Encode(net::ConnectAnswerMsg{req.requestId, true}));
    ASSERT_TRUE(Until([&] { return c->Has(MsgType::JoinResult); }));
  }
  // The sleeper stops servicing its socket: it acknowledges nothing from now on.
  std::erase(peers, &sleeper);
  std::vector<uint8_t> chunk(1000, 3);
  size_t sent = 0;
  // The condition also does the sending: it tries one chunk per round and counts it if the link
  // accepts it, so a refused chunk is tried again. Each is 1002 bytes encoded, so some 66
  // unacknowledged ones pass the 65,536 byte limit, far fewer than the 400 sent. The reader must
  // still get all of them, which shows that a stalled peer does not hold up the others.
  ASSERT_TRUE(Until(
      [&] {
        if (sent < 400 &&
            host.link->Send(Channel::Reliable, net::EncodePayload(MsgType::ToAll, chunk)))
          ++sent;
        return server->Stats().droppedForOverflow > 0 &&
               reader.ev.Received(Channel::Reliable).size() >= 400;
      },
      10.0));
  EXPECT_EQ(server->Logic().PeerCount(), 2u);
  // Only the sleeper is polled now, so the server's notice must already be on its way. The reason
  // tells a full send queue from a plain timeout.
  ASSERT_TRUE(PumpUntil([&] { return sleeper.Disconnected(); }, [&] { sleeper.ev.Poll(); }));
  EXPECT_EQ(sleeper.Reason(), NetDisconnectReason::SendWindowFull);
}

}  // namespace
}  // namespace relay
