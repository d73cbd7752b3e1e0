// The relay logic on its own, driven by hand through a recording output.

#include "relay/relay_server.h"

#include <gtest/gtest.h>

#include "tests/relay/relay_fixture.h"

namespace {

using namespace relaytest;

// Feeds encoded messages straight into a relay server and checks what it sends, whom it drops and
// what its counters and directory hold. Packet delivers bytes as if from a peer, and out keeps
// replies and drops in order, so checks count from the start of the test. Time stands still unless
// a test sets now, and time-outs and delayed lobby pushes take effect when Update is then called.
// A room flow runs from a hello through room creation to a join request that the host answers.
class RelayServerTest : public relaytest::RelayHarness {
 protected:
  RelayServerTest() : RelayHarness(Options()) {}
  // Tests depend on these limits: the clock goes to 4 to pass the 3-second hello limit and to 6 to
  // pass the 5-second join limit, and a queue of 5000 bytes exceeds 1000.
  static relay::RelayOptions Options() {
    relay::RelayOptions o;
    o.regions = {"eu", "us"};
    o.connectRequestTimeoutSeconds = 5;
    o.helloTimeoutSeconds = 3;
    o.maxQueuedBytesPerPeer = 1000;
    return o;
  }
};

TEST_F(RelayServerTest, PeersThatHaveNotSaidHelloNeverGetMoreThanTheySent) {
  server.OnPeerConnected(1, now);
  // Ranges from a lone zero byte to well-formed messages sent too early, and ends with two hellos
  // that must not count: one for a region the options lack, one with a protocol version one too
  // high.
  const std::vector<std::vector<uint8_t>> junk = {
      {0x00},
      {net::kWireVersion},
      {net::kWireVersion, 200, 1, 2, 3},
      net::EncodePayload(MsgType::ToAll, std::vector<uint8_t>(50, 7)),
      net::Encode(net::JoinSessionMsg{"ROOM1", {}}),
      net::Encode(net::PingMsg{1, 0}),
      net::Encode(net::HelloMsg{net::kProtocolVersion, "mars", ""}),
      net::Encode(net::HelloMsg{net::kProtocolVersion + 1, "eu", ""}),
  };
  size_t in = 0;
  for (auto& j : junk) {
    in += j.size();
    Packet(1, j);
    // Checked after each packet against the running total: once the first two one-byte packets are
    // in, the peer may have been sent at most 2 bytes altogether.
    EXPECT_LE(out.BytesTo(1), in);
  }
  EXPECT_GE(server.Stats().malformed, 4u);
  // Unconfirmed peers are dropped after the hello time-out.
  now = 4;
  server.Update(now);
  ASSERT_EQ(out.dropped.size(), 1u);
  EXPECT_EQ(out.dropped[0], std::make_pair(PeerId{1}, net::DisconnectCode::Timeout));
  EXPECT_EQ(server.PeerCount(), 0u);
}

TEST_F(RelayServerTest, APeerSendingGarbageIsDisconnected) {
  Hello(1);
  // The drop may come anywhere within the forty packets, since only the first recorded drop and
  // its code are checked.
  for (int i = 0; i < 40; ++i)
    Packet(1, {net::kWireVersion, static_cast<uint8_t>(MsgType::Kick), 0xff});
  ASSERT_FALSE(out.dropped.empty());
  EXPECT_EQ(out.dropped[0].second, net::DisconnectCode::ProtocolError);
}

TEST_F(RelayServerTest, TheHostStreamIsBuiltOnceForEveryClient) {
  Host(1);
  EXPECT_EQ(Join(1, 2), 2u);
  EXPECT_EQ(Join(1, 3), 3u);
  EXPECT_EQ(Join(1, 4), 4u);
  // Taken after the joins so that only the broadcast is measured: one call must serve all three
  // clients.
  int before = out.manyCalls;
  std::vector<uint8_t> tick{9, 9, 9};
  Packet(1, net::EncodePayload(MsgType::ToAll, tick));
  EXPECT_EQ(out.manyCalls, before + 1);
  for (PeerId c : {2, 3, 4}) {
    auto got = out.To(c, MsgType::FromHost);
    ASSERT_EQ(got.size(), 1u);
    std::span<const uint8_t> payload;
    ASSERT_TRUE(net::DecodePayload(got[0].data, MsgType::FromHost, payload));
    EXPECT_EQ(std::vector<uint8_t>(payload.begin(), payload.end()), tick);
  }
  // Per-player and client-to-host messages.
  Packet(1, net::EncodePayloadFor(MsgType::ToPlayer, 3, tick));
  // Peer 3 now has the broadcast plus this message, while peer 2 still has just the broadcast.
  EXPECT_EQ(out.To(3, MsgType::FromHost).size(), 2u);
  EXPECT_EQ(out.To(2, MsgType::FromHost).size(), 1u);
  Packet(4, net::EncodePayload(MsgType::ToHost, tick), Channel::Unreliable);
  auto up = out.To(1, MsgType::FromClient);
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].channel, Channel::Unreliable);
  uint32_t from;
  std::span<const uint8_t> payload;
  ASSERT_TRUE(net::DecodePayloadFor(up[0].data, MsgType::FromClient, from, payload));
  // The client's packet carried no id; the relay adds the sender's when it turns ToHost into
  // FromClient.
  EXPECT_EQ(from, 4u);
  // A client cannot speak for the host.
  Packet(2, net::EncodePayload(MsgType::ToAll, tick));
  EXPECT_EQ(out.To(3, MsgType::FromHost).size(), 2u);
  // Voice goes to everybody else.
  Packet(2, net::EncodePayload(MsgType::Voice, tick), Channel::Unreliable);
  EXPECT_EQ(out.To(1, MsgType::VoiceFrom).size(), 1u);
  EXPECT_EQ(out.To(3, MsgType::VoiceFrom).size(), 1u);
  EXPECT_EQ(out.To(2, MsgType::VoiceFrom).size(), 0u);
}

