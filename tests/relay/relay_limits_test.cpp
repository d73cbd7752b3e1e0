// The relay logic against hostile peers: size limits per kind, sender budgets, receivers that
// are never dropped for another peer's traffic, room-name lookup limits, peers per address,
// idle and failing links, lobby answers within their byte budget, and bounded warnings.

#include <gtest/gtest.h>

#include "tests/relay/relay_fixture.h"

namespace {

using namespace relaytest;
using net::DisconnectCode;

struct OnlyGoodTokens : relay::AuthVerifier {
  relay::AuthResult Verify(std::string_view token) override {
    return token == "good" ? relay::AuthResult::Ok : relay::AuthResult::Refused;
  }
};

relay::RelayOptions LimitOptions() {
  relay::RelayOptions o;
  o.regions = {"eu"};
  o.idleTimeoutSeconds = 5;
  return o;
}

class RelayLimits : public RelayHarness {
 protected:
  RelayLimits() : RelayLimits(LimitOptions()) {}
  explicit RelayLimits(relay::RelayOptions o) : RelayHarness(WithCapture(std::move(o))) {}

  relay::RelayOptions WithCapture(relay::RelayOptions o) {
    o.warn = [this](const std::string& line) { lines.push_back(line); };
    return o;
  }

  // A room "ROOM1" hosted by peer 1 with clients 2..(1 + clients).
  void Room(int clients) {
    Host(1);
    for (int i = 0; i < clients; ++i) Join(1, static_cast<PeerId>(2 + i));
  }
  std::vector<uint8_t> Sequenced(MsgType type, uint32_t seq, size_t size) {
    std::vector<uint8_t> payload(size, 7);
    for (int i = 0; i < 4; ++i) payload[i] = static_cast<uint8_t>(seq >> (8 * i));
    return net::EncodePayload(type, payload);
  }
  static uint32_t SeqOf(const Sent& s) {
    uint32_t from;
    std::span<const uint8_t> p;
    if (!net::DecodePayloadFor(s.data, MsgType::FromClient, from, p) || p.size() < 4) return ~0u;
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  }
  size_t LinesWith(const std::string& fragment) const {
    size_t n = 0;
    for (auto& l : lines) n += l.find(fragment) != std::string::npos;
    return n;
  }

