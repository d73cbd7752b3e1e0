/*
 * Checks the wire form of the session protocol: a message encoded and decoded again must give the
 * same values, and a packet that was cut, extended, retyped or filled with a bad value must be
 * refused. One table of sample packets, each paired with a decoder for its own type, feeds both
 * the round trip test and the refusal test. Packets that the encoder would not produce are written
 * by hand with WireWriter.
 */
#include "net/protocol.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace net;

// One encoded sample of each message and the decoder that must take it.
struct Sample {
  const char* name;
  std::vector<uint8_t> packet;
  // Hides the message type, so samples of different messages fit in one vector.
  std::function<bool(std::span<const uint8_t>)> decode;
};

template <class M>
Sample Make(const char* name, const M& m) {
  // Decodes into a fresh message on each call, so nothing is left over from an earlier decode.
  // Only success is reported; field values are checked separately.
  return {name, Encode(m), [](std::span<const uint8_t> p) {
            M out;
            return Decode(p, out);
          }};
}

// The join lobby sample must stay without wishes. They follow the name, so cutting such a packet
// right after the name would leave a valid plain browse, and the prefix test would fail.
std::vector<Sample> Samples() {
  SessionProperties props{{"lobbyType", int32_t{1}}, {"appVer", std::string("1.4.2")}};
  SessionListing listing{"K7PQ5", "eu", true, false, 3, 8, props};
  // isVisible stays unset, so this sample holds both present and absent optional fields.
  UpdateSessionMsg update;
  update.isOpen = false;
  update.properties = props;
  return {
      Make("hello", HelloMsg{kProtocolVersion, "eu", "token"}),
      Make("hello result", HelloResultMsg{HelloStatus::AuthFailed}),
      Make("create", CreateSessionMsg{"ROOM1", 8, true, false, props}),
      Make("create result", CreateResultMsg{CreateStatus::Ok, 1}),
      Make("join", JoinSessionMsg{"ROOM1", {'2', '|', '1'}}),
      Make("join result", JoinResultMsg{JoinStatus::Ok, 2, 1, 8, props}),
      Make("join lobby", JoinLobbyMsg{"PRIV1"}),
      Make("session list", SessionListMsg{{listing, listing}}),
      Make("update", update),
      Make("connect request", ConnectRequestMsg{7, {1, 2, 3}}),
      Make("connect answer", ConnectAnswerMsg{7, true}),
      Make("player joined", PlayerJoinedMsg{7, 3}),
      Make("player left", PlayerLeftMsg{3}),
      Make("kick", KickMsg{3}),
      Make("ping", PingMsg{99, 5}),
      Make("pong", PongMsg{99}),
  };
}

TEST(ProtocolTest, EveryMessageRoundTrips) {
  for (auto& s : Samples()) EXPECT_TRUE(s.decode(s.packet)) << s.name;

  JoinResultMsg in{JoinStatus::Ok, 2, 1, 8, {{"mmSlots", int32_t{3}}, {"v", std::string("x")}}};
  JoinResultMsg out;
  ASSERT_TRUE(Decode(Encode(in), out));
  EXPECT_EQ(out.playerId, 2u);
  EXPECT_EQ(std::get<int32_t>(out.properties.at("mmSlots")), 3);
  EXPECT_EQ(std::get<std::string>(out.properties.at("v")), "x");

  // A matchmaking browse's wishes ride after the name (a plain browse keeps its old form).
  using C = PropertyCondition;
  JoinLobbyMsg wish{"", {C{"appCompatVer", C::Op::Equals, "1.4"}, C{"mmSlots", C::Op::AtLeast, 1}}};
  JoinLobbyMsg wishBack;
  ASSERT_TRUE(Decode(Encode(wish), wishBack));
  EXPECT_EQ(wishBack.prefer, wish.prefer);
  // Version and type take 2 bytes, the name's length 1 and "PRIV1" 5, which makes 8: an empty wish
  // list adds not even a count.
  EXPECT_EQ(Encode(JoinLobbyMsg{"PRIV1"}).size(), 2u + 1 + 5);
  // Both wishes must hold: 2 slots pass "at least 1", 0 do not, the text "3" does not count as a
  // number, and a missing key fails.
  EXPECT_TRUE(MeetsConditions({{"appCompatVer", "1.4"}, {"mmSlots", 2}}, wish.prefer));
  EXPECT_FALSE(MeetsConditions({{"appCompatVer", "1.4"}, {"mmSlots", 0}}, wish.prefer));
  EXPECT_FALSE(MeetsConditions({{"appCompatVer", "1.4"}, {"mmSlots", "3"}}, wish.prefer));
  EXPECT_FALSE(MeetsConditions({{"mmSlots", 2}}, wish.prefer));
  // Nine wishes, an unknown operation, or "at least" a text are refused.
  JoinLobbyMsg tooMany{"", std::vector<C>(9, C{"k", C::Op::Equals, 1})};
  EXPECT_FALSE(Decode(Encode(tooMany), wishBack));
  auto badOp = Encode(JoinLobbyMsg{"", {C{"k", C::Op::Equals, 1}}});
  // Byte 6 is the operation: bytes 0 and 1 are the header, 2 the empty name's length, 3 the count,
  // 4 and 5 the key's length and letter.
  badOp[2 + 1 + 1 + 2] = 2;  // after the name, the count and the key "k"
  EXPECT_FALSE(Decode(badOp, wishBack));
  EXPECT_FALSE(Decode(Encode(JoinLobbyMsg{"", {C{"k", C::Op::AtLeast, "x"}}}), wishBack));

  UpdateSessionMsg u;
  // An explicit false must stay distinct from a field that was not set.
  u.isVisible = false;
  UpdateSessionMsg back;
  ASSERT_TRUE(Decode(Encode(u), back));
  EXPECT_FALSE(back.isOpen.has_value());
  EXPECT_EQ(back.isVisible, std::optional<bool>(false));
  EXPECT_FALSE(back.properties.has_value());
}