TEST_F(RelayServerTest, APeerThatDoesNotReadIsDropped) {
  Host(1);
  Join(1, 2);
  Join(1, 3);
  out.queued[3] = 5000;  // over the 1000-byte limit
  // The relay looks at the queue when it sends, so this broadcast gets peer 3 dropped without any
  // Update, and peer 2 still receives its copy.
  Packet(1, net::EncodePayload(MsgType::ToAll, std::vector<uint8_t>(10, 1)));
  ASSERT_EQ(out.dropped.size(), 1u);
  EXPECT_EQ(out.dropped[0], std::make_pair(PeerId{3}, net::DisconnectCode::QueueOverflow));
  EXPECT_EQ(out.To(2, MsgType::FromHost).size(), 1u);
  EXPECT_EQ(out.To(3, MsgType::FromHost).size(), 0u);
  auto left = out.To(1, MsgType::PlayerLeft);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(server.Stats().droppedForOverflow, 1u);
  EXPECT_EQ(server.Directory().Find("eu", "ROOM1")->playerCount, 2u);
}

TEST_F(RelayServerTest, JoinOutcomes) {
  Host(1, "ROOM1", 2);
  // Another host cannot take the name; the other region can.
  Hello(9);
  Packet(9, net::Encode(net::CreateSessionMsg{"ROOM1", 8, true, true, {}}));
  net::CreateResultMsg cr;
  ASSERT_TRUE(net::Decode(out.To(9, MsgType::CreateResult).back().data, cr));
  EXPECT_EQ(cr.status, net::CreateStatus::NameExists);
  Hello(10, "us");
  Packet(10, net::Encode(net::CreateSessionMsg{"ROOM1", 8, true, true, {}}));
  ASSERT_TRUE(net::Decode(out.To(10, MsgType::CreateResult).back().data, cr));
  EXPECT_EQ(cr.status, net::CreateStatus::Ok);

  Hello(2);
  Packet(2, net::Encode(net::JoinSessionMsg{"NOPE1", {}}));
  EXPECT_EQ(LastJoin(2), net::JoinStatus::NotFound);
  // The host refuses.
  Packet(2, net::Encode(net::JoinSessionMsg{"ROOM1", {}}));
  Packet(1, net::Encode(net::ConnectAnswerMsg{RequestIdFor(1), false}));
  EXPECT_EQ(LastJoin(2), net::JoinStatus::Refused);
  // The host does not answer in time.
  Packet(2, net::Encode(net::JoinSessionMsg{"ROOM1", {}}));
  // While one request is pending the room of two is full.
  Hello(3);
  Packet(3, net::Encode(net::JoinSessionMsg{"ROOM1", {}}));
  // The host counts towards the limit of 2 and peer 2's unanswered request holds the other place,
  // so peer 3 is turned away at once.
  EXPECT_EQ(LastJoin(3), net::JoinStatus::Full);
  now = 6;
  server.Update(now);
  EXPECT_EQ(LastJoin(2), net::JoinStatus::Timeout);
  // A late answer changes nothing, except that a host that named the player hears it left.
  Packet(1, net::Encode(net::ConnectAnswerMsg{RequestIdFor(1), true}));
  EXPECT_EQ(out.To(1, MsgType::PlayerJoined).size(), 0u);
  // By naming player 5 the host has counted somebody who never got in, so the relay reports 5 as
  // left. The single PlayerLeft below also shows that the late answer without an id caused none.
  Packet(1, net::Encode(net::ConnectAnswerMsg{RequestIdFor(1), true, 5}));
  auto left = out.To(1, MsgType::PlayerLeft);
  net::PlayerLeftMsg leftMsg;
  ASSERT_EQ(left.size(), 1u);
  ASSERT_TRUE(net::Decode(left[0].data, leftMsg));
  EXPECT_EQ(leftMsg.playerId, 5u);
  // A host-named player gets that id.
  Hello(4);
  Packet(4, net::Encode(net::JoinSessionMsg{"ROOM1", {}}));
  Packet(1, net::Encode(net::ConnectAnswerMsg{RequestIdFor(1), true, 7}));
  net::JoinResultMsg named;
  ASSERT_TRUE(net::Decode(out.To(4, MsgType::JoinResult).back().data, named));
  EXPECT_EQ(named.status, net::JoinStatus::Ok);
  EXPECT_EQ(named.playerId, 7u);
  Packet(4, net::EncodePayload(MsgType::ToHost, std::vector<uint8_t>{1}));
  uint32_t from = 0;
  std::span<const uint8_t> payload;
  ASSERT_TRUE(net::DecodePayloadFor(out.To(1, MsgType::FromClient).back().data, MsgType::FromClient,
                                    from, payload));
  // The relay passes on the player id the host chose, 7, not the peer number 4.
  EXPECT_EQ(from, 7u);
  Packet(4, net::Encode(net::JoinSessionMsg{"ROOM1", {}}));  // already in: refused
  EXPECT_EQ(LastJoin(4), net::JoinStatus::Invalid);
  // Frees the one client place, so a full room cannot be what keeps peer 3 out below.
  server.OnPeerDisconnected(4, now);
  // A closed room takes nobody.
  net::UpdateSessionMsg close;
  close.isOpen = false;
  Packet(1, net::Encode(close));
  Packet(3, net::Encode(net::JoinSessionMsg{"ROOM1", {}}));
  EXPECT_EQ(LastJoin(3), net::JoinStatus::Closed);
}