  std::vector<std::string> lines;
};

TEST_F(RelayLimits, EachKindHasItsSizeLimit) {
  Room(1);
  struct Case {
    const char* what;
    PeerId from;
    PeerId to;
    MsgType type;
    MsgType arrives;
  };
  const Case cases[] = {
      {"client to host", 2, 1, MsgType::ToHost, MsgType::FromClient},
      {"voice", 2, 1, MsgType::Voice, MsgType::VoiceFrom},
      {"host stream", 1, 2, MsgType::ToAll, MsgType::FromHost},
      {"host to one player", 1, 2, MsgType::ToPlayer, MsgType::FromHost},
  };
  for (const Case& c : cases) {
    size_t header = c.type == MsgType::ToPlayer ? 6 : 2;
    auto packet = [&](size_t size) {
      std::vector<uint8_t> payload(size - header, 1);
      return c.type == MsgType::ToPlayer ? net::EncodePayloadFor(c.type, 2, payload)
                                         : net::EncodePayload(c.type, payload);
    };
    size_t limit = net::MaxPacketBytes(c.type);
    size_t before = out.To(c.to, c.arrives).size();
    uint64_t oversized = server.Stats().oversized;
    Packet(c.from, packet(limit),
           c.type == MsgType::Voice ? Channel::Unreliable : Channel::Reliable);
    EXPECT_EQ(out.To(c.to, c.arrives).size(), before + 1) << c.what;
    Packet(c.from, packet(limit + 1),
           c.type == MsgType::Voice ? Channel::Unreliable : Channel::Reliable);
    EXPECT_EQ(out.To(c.to, c.arrives).size(), before + 1) << c.what << ": over the limit";
    EXPECT_EQ(server.Stats().oversized, oversized + 1) << c.what;
    Advance(2);  // budgets refill
  }
  EXPECT_EQ(net::MaxPacketBytes(MsgType::ToHost), 2 + net::kMaxClientPayloadBytes);
  EXPECT_TRUE(out.dropped.empty());
}

TEST_F(RelayLimits, AFloodingClientIsThrottledThenDroppedAndTheHostStays) {
  Room(2);
  // 12,000 legal 500-byte messages at once: some go through, some wait, then the sender goes.
  for (uint32_t i = 0; i < 12000 && !DroppedAtAll(2); ++i)
    Packet(2, Sequenced(MsgType::ToHost, i, 500));
  EXPECT_TRUE(Dropped(2, DisconnectCode::RateLimited));
  EXPECT_FALSE(DroppedAtAll(1));
  EXPECT_FALSE(DroppedAtAll(3));
  EXPECT_EQ(server.SessionCount(), 1u);
  size_t reached = out.To(1, MsgType::FromClient).size();
  EXPECT_LT(reached, 1200u);
  EXPECT_GT(server.Stats().throttled, 0u);
  EXPECT_EQ(server.Stats().droppedForRate, 1u);

  // A smaller overrun only waits: everything arrives, in order, once the budget refills.
  out.sent.clear();
  for (uint32_t i = 0; i < 800; ++i) Packet(3, Sequenced(MsgType::ToHost, i, 500));
  EXPECT_LT(out.To(1, MsgType::FromClient).size(), 800u);
  for (int s = 0; s < 20; ++s) Advance(0.25);
  auto got = out.To(1, MsgType::FromClient);
  ASSERT_EQ(got.size(), 800u);
  for (uint32_t i = 0; i < got.size(); ++i) ASSERT_EQ(SeqOf(got[i]), i);
  EXPECT_FALSE(DroppedAtAll(3));
  EXPECT_LE(LinesWith("throttled"), 5u);
}

TEST_F(RelayLimits, TrafficTowardsACongestedHostWaitsAndVoiceSkipsIt) {
  Room(2);
  out.queued[1] = 5u << 20;  // the host is not reading for the moment
  for (uint32_t i = 0; i < 5; ++i) Packet(2, Sequenced(MsgType::ToHost, i, 100));
  Packet(3, net::EncodePayload(MsgType::Voice, std::vector<uint8_t>(100, 1)), Channel::Unreliable);
  Packet(3, Sequenced(MsgType::ToHost, 0, 100), Channel::Unreliable);
  EXPECT_TRUE(out.To(1, MsgType::FromClient).empty());
  EXPECT_TRUE(out.To(1, MsgType::VoiceFrom).empty());
  EXPECT_EQ(out.To(2, MsgType::VoiceFrom).size(), 1u);
  EXPECT_EQ(server.Stats().voiceSkipped, 1u);
  // Notices about the room still reach it; nothing the others sent drops it.
  server.OnPeerDisconnected(3, now);
  EXPECT_EQ(out.To(1, MsgType::PlayerLeft).size(), 1u);
  Advance(1);
  EXPECT_FALSE(DroppedAtAll(1));
  EXPECT_FALSE(DroppedAtAll(2));

  out.queued[1] = 0;
  Advance(0.01);
  auto got = out.To(1, MsgType::FromClient);
  ASSERT_EQ(got.size(), 5u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(SeqOf(got[i]), i);
}

TEST_F(RelayLimits, AnHonestRoomAtFullSpeedIsNeverHeldBack) {
  Room(7);
  // The joiners' snapshots, then ten seconds of a busy game: a 5 KB tick 60 times a second,
  // every client's input each tick and an RPC every other tick, and all eight voices.
  for (PeerId c = 2; c <= 8; ++c)
    Packet(1, net::EncodePayloadFor(MsgType::ToPlayer, c, std::vector<uint8_t>(200 * 1024, 3)));
  for (int tick = 0; tick < 600; ++tick) {
    out.sent.clear();
    Packet(1, net::EncodePayload(MsgType::ToAll, std::vector<uint8_t>(5000, 1)));
    for (PeerId c = 2; c <= 8; ++c) {
      Packet(c, net::EncodePayload(MsgType::ToHost, std::vector<uint8_t>(400, 2)),
             Channel::Unreliable);
      if (tick % 2 == 0)
        Packet(c, net::EncodePayload(MsgType::ToHost, std::vector<uint8_t>(300, 4)));
    }
    if (tick % 6 < 5)  // 50 frames a second
      for (PeerId m = 1; m <= 8; ++m)
        Packet(m, net::EncodePayload(MsgType::Voice, std::vector<uint8_t>(160, 5)),
               Channel::Unreliable);
    Advance(1.0 / 60);
  }
  const relay::RelayStats& s = server.Stats();
  EXPECT_EQ(s.throttled, 0u);
  EXPECT_EQ(s.droppedOverBudget, 0u);
  EXPECT_EQ(s.droppedForRate, 0u);
  EXPECT_EQ(s.voiceSkipped, 0u);
  EXPECT_TRUE(out.dropped.empty());
}

TEST_F(RelayLimits, RoomNameLookupsCountMissesPerLinkAndPerAddressAcrossReconnects) {
  Hello(1, "eu", "10.0.0.9");
  Packet(1, net::Encode(net::CreateSessionMsg{"SECRT", 8, true, false, {}}));
  auto lastCreate = [&](PeerId p) {
    net::CreateResultMsg m;
    auto got = out.To(p, MsgType::CreateResult);
    return !got.empty() && net::Decode(got.back().data, m) ? m.status : net::CreateStatus::Invalid;
  };
  ASSERT_EQ(lastCreate(1), net::CreateStatus::Ok);

  // A party behind one address: a browse that names the room and a join that finds it cost
  // nothing, however many players come.
  for (PeerId p = 40; p < 64; p += 2) {
    Hello(p, "eu", "10.0.0.3");
    Packet(p, net::Encode(net::JoinLobbyMsg{"SECRT"}));
    net::SessionListMsg list;
    ASSERT_TRUE(net::Decode(out.To(p, MsgType::SessionList).back().data, list));
    EXPECT_FALSE(list.lookupRefused);
    Hello(p + 1, "eu", "10.0.0.3");
    Packet(p + 1, net::Encode(net::JoinSessionMsg{"SECRT", {}}));
    server.OnPeerDisconnected(p, now);
    server.OnPeerDisconnected(p + 1, now);
  }
  EXPECT_EQ(out.To(1, MsgType::ConnectRequest).size(), 12u);

  // Codes that do not exist count twice: five misses use a link's burst of ten, the next is
  // refused, and a link that looks again after a refusal is dropped.
  Hello(10, "eu", "10.0.0.1");
  int answered = 0;
  for (int i = 0; i < 6; ++i) {
    Packet(10, net::Encode(net::JoinSessionMsg{"CODE" + std::to_string(i), {}}));
    if (LastJoin(10) == net::JoinStatus::NotFound) ++answered;
  }
  EXPECT_EQ(answered, 5);
  EXPECT_EQ(LastJoin(10), net::JoinStatus::RateLimited);
  Packet(10, net::Encode(net::JoinSessionMsg{"CODE9", {}}));
  EXPECT_TRUE(Dropped(10, DisconnectCode::RateLimited));
  // A new link of the address starts with its own burst, but within what the address has
  // left of its larger one (twenty, less the ten missed and two refused).
  Hello(11, "eu", "10.0.0.1");
  answered = 0;
  for (int i = 0; i < 5; ++i) {
    Packet(11, net::Encode(net::JoinSessionMsg{"MORE" + std::to_string(i), {}}));
    if (LastJoin(11) == net::JoinStatus::NotFound) ++answered;
  }
  EXPECT_EQ(answered, 4);
  EXPECT_EQ(LastJoin(11), net::JoinStatus::RateLimited);
  // Nothing is looked up for the address now: not a code it has, nor a creation or a browse.
  Hello(12, "eu", "10.0.0.1");
  Packet(12, net::Encode(net::JoinSessionMsg{"SECRT", {}}));
  EXPECT_EQ(LastJoin(12), net::JoinStatus::RateLimited);
  EXPECT_EQ(out.To(1, MsgType::ConnectRequest).size(), 12u);
  Hello(13, "eu", "10.0.0.1");
  Packet(13, net::Encode(net::CreateSessionMsg{"SECRT", 8, true, true, {}}));
  EXPECT_EQ(lastCreate(13), net::CreateStatus::RateLimited);
  Hello(14, "eu", "10.0.0.1");
  Packet(14, net::Encode(net::JoinLobbyMsg{"SECRT"}));
  net::SessionListMsg list;
  ASSERT_TRUE(net::Decode(out.To(14, MsgType::SessionList).back().data, list));
  EXPECT_TRUE(list.lookupRefused);
  EXPECT_TRUE(list.sessions.empty());  // the private room stays hidden

  // Another address finds the room at once.
  Hello(20, "eu", "10.0.0.2");
  Packet(20, net::Encode(net::JoinSessionMsg{"SECRT", {}}));
  EXPECT_EQ(out.To(1, MsgType::ConnectRequest).size(), 13u);

  // Waiting is the way back, and hammering made the wait longer: half a minute is not enough.
  Advance(30);
  Hello(15, "eu", "10.0.0.1");
  Packet(15, net::Encode(net::JoinSessionMsg{"LATER0", {}}));
  EXPECT_EQ(LastJoin(15), net::JoinStatus::RateLimited);
  Advance(300);
  Hello(16, "eu", "10.0.0.1");
  int later = 0;
  for (int i = 1; i < 10; ++i) {
    Packet(16, net::Encode(net::JoinSessionMsg{"LATER" + std::to_string(i), {}}));
    if (LastJoin(16) == net::JoinStatus::NotFound) ++later;
  }
  EXPECT_EQ(later, 5);

  // Without an address only the link's own allowance counts.
  Hello(30);
  for (int i = 0; i < 6; ++i)
    Packet(30, net::Encode(net::JoinSessionMsg{"NOADR" + std::to_string(i), {}}));
  EXPECT_EQ(LastJoin(30), net::JoinStatus::RateLimited);
  Hello(31);
  Packet(31, net::Encode(net::JoinSessionMsg{"NOADR9", {}}));
  EXPECT_EQ(LastJoin(31), net::JoinStatus::NotFound);
  EXPECT_GE(server.Stats().lookupsRefused, 5u);
}

class RelayRefusals : public RelayLimits {
 protected:
  static relay::RelayOptions Options() {
    relay::RelayOptions o = LimitOptions();
    o.refusalsPerSecond = 10;  // twenty answered at once, ten a second after
    return o;
  }
  RelayRefusals() : RelayLimits(Options()) {}
};

TEST_F(RelayRefusals, RefusalsFromManyAddressesCostABoundedRateOfAnswersAndOfLines) {
  // 200 addresses, each trying codes until its link is refused: every address gets its five
  // misses, but of the 200 refusals the relay answers twenty and drops the other links.
  auto answers = [&] {
    size_t n = 0;
    for (auto& s : out.sent) {
      net::MsgType t;
      n += net::PeekType(s.data, t) && t == MsgType::JoinResult;
    }
    return n;
  };
  for (int a = 0; a < 200; ++a) {
    auto peer = static_cast<PeerId>(100 + a);
    Hello(peer, "eu", "10.1.0." + std::to_string(a));
    for (int i = 0; i < 8 && !DroppedAtAll(peer); ++i)
      Packet(peer, net::Encode(net::JoinSessionMsg{"C" + std::to_string(a * 10 + i), {}}));
  }
  EXPECT_EQ(answers(), 200u * 5 + 20);
  // The twenty answered asked again, and went too.
  EXPECT_EQ(server.Stats().lookupsRefused, 220u);
  EXPECT_EQ(server.Stats().refusalsUnanswered, 200u);
  EXPECT_EQ(out.dropped.size(), 200u);
  for (auto& [peer, code] : out.dropped) EXPECT_EQ(code, DisconnectCode::RateLimited);
  // The log: a bounded number of lines for all of them, then one summary.
  EXPECT_LE(lines.size(), 40u);
  Advance(11);
  EXPECT_EQ(LinesWith(" peers in the last "), 1u) << lines.back();
  EXPECT_LE(lines.size(), 41u);
}

class RelayRoomCap : public RelayLimits {
 protected:
  static relay::RelayOptions Options() {
    relay::RelayOptions o = LimitOptions();
    o.maxRoomsPerAddress = 3;
    return o;
  }
  RelayRoomCap() : RelayLimits(Options()) {}
  net::CreateStatus Create(PeerId p, const std::string& address, const std::string& name) {
    Hello(p, "eu", address);
    Packet(p, net::Encode(net::CreateSessionMsg{name, 8, true, true, {}}));
    net::CreateResultMsg m;
    auto got = out.To(p, MsgType::CreateResult);
    return !got.empty() && net::Decode(got.back().data, m) ? m.status : net::CreateStatus::Invalid;
  }
};

TEST_F(RelayRoomCap, OneAddressHostsNoMoreRoomsThanItsCap) {
  using S = net::CreateStatus;
  EXPECT_EQ(Create(1, "10.0.0.5", "R1"), S::Ok);
  EXPECT_EQ(Create(2, "10.0.0.5", "R2"), S::Ok);
  EXPECT_EQ(Create(3, "10.0.0.5", "R3"), S::Ok);
  EXPECT_EQ(Create(4, "10.0.0.5", "R4"), S::TooManyRooms);
  EXPECT_EQ(Create(5, "10.0.0.6", "R5"), S::Ok);  // another address
  EXPECT_EQ(Create(6, "", "R6"), S::Ok);          // no known address
  EXPECT_EQ(server.Stats().roomsRefused, 1u);
  // A room that closes frees its place.
  server.OnPeerDisconnected(2, now);
  EXPECT_EQ(Create(7, "10.0.0.5", "R7"), S::Ok);
  EXPECT_EQ(server.SessionCount(), 5u);
}

class RelayPeerCap : public RelayLimits {
 protected:
  static relay::RelayOptions Options() {
    relay::RelayOptions o = LimitOptions();
    o.maxPeersPerAddress = 3;
    return o;
  }
  RelayPeerCap() : RelayLimits(Options()) {}
};

TEST_F(RelayPeerCap, OneAddressHoldsNoMoreThanItsCap) {
  for (PeerId p = 1; p <= 5; ++p) server.OnPeerConnected(p, now, "10.0.0.5");
  EXPECT_FALSE(DroppedAtAll(3));
  EXPECT_TRUE(Dropped(4, DisconnectCode::TooManyPeers));
  EXPECT_TRUE(Dropped(5, DisconnectCode::TooManyPeers));
  EXPECT_EQ(server.Stats().peersRefused, 2u);
  // Other addresses, and peers of no known address, are not counted with it.
  server.OnPeerConnected(6, now, "10.0.0.6");
  server.OnPeerConnected(7, now);
  EXPECT_FALSE(DroppedAtAll(6));
  EXPECT_FALSE(DroppedAtAll(7));
  // A freed slot is the address's again.
  server.OnPeerDisconnected(1, now);
  server.OnPeerConnected(8, now, "10.0.0.5");
  EXPECT_FALSE(DroppedAtAll(8));
  EXPECT_EQ(server.PeerCount(), 5u);
  // An address with no peers and a full allowance is forgotten.
  for (PeerId p : {2, 3, 6, 7, 8}) server.OnPeerDisconnected(p, now);
  Advance(2);
  EXPECT_EQ(server.TrackedAddresses(), 0u);
}

class RelayHellos : public RelayLimits {
 protected:
  static relay::RelayOptions Options() {
    relay::RelayOptions o = LimitOptions();
    o.auth = &verifier;
    return o;
  }
  RelayHellos() : RelayLimits(Options()) {}
  void SayHello(PeerId p, const std::string& token) {
    Packet(p, net::Encode(net::HelloMsg{net::kProtocolVersion, "eu", token}));
  }
  std::vector<net::HelloStatus> Answers(PeerId p) {
    std::vector<net::HelloStatus> out_;
    for (auto& s : out.To(p, MsgType::HelloResult)) {
      net::HelloResultMsg m;
      if (net::Decode(s.data, m)) out_.push_back(m.status);
    }
    return out_;
  }
  static inline OnlyGoodTokens verifier;
};

TEST_F(RelayHellos, IdleAndFailingLinksAreDropped) {
  using S = net::HelloStatus;
  // Said Hello and joined nothing.
  server.OnPeerConnected(1, now);
  SayHello(1, "good");
  // In a lobby: it joined something.
  server.OnPeerConnected(2, now);
  SayHello(2, "good");
  Packet(2, net::Encode(net::JoinLobbyMsg{""}));
  // A join that found nothing joined nothing.
  server.OnPeerConnected(3, now);
  SayHello(3, "good");
  Advance(3);
  Packet(3, net::Encode(net::JoinSessionMsg{"NOPE1", {}}));
  Advance(1.5);
  EXPECT_TRUE(out.dropped.empty());
  Advance(1);
  EXPECT_TRUE(Dropped(1, DisconnectCode::Timeout));
  EXPECT_TRUE(Dropped(3, DisconnectCode::Timeout));
  Advance(10);
  EXPECT_FALSE(DroppedAtAll(2));
  EXPECT_EQ(server.Stats().idleDropped, 2u);

  // Three refused Hellos end the link.
  server.OnPeerConnected(4, now);
  SayHello(4, "bad1");
  SayHello(4, "bad2");
  EXPECT_FALSE(DroppedAtAll(4));
  SayHello(4, "bad3");
  EXPECT_EQ(Answers(4), (std::vector<S>{S::AuthFailed, S::AuthFailed, S::AuthFailed}));
  EXPECT_TRUE(Dropped(4, DisconnectCode::AuthFailed));

  // A token too long to check is answered, not met with silence.
  server.OnPeerConnected(5, now);
  SayHello(5, std::string(net::kMaxAuthTokenLength + 1, 'x'));
  EXPECT_EQ(Answers(5), std::vector<S>{S::AuthFailed});
  EXPECT_EQ(LinesWith("the token is too long"), 1u);
}

class RelayLobbyBudget : public RelayLimits {
 protected:
  static relay::RelayOptions Options() {
    relay::RelayOptions o = LimitOptions();
    o.lobbyListBytes = 4096;
    return o;
  }
  RelayLobbyBudget() : RelayLimits(Options()) {}

  // Hosts a room with about 100 bytes of properties.
  void Room(PeerId host, const std::string& name, bool open, bool visible) {
    Hello(host);
    net::CreateSessionMsg m{name, 8, open, visible, {}};
    m.properties["pad"] = std::string(90, 'p');
    m.properties["lobbyType"] = 1;
    Packet(host, net::Encode(m));
  }
  net::SessionListMsg LastList(PeerId p) {
    net::SessionListMsg m;
    auto got = out.To(p, MsgType::SessionList);
    EXPECT_FALSE(got.empty());
    if (!got.empty()) {
      EXPECT_TRUE(net::Decode(got.back().data, m));
      EXPECT_LE(got.back().data.size(), 4096u + 16);
    }
    return m;
  }
};

TEST_F(RelayLobbyBudget, ALongListIsCutWithTheNamedRoomFirstAndTheNewestOpenOnesNext) {
  Room(1, "NAMED", true, false);  // the oldest, and private
  for (int i = 0; i < 100; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "R%03d", i);
    Room(static_cast<PeerId>(100 + i), name, i % 10 != 0, true);
  }
  Hello(2);
  Packet(2, net::Encode(net::JoinLobbyMsg{"NAMED"}));
  net::SessionListMsg named = LastList(2);
  EXPECT_TRUE(named.truncated);
  ASSERT_GT(named.sessions.size(), 3u);
  EXPECT_EQ(named.sessions[0].name, "NAMED");
  EXPECT_EQ(named.sessions[1].name, "R099");
  EXPECT_EQ(named.sessions[2].name, "R098");
  for (auto& s : named.sessions) EXPECT_TRUE(s.isOpen) << s.name;  // closed ones come last

  Hello(3);
  Packet(3, net::Encode(net::JoinLobbyMsg{""}));
  net::SessionListMsg plain = LastList(3);
  EXPECT_TRUE(plain.truncated);
  EXPECT_EQ(plain.sessions[0].name, "R099");
  for (auto& s : plain.sessions) EXPECT_NE(s.name, "NAMED");
  EXPECT_GE(server.Stats().listsTruncated, 2u);

  // Asking again and again gets no more answers than the push interval allows.
  size_t before = out.To(3, MsgType::SessionList).size();
  for (int i = 0; i < 50; ++i) Packet(3, net::Encode(net::JoinLobbyMsg{""}));
  EXPECT_EQ(out.To(3, MsgType::SessionList).size(), before);
  Advance(0.5);
  EXPECT_EQ(out.To(3, MsgType::SessionList).size(), before + 1);
}

TEST_F(RelayLobbyBudget, AMatchmakingBrowseListsTheRoomsItCanJoinFirstTheLongestWaitingFirst) {
  // The room that waits for a second player is the oldest; a hundred newer rooms follow, open
  // but of another version, or of this version without a free seat.
  auto room = [&](PeerId host, const std::string& name, const std::string& version, int seats) {
    Hello(host);
    net::CreateSessionMsg m{name, 8, true, true, {}};
    m.properties["pad"] = std::string(90, 'p');
    m.properties["appCompatVer"] = version;
    m.properties["mmSlots"] = seats;
    Packet(host, net::Encode(m));
  };
  room(1, "WAITS", "1.4", 3);
  room(2, "ALSO1", "1.4", 1);
  for (int i = 0; i < 100; ++i)
    room(static_cast<PeerId>(100 + i), "N" + std::to_string(i), i % 2 ? "1.3" : "1.4",
         i % 2 ? 3 : 0);
  // A plain browse sees the newest first and loses the waiting room past its budget.
  Hello(3);
  Packet(3, net::Encode(net::JoinLobbyMsg{""}));
  net::SessionListMsg plain = LastList(3);
  EXPECT_TRUE(plain.truncated);
  for (auto& s : plain.sessions) EXPECT_NE(s.name, "WAITS");
  // A matchmaking browse names what it can join, and gets those first, oldest first.
  using C = net::PropertyCondition;
  Hello(4);
  Packet(4, net::Encode(net::JoinLobbyMsg{
                "", {C{"appCompatVer", C::Op::Equals, "1.4"}, C{"mmSlots", C::Op::AtLeast, 1}}}));
  net::SessionListMsg preferred = LastList(4);
  ASSERT_GE(preferred.sessions.size(), 3u);
  EXPECT_EQ(preferred.sessions[0].name, "WAITS");
  EXPECT_EQ(preferred.sessions[1].name, "ALSO1");
  EXPECT_EQ(preferred.sessions[2].name, "N99");  // then the rest, newest first
  // A room that fills up, or closes, is no longer put first.
  Packet(1, net::Encode(net::UpdateSessionMsg{false, {}, {}}));
  Advance(0.5);
  EXPECT_EQ(LastList(4).sessions[0].name, "ALSO1");
}

TEST_F(RelayLimits, ARegionWithMoreRoomsThanTheListCapStillListsTheNamedOne) {
  Hello(1);
  Packet(1, net::Encode(net::CreateSessionMsg{"FIRST", 8, true, false, {}}));
  for (int i = 0; i < 600; ++i) {
    PeerId host = static_cast<PeerId>(1000 + i);
    Hello(host);
    Packet(host, net::Encode(net::CreateSessionMsg{"ROOM" + std::to_string(i), 8, true, true, {}}));
  }
  Hello(2);
  Packet(2, net::Encode(net::JoinLobbyMsg{"FIRST"}));
  net::SessionListMsg m;
  ASSERT_TRUE(net::Decode(out.To(2, MsgType::SessionList).back().data, m));
  ASSERT_FALSE(m.sessions.empty());
  EXPECT_EQ(m.sessions[0].name, "FIRST");
  EXPECT_EQ(m.sessions[1].name, "ROOM599");
  EXPECT_LE(m.sessions.size(), net::kMaxSessionsPerList);
  EXPECT_TRUE(m.truncated);
}

class RelayWarnings : public RelayLimits {
 protected:
  // No budget or strike count ends the flood early: only the warnings' own limit holds.
  static relay::RelayOptions Options() {
    relay::RelayOptions o = LimitOptions();
    o.maxMalformedPerPeer = 1000000;
    o.memberBudget = {1e9, 1e9, 1e12, 1e12, 1u << 20, 1u << 30};
    return o;
  }
  RelayWarnings() : RelayLimits(Options()) {}
};

TEST_F(RelayWarnings, WarningsAreCountedPerSourceSummarisedAndNeverSilencedForGood) {
  Hello(1, "eu", "10.0.0.7");
  Hello(2, "eu", "10.0.0.8");
  for (PeerId p : {1, 2}) Packet(p, net::Encode(net::JoinLobbyMsg{""}));  // not idle
  std::vector<uint8_t> junk{net::kWireVersion, static_cast<uint8_t>(MsgType::Kick), 0xff};
  for (int i = 0; i < 20000; ++i) Packet(1, junk);
  Packet(2, junk);
  EXPECT_EQ(LinesWith("(10.0.0.7): sent a malformed packet"), 5u);
  EXPECT_EQ(LinesWith("(10.0.0.8): sent a malformed packet"), 1u);
  Advance(11);
  EXPECT_EQ(LinesWith("19995 more from peer 10.0.0.7 in the last"), 1u);
  // The next window speaks again.
  Packet(1, junk);
  EXPECT_EQ(LinesWith("(10.0.0.7): sent a malformed packet"), 6u);
  EXPECT_LT(lines.size(), 20u);
  EXPECT_EQ(server.Stats().malformed, 20002u);
}

}  // namespace