TEST(ProtocolTest, TruncatedExtendedOrForeignPacketsAreRefused) {
  for (auto& s : Samples()) {
    SCOPED_TRACE(s.name);
    for (size_t n = 0; n < s.packet.size(); ++n)
      EXPECT_FALSE(s.decode(std::span(s.packet).first(n))) << "prefix " << n;
    auto longer = s.packet;
    // Decoders must use up the whole packet. For the join lobby sample the extra 0 stands where a
    // wish count would be, and is still refused.
    longer.push_back(0);
    EXPECT_FALSE(s.decode(longer));
    auto other = s.packet;
    other[0] = kWireVersion + 1;
    EXPECT_FALSE(s.decode(other));
    // Each decoder takes only its own type.
    for (auto& t : Samples()) {
      // Byte 1 is the message type, so this skips the sample's own packet.
      if (t.packet[1] == s.packet[1]) continue;
      EXPECT_FALSE(s.decode(t.packet)) << t.name;
    }
  }
}

TEST(ProtocolTest, ValuesOutOfRangeAreRefused) {
  // A property that is neither int nor string, and a duplicate key.
  WireWriter w;
  w.U8(kWireVersion);
  w.U8(static_cast<uint8_t>(MsgType::JoinLobby));
  // The length matches the three bytes, so only the text itself can be at fault.
  w.VarU(3);
  w.Raw("\xff\xfe\xfd", 3);  // not UTF-8
  JoinLobbyMsg lobby;
  EXPECT_FALSE(Decode(w.Buffer(), lobby));

  auto props = [](uint8_t kind, int count) {
    WireWriter p;
    p.U8(kWireVersion);
    p.U8(static_cast<uint8_t>(MsgType::UpdateSession));
    // Two zeros mark the first two optional fields as absent; the true after them announces the
    // properties.
    p.U8(0);
    p.U8(0);
    p.Bool(true);
    p.VarU(count);
    for (int i = 0; i < count; ++i) {
      p.String("k");
      p.U8(kind);
      p.VarI(1);
    }
    return p.Take();
  };
  UpdateSessionMsg u;
  // The control case: it shows that the layout built above is right, so the next two refusals come
  // from the changed kind or count.
  EXPECT_TRUE(Decode(props(0, 1), u));
  EXPECT_FALSE(Decode(props(2, 1), u));  // unknown kind
  EXPECT_FALSE(Decode(props(0, 2), u));  // the same key twice

  HelloResultMsg h;
  std::vector<uint8_t> badStatus{kWireVersion, static_cast<uint8_t>(MsgType::HelloResult), 9};
  EXPECT_FALSE(Decode(badStatus, h));

  SessionListMsg list;
  WireWriter many;
  many.U8(kWireVersion);
  many.U8(static_cast<uint8_t>(MsgType::SessionList));
  many.VarU(kMaxSessionsPerList + 1);
  EXPECT_FALSE(Decode(many.Buffer(), list));
}

TEST(ProtocolTest, PayloadCarriersViewTheirPayload) {
  std::vector<uint8_t> payload{1, 2, 3};
  auto toAll = EncodePayload(MsgType::ToAll, payload);
  // A span owns nothing, so the packet must outlive the view.
  std::span<const uint8_t> view;
  ASSERT_TRUE(DecodePayload(toAll, MsgType::ToAll, view));
  EXPECT_EQ(std::vector<uint8_t>(view.begin(), view.end()), payload);
  EXPECT_FALSE(DecodePayload(toAll, MsgType::ToHost, view));

  auto forPlayer = EncodePayloadFor(MsgType::ToPlayer, 5, payload);
  uint32_t id;
  ASSERT_TRUE(DecodePayloadFor(forPlayer, MsgType::ToPlayer, id, view));
  EXPECT_EQ(id, 5u);
  EXPECT_EQ(view.size(), 3u);
  EXPECT_FALSE(DecodePayloadFor(std::span(forPlayer).first(4), MsgType::ToPlayer, id, view));
}

TEST(ProtocolTest, APongIsNeverLargerThanItsPing) {
  // Answering a ping with one pong therefore never sends more bytes than came in.
  auto ping = Encode(PingMsg{1, 0});
  auto pong = Encode(PongMsg{1});
  EXPECT_LE(pong.size(), ping.size());
}

}  // namespace