TEST_F(RelayServerTest, KicksAndTheHostLeaving) {
  Host(1);
  Join(1, 2);
  Join(1, 3);
  Packet(1, net::Encode(net::KickMsg{2}));
  ASSERT_EQ(out.dropped.size(), 1u);
  EXPECT_EQ(out.dropped[0], std::make_pair(PeerId{2}, net::DisconnectCode::Kicked));
  EXPECT_EQ(out.To(1, MsgType::PlayerLeft).size(), 1u);
  // A host that leaves by itself adds no drop of its own; the relay drops the remaining client, so
  // entry 1 is peer 3 and entry 0 is still the kick.
  server.OnPeerDisconnected(1, now);
  ASSERT_EQ(out.dropped.size(), 2u);
  EXPECT_EQ(out.dropped[1], std::make_pair(PeerId{3}, net::DisconnectCode::SessionClosed));
  EXPECT_FALSE(server.Directory().Find("eu", "ROOM1").has_value());
  EXPECT_EQ(server.SessionCount(), 0u);
}

TEST_F(RelayServerTest, LobbiesSeeVisibleRoomsAndNamedPrivateOnes) {
  Hello(1);
  Packet(1, net::Encode(net::CreateSessionMsg{"OPEN1", 8, true, true, {}}));
  Hello(2);
  Packet(2, net::Encode(net::CreateSessionMsg{"PRIV1", 8, true, false, {}}));
  // Returns the room names of the newest list sent to a peer, in list order. The result is also
  // empty if no list was sent or the last one does not decode.
  auto names = [&](PeerId p) {
    net::SessionListMsg m;
    std::vector<std::string> out_;
    auto lists = out.To(p, MsgType::SessionList);
    if (!lists.empty() && net::Decode(lists.back().data, m))
      for (auto& s : m.sessions) out_.push_back(s.name);
    return out_;
  };
  Hello(5);
  Packet(5, net::Encode(net::JoinLobbyMsg{""}));
  EXPECT_EQ(names(5), std::vector<std::string>{"OPEN1"});
  Hello(6);
  Packet(6, net::Encode(net::JoinLobbyMsg{"PRIV1"}));
  EXPECT_EQ(names(6), (std::vector<std::string>{"PRIV1", "OPEN1"}));  // the named room first
  // Changes are pushed, at most once per interval.
  net::UpdateSessionMsg hide;
  hide.isVisible = false;
  Packet(1, net::Encode(hide));
  // At 0.1 the change is still held back and peer 5 has its old list; by 0.5 it has gone out.
  now = 0.1;
  server.Update(now);
  EXPECT_EQ(names(5), std::vector<std::string>{"OPEN1"});
  now = 0.5;
  server.Update(now);
  EXPECT_TRUE(names(5).empty());
  // Hiding OPEN1 removes it here too, but PRIV1 stays because this lobby was joined by naming it.
  EXPECT_EQ(names(6), std::vector<std::string>{"PRIV1"});
}

}  // namespace
