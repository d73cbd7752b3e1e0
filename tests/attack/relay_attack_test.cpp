// Attacks on a real partyrelay and headless peers: floods from a room member, brute-force runs
// on room codes from one address and from two hundred, one address taking every slot, idle and
// failing links, and log floods. Each test reproduces a way one attacker used to close a room,
// find a private one, hold the relay or flood its logs, and shows that it now holds. And what
// the players are told when their host dies or the relay stops.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <regex>
#include <set>

#include "relay/auth_token.h"
#include "tests/attack/attack_fixture.h"

namespace attack {
namespace {

using net::MsgType;
using Clock = std::chrono::steady_clock;

// Joins `room` as a member: Hello, then the join the host accepts.
bool JoinAsMember(HostileClient& c, int link, const std::string& room) {
  if (!c.Until([&] { return c.At(link).connected; }, 3)) return false;
  c.Hello(link);
  c.Join(link, room);
  return c.Until([&] { return c.LastJoin(link).has_value(); }, 5) &&
         c.LastJoin(link)->status == net::JoinStatus::Ok;
}

TEST_F(AttackTest, AMemberCannotCloseTheRoom) {
  StartRelay();
  Process& host = Peer("host", "FLOOD", 60);
  ASSERT_NE(host.WaitFor("start ok", 10), "") << host.Output();

  HostileClient attacker("127.0.0.2", 8);
  ASSERT_TRUE(attacker.Ok()) << attacker.Error();
  int big = attacker.Open(port_), voice = attacker.Open(port_), rpcs = attacker.Open(port_);
  for (int link : {big, voice, rpcs}) ASSERT_TRUE(JoinAsMember(attacker, link, "FLOOD"));

  // Two 2.5 MB messages to the host and one 4.2 MB voice datagram: over every kind's limit.
  std::vector<uint8_t> huge(2'500'000, 1);
  attacker.Send(big, net::EncodePayload(MsgType::ToHost, huge));
  attacker.Send(big, net::EncodePayload(MsgType::ToHost, huge));
  attacker.Send(voice, net::EncodePayload(MsgType::Voice, std::vector<uint8_t>(4'200'000, 2)),
                false);
  // RPCs naming an object that is not there, then 12,000 legal 500-byte RPCs the host must
  // refuse (a state-authority RPC of the first player's object).
  for (int i = 0; i < 3; ++i) attacker.Send(rpcs, RpcCall(999, 0, 0));
  std::vector<uint8_t> args(488, 'x');
  auto call = RpcCall(1, 0, 1, args);
  ASSERT_LE(call.size(), net::MaxPacketBytes(MsgType::ToHost));
  for (int i = 0; i < 12000; ++i) attacker.Send(rpcs, call);
  ASSERT_TRUE(attacker.Until([&] { return attacker.At(rpcs).gone; }, 20));
  EXPECT_EQ(attacker.At(rpcs).goneCode, static_cast<uint32_t>(net::DisconnectCode::RateLimited));

  // The room lives: an honest client joins and plays its part to the end.
  Process& client = Peer("join", "FLOOD");
  EXPECT_NE(client.WaitFor("state 42", 15), "") << client.Output();
  EXPECT_NE(client.WaitFor("shutdown 19", 10), "") << client.Output();  // kicked, as it asks
  EXPECT_FALSE(host.Saw("shutdown")) << host.Output();
  EXPECT_FALSE(host.Saw("Lost the cloud connection"));

  // The host's log stays bounded: a few refusals, the unknown object, then a summary.
  std::string summary = host.WaitFor("more from peer 4 in the last", 15);
  EXPECT_NE(summary, "") << host.Output();
  EXPECT_LE(Lines(host, "Dropped RPC RPC_Announce"), 5u);
  EXPECT_EQ(Lines(host, "it names unknown networked object 999"), 3u);
  EXPECT_LT(LineCount(host), 40u) << host.Output();
  EXPECT_NE(relay_->WaitFor("dropped for rate 1,", 5), "") << relay_->Output();
  // The packets over the largest size the relay takes were refused by ENet itself; the relay
  // still counts and names them.
  EXPECT_NE(relay_->WaitFor("oversized 2,", 5), "") << relay_->Output();
  EXPECT_GE(Lines(*relay_, "bytes, over the largest the relay takes"), 2u);
  std::printf("flood: of 12,000 RPCs the host was handed a few hundred: %s\n", summary.c_str());
}

TEST_F(AttackTest, ABruteForceRunFindsNothing) {
  // Ten seconds at six times the default lookup rate stand for a minute of the real thing.
  StartRelay({"--lookups-per-minute", "36", "--address-lookups-per-minute", "36"});
  Process& host = Peer("host", "QZ7KE", 60, /*hidden=*/true);
  ASSERT_NE(host.WaitFor("start ok", 10), "") << host.Output();

  std::vector<std::string> codes;
  for (int i = 0; i < 400; ++i) codes.push_back('C' + std::to_string(1000 + i));
  codes[100] = "QZ7KE";
  HostileClient attacker("127.0.0.3", 600);
  size_t next = 0, missed = 0, refused = 0, found = 0, dropped = 0;
  auto start = Clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  // Eight links at a time, each trying a code as soon as its last one is answered; a link the
  // relay drops is replaced at once, as an attacker would to start afresh.
  std::vector<int> links;
  std::map<int, size_t> answered;
  std::set<int> greeted;
  for (int i = 0; i < 8; ++i) links.push_back(attacker.Open(port_));
  while (elapsed() < 10.0) {
    attacker.Pump();
    for (size_t k = 0; k < links.size(); ++k) {
      int l = links[k];
      HostileClient::Link& link = attacker.At(l);
      if (link.gone) {
        if (!greeted.insert(-1 - l).second) continue;  // counted already
        if (link.goneCode == static_cast<uint32_t>(net::DisconnectCode::RateLimited)) ++dropped;
        if (attacker.Links() < 590) links[k] = attacker.Open(port_);
        continue;
      }
      if (!link.connected) continue;
      if (greeted.insert(l).second) {
        attacker.Hello(l);
        attacker.Join(l, codes[next++ % codes.size()]);
      }
      auto& results = link.received[MsgType::JoinResult];
      for (; answered[l] < results.size(); ++answered[l]) {
        net::JoinResultMsg m;
        ASSERT_TRUE(net::Decode(results[answered[l]], m));
        if (m.status == net::JoinStatus::NotFound)
          ++missed;
        else if (m.status == net::JoinStatus::RateLimited)
          ++refused;
        else
          ++found;
        attacker.Join(l, codes[next++ % codes.size()]);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A named browse is a lookup too, and shows nothing. (The relay first lets go of the links it
  // dropped: until then they count towards the address's peers.)
  attacker.PumpFor(1);
  int browse = attacker.Open(port_);
  ASSERT_TRUE(attacker.Until([&] { return attacker.At(browse).connected; }, 10));
  attacker.Hello(browse);
  attacker.Send(browse, net::Encode(net::JoinLobbyMsg{"QZ7KE"}));
  ASSERT_TRUE(attacker.Until(
      [&] { return attacker.Count(browse, MsgType::SessionList) > 0 || attacker.At(browse).gone; },
      3));
  if (auto* last = attacker.Last(browse, MsgType::SessionList)) {
    net::SessionListMsg list;
    ASSERT_TRUE(net::Decode(*last, list));
    EXPECT_TRUE(list.lookupRefused);
    for (auto& s : list.sessions) EXPECT_NE(s.name, "QZ7KE");
  }

  EXPECT_EQ(found, 0u);
  EXPECT_LE(missed, 15u);  // (20 + 6 a minute of the address's allowance) / 2 per miss
  EXPECT_GT(dropped, 20u);
  EXPECT_LT(refused, dropped);  // a link that asks again after a refusal is dropped
  EXPECT_FALSE(host.Saw("joined 2")) << host.Output();
  // The friend who has the code, from another address, gets in at once.
  Process& friendPeer = Peer("join", "QZ7KE");
  EXPECT_NE(friendPeer.WaitFor("start ok", 10), "") << friendPeer.Output();
  std::printf(
      "brute force: %zu codes answered in %.1f s (%.2f a second), %zu refusals answered, %zu "
      "links dropped\n",
      missed, elapsed(), missed / elapsed(), refused, dropped);
}

TEST_F(AttackTest, RefusalsFromTwoHundredAddressesCostTheRelayABoundedRate) {
  StartRelay();
  Process& host = Peer("host", "QZ7KE", 60, /*hidden=*/true);
  ASSERT_NE(host.WaitFor("start ok", 10), "") << host.Output();
  // Two hundred addresses with two links each try codes as fast as they are answered (and
  // reopen a link the relay drops) for five seconds.
  std::vector<std::unique_ptr<HostileClient>> attackers;
  for (int a = 0; a < 200; ++a) {
    attackers.push_back(std::make_unique<HostileClient>(
        "127.0." + std::to_string(20 + a / 100) + "." + std::to_string(10 + a % 100), 64));
    ASSERT_TRUE(attackers.back()->Ok()) << attackers.back()->Error();
  }
  struct LinkState {
    HostileClient* client;
    int link;
    bool greeted = false;
    size_t answered = 0;
    bool done = false;
  };
  std::vector<LinkState> links;
  for (auto& c : attackers)
    for (int i = 0; i < 2; ++i) links.push_back({c.get(), c->Open(port_)});
  size_t missed = 0, refused = 0, dropped = 0, found = 0, code = 0;
  auto start = Clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  auto join = [&](LinkState& s) {
    s.client->Join(s.link, "C" + std::to_string(100000 + code++ % 90000));
  };
  while (elapsed() < 5.0) {
    for (auto& c : attackers) c->Pump();
    for (LinkState& s : links) {
      if (s.done) continue;
      HostileClient::Link& link = s.client->At(s.link);
      if (link.gone) {
        dropped += link.goneCode == static_cast<uint32_t>(net::DisconnectCode::RateLimited);
        if (s.client->Links() < 60)
          s = {s.client, s.client->Open(port_)};
        else
          s.done = true;
        continue;
      }
      if (!link.connected) continue;
      if (!s.greeted) {
        s.greeted = true;
        s.client->Hello(s.link);
        join(s);
      }
      auto& results = link.received[MsgType::JoinResult];
      for (; s.answered < results.size(); ++s.answered) {
        net::JoinResultMsg m;
        if (!net::Decode(results[s.answered], m)) continue;
        missed += m.status == net::JoinStatus::NotFound;
        refused += m.status == net::JoinStatus::RateLimited;
        found += m.status == net::JoinStatus::Ok;
        join(s);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  double seconds = elapsed();
  EXPECT_EQ(found, 0u);
  // Each address has its allowance (ten misses at once) and no more, and of the refusals the
  // relay answers twenty a second (forty at once): the rest cost it a dropped link.
  EXPECT_LE(missed, 200u * 11);
  EXPECT_LE(refused, 40 + 20 * seconds + 20);
  // The relay's log: a bounded number of lines for all of them, then summaries.
  relay_->WaitFor("peers in the last", 12);
  EXPECT_LT(Lines(*relay_, "[Relay] Peer "), 150u);
  EXPECT_TRUE(relay_->Saw("peers in the last")) << relay_->Output().substr(0, 3000);
  EXPECT_FALSE(host.Saw("shutdown")) << host.Output();
  std::printf(
      "200 addresses: %zu codes answered and %zu refusals answered in %.1f s (%.0f answers a "
      "second for the whole relay), %zu links dropped\n",
      missed, refused, seconds, (missed + refused) / seconds, dropped);
}

TEST_F(AttackTest, OneAddressCannotHoldTheRelaysSlots) {
  StartRelay({"--idle-timeout", "2"});
  HostileClient attacker("127.0.0.4", 128);
  std::vector<int> links;
  for (int i = 0; i < 100; ++i) links.push_back(attacker.Open(port_));
  attacker.PumpFor(1.5);
  auto holding = [&] {
    size_t n = 0;
    for (int l : links) n += attacker.At(l).connected && !attacker.At(l).gone;
    return n;
  };
  // On a loaded machine the refusals can still be on their way: wait for them to settle.
  attacker.Until([&] { return holding() == 64; }, 10);
  attacker.PumpFor(0.5);
  size_t refusedWithCode = 0;
  for (int l : links)
    refusedWithCode +=
        attacker.At(l).goneCode == static_cast<uint32_t>(net::DisconnectCode::TooManyPeers);
  EXPECT_EQ(holding(), 64u);       // a party's apps fit; the relay's 1,024 slots stay for others
  EXPECT_GE(refusedWithCode, 1u);  // told why; the rest are not answered at all
  // An honest host elsewhere still gets a slot.
  Process& host = Peer("host", "SLOTS", 20);
  EXPECT_NE(host.WaitFor("start ok", 10), "") << host.Output();

  // Links that say Hello and join nothing are let go.
  std::vector<int> greeted;
  for (int l : links)
    if (attacker.At(l).connected && !attacker.At(l).gone) greeted.push_back(l);
  for (int l : greeted) attacker.Hello(l);
  ASSERT_TRUE(attacker.Until(
      [&] {
        for (int l : greeted)
          if (!attacker.At(l).gone) return false;
        return true;
      },
      6));
  for (int l : greeted)
    EXPECT_EQ(attacker.At(l).goneCode, static_cast<uint32_t>(net::DisconnectCode::Timeout));
  std::printf("slots: one address held %d of %zu links at once\n", 64, links.size());
}

TEST_F(AttackTest, FailingAndOversizedHellosAreRefused) {
  std::string secretFile = (dir_ / "secret").string();
  std::ofstream(secretFile) << "attack-secret\n";
  StartRelay({"--auth-secret-file", secretFile});
  int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  std::string good = relay::SignToken("attack-secret", "a", now + 300);
  HostileClient attacker("127.0.0.6", 8);
  int failing = attacker.Open(port_), oversized = attacker.Open(port_),
      honest = attacker.Open(port_);
  ASSERT_TRUE(attacker.Until(
      [&] {
        return attacker.At(failing).connected && attacker.At(oversized).connected &&
               attacker.At(honest).connected;
      },
      3));
  for (int i = 0; i < 300; ++i) attacker.Hello(failing, "guess" + std::to_string(i));
  attacker.Hello(failing, good);
  attacker.Hello(oversized, std::string(5000, 'x'));
  attacker.Hello(honest, good);
  ASSERT_TRUE(attacker.Until([&] { return attacker.At(failing).gone; }, 5));
  EXPECT_EQ(attacker.At(failing).goneCode, static_cast<uint32_t>(net::DisconnectCode::AuthFailed));
  EXPECT_EQ(attacker.Count(failing, MsgType::HelloResult), 3u);  // the fourth and on: nothing
  ASSERT_TRUE(
      attacker.Until([&] { return attacker.Count(oversized, MsgType::HelloResult) > 0; }, 3));
  net::HelloResultMsg answer;
  ASSERT_TRUE(net::Decode(*attacker.Last(oversized, MsgType::HelloResult), answer));
  EXPECT_EQ(answer.status, net::HelloStatus::AuthFailed);
  ASSERT_TRUE(attacker.Until([&] { return attacker.Count(honest, MsgType::HelloResult) > 0; }, 3));
  ASSERT_TRUE(net::Decode(*attacker.Last(honest, MsgType::HelloResult), answer));
  EXPECT_EQ(answer.status, net::HelloStatus::Ok);
  EXPECT_NE(relay_->WaitFor("the token is too long", 3), "");
}

TEST_F(AttackTest, FloodsOfJunkKeepTheRelaysLogBounded) {
  StartRelay();
  size_t before = LineCount(*relay_);
  for (const char* address : {"127.0.0.7", "127.0.0.8"}) {
    HostileClient attacker(address, 4);
    int link = attacker.Open(port_);
    ASSERT_TRUE(attacker.Until([&] { return attacker.At(link).connected; }, 3));
    attacker.Hello(link);
    std::vector<uint8_t> junk{net::kWireVersion, static_cast<uint8_t>(MsgType::Kick), 0xff};
    for (int i = 0; i < 20000; ++i) attacker.Send(link, junk);
    ASSERT_TRUE(attacker.Until([&] { return attacker.At(link).gone; }, 10));
    EXPECT_EQ(attacker.At(link).goneCode,
              static_cast<uint32_t>(net::DisconnectCode::ProtocolError));
  }
  relay_->WaitFor("peer 2 (127.0.0.8)", 3);  // the second attacker is heard too
  EXPECT_LE(Lines(*relay_, "(127.0.0.7): sent a malformed packet"), 5u);
  EXPECT_GE(Lines(*relay_, "(127.0.0.8): sent a malformed packet"), 1u);
  EXPECT_LT(LineCount(*relay_) - before, 40u) << relay_->Output();
}

TEST_F(AttackTest, PlayersAreToldTheirHostLeftOrTheRelayStopped) {
  StartRelay();
  auto roomOf = [](Process& host) {
    std::smatch m;
    std::string line = host.WaitFor("session: room ", 30);
    return std::regex_search(line, m, std::regex(R"(session: room ([A-Z1-9]{5}) in)")) ? m[1].str()
                                                                                       : "";
  };
  // A host that dies: its guest hears the room closed, as when a host leaves.
  Process& doomed = Game("doomed", {"--host"});
  std::string code = roomOf(doomed);
  ASSERT_NE(code, "") << doomed.Output();
  Process& guest = Game("guest", {"--join", code});
  ASSERT_NE(guest.WaitFor("session: phase Lobby", 30), "") << guest.Output();
  doomed.Kill(SIGKILL);
  EXPECT_NE(guest.WaitFor("session: failed 5 (RoomClosed)", 15), "") << guest.Output();

  // A relay that stops: host and guest both hear the cloud was lost.
  Process& host = Game("host", {"--host"});
  code = roomOf(host);
  ASSERT_NE(code, "") << host.Output();
  Process& second = Game("second", {"--join", code});
  ASSERT_NE(second.WaitFor("session: phase Lobby", 30), "") << second.Output();
  relay_->Stop();
  EXPECT_NE(host.WaitFor("session: failed 14 (CloudConnectionLost)", 10), "") << host.Output();
  EXPECT_NE(second.WaitFor("session: failed 14 (CloudConnectionLost)", 10), "") << second.Output();
  EXPECT_FALSE(second.Saw("DisconnectedByRoomLogic"));
  for (Process* p : {&guest, &host, &second}) p->Send("quit");
}

}  // namespace
}  // namespace attack
