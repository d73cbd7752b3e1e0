// A region flooded with hundreds of public rooms carrying the largest properties allowed: every
// lobby list used to outgrow the relay's queue, so every browser was dropped and matchmaking
// broke. Now a list is cut to its byte budget, says so, keeps the named room and the newest open
// ones. And a room that waits for a matchmaking player used to be cut from the list by a
// hundred newer rooms; a matchmaking browse now gets the rooms it can join first.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "tests/attack/attack_fixture.h"

namespace attack {
namespace {

using net::MsgType;

// The largest properties a room may carry: four 240-byte texts, about 1 KiB encoded.
net::SessionProperties LargestProperties() {
  net::SessionProperties p;
  for (int i = 0; i < 4; ++i) p["junk" + std::to_string(i)] = std::string(240, 'j');
  return p;
}

// What the fields' own limits would allow: 32 properties of 64-byte keys and 256-byte texts.
net::SessionProperties FieldLimitProperties() {
  net::SessionProperties p;
  for (int i = 0; i < 32; ++i)
    p[std::string(62, 'k') + std::to_string(10 + i)] = std::string(256, 'v');
  return p;
}

TEST_F(AttackTest, AFloodedLobbyStillListsTheNamedRoomAndMatchmakingStillPairs) {
#if defined(__SANITIZE_ADDRESS__)
  // 448 sanitized links and a sanitized relay cannot keep ENet's acknowledgements in time; the
  // lobby's byte budget itself is covered by the relay's own tests under the sanitizer.
  GTEST_SKIP() << "448 links are too slow under AddressSanitizer";
#endif
  // 448 links take a while to greet and fill on a slow (sanitizer) or loaded machine: the
  // relay's time-outs for silent, idle and unacknowledging links must not end them first, nor
  // may this process's own links give up while it is starved.
  StartRelay({"--idle-timeout", "120", "--hello-timeout", "120", "--peer-timeout-ms", "60000"});
  ASSERT_LE(net::EncodedPropertiesSize(LargestProperties()), net::kMaxSessionPropertiesBytes);

  // Fifty-six addresses, eight rooms each: within every per-address limit.
  std::vector<std::unique_ptr<HostileClient>> attackers;
  for (int a = 0; a < 56; ++a) {
    attackers.push_back(std::make_unique<HostileClient>("127.0.1." + std::to_string(10 + a), 8));
    ASSERT_TRUE(attackers.back()->Ok()) << attackers.back()->Error();
    for (int r = 0; r < 8; ++r) {
      int l = attackers.back()->Open(port_);
      if (ENetPeer* peer = attackers.back()->At(l).peer) enet_peer_timeout(peer, 0, 30000, 60000);
    }
  }
  auto pumpAll = [&] {
    for (auto& c : attackers) c->Pump();
  };
  auto everyLink = [&](const std::function<bool(HostileClient&, int)>& f) {
    for (auto& c : attackers)
      for (int l = 0; l < static_cast<int>(c->Links()); ++l)
        if (!f(*c, l)) return false;
    return true;
  };
  auto until = [&](const std::function<bool()>& done, double seconds) {
    return relay::test::PumpUntil(done, pumpAll, seconds);
  };
  // Each link says Hello as soon as it is up (a link that stays silent is let go).
  std::set<std::pair<HostileClient*, int>> greeted;
  ASSERT_TRUE(until(
      [&] {
        for (auto& c : attackers)
          for (int l = 0; l < static_cast<int>(c->Links()); ++l)
            if (c->At(l).connected && greeted.insert({c.get(), l}).second) c->Hello(l);
        return greeted.size() == 448;
      },
      20));
  // Rooms as large as every field allows are refused; then each link makes the largest room
  // the cap lets through.
  int n = 0;
  auto create = [&](const net::SessionProperties& props, size_t answers) {
    everyLink([&](HostileClient& c, int l) {
      net::CreateSessionMsg m{"JUNK" + std::to_string(n++), 8, true, true, props};
      c.Send(l, net::Encode(m));
      return true;
    });
    EXPECT_TRUE(until(
        [&] {
          return everyLink([&](HostileClient& c, int l) {
            return c.Count(l, MsgType::CreateResult) >= answers;
          });
        },
        30));
    size_t created = 0, gone = 0;
    std::map<uint32_t, int> goneCodes;
    everyLink([&](HostileClient& c, int l) {
      gone += c.At(l).gone;
      if (c.At(l).gone) ++goneCodes[c.At(l).goneCode];
      net::CreateResultMsg m;
      auto* last = c.Last(l, MsgType::CreateResult);
      created += last && net::Decode(*last, m) && m.status == net::CreateStatus::Ok;
      return true;
    });
    EXPECT_EQ(gone, 0u) << [&] {
      std::string codes;
      for (auto [code, count] : goneCodes)
        codes += " code " + std::to_string(code) + " x" + std::to_string(count);
      std::string out = relay_->Output();
      return codes + "\n" + out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
    }();
    return created;
  };
  EXPECT_EQ(create(FieldLimitProperties(), 1), 0u);
  ASSERT_EQ(create(LargestProperties(), 2), 448u);

  // Waits for a line of a peer while the attackers keep their rooms up.
  auto waitFor = [&](Process& p, const std::string& fragment, double seconds) {
    std::string line;
    until([&] { return !(line = p.WaitFor(fragment, 0.02)).empty(); }, seconds);
    return line;
  };

  // Join by code: the private room is in the list that names it.
  Process& host = Game("host", {"--host"});
  std::string room = waitFor(host, "session: room ", 30);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(room, m, std::regex(R"(session: room ([A-Z1-9]{5}) in)")))
      << host.Output();
  Process& friendGame = Game("friend", {"--join", m[1].str()});
  EXPECT_NE(waitFor(friendGame, "session: connected as client", 30), "") << friendGame.Output();
  EXPECT_NE(waitFor(host, "session: players 2", 10), "") << host.Output();

  // Matchmaking: the first app opens a room and waits; the second finds it among the newest.
  Process& first = Game("first", {"--matchmake"});
  ASSERT_NE(waitFor(first, "session: matchmaking waits for a player", 40), "") << first.Output();
  Process& second = Game("second", {"--matchmake"});
  EXPECT_NE(waitFor(second, "session: matchmaking done", 40), "") << second.Output();
  EXPECT_NE(waitFor(second, "session: connected as client", 10), "") << second.Output();
  EXPECT_NE(waitFor(first, "session: players 2", 10), "") << first.Output();
  // The app says the list was cut, and no browser was dropped.
  EXPECT_TRUE(second.Saw("has more rooms than the cloud lists at once")) << second.Output();
  EXPECT_FALSE(relay_->Saw("does not read what it is sent")) << relay_->Output();
  for (auto* p : {&host, &friendGame, &first, &second}) p->Send("quit");
}

TEST_F(AttackTest, AHundredNewerRoomsDoNotHideAWaitingRoomFromMatchmaking) {
  StartRelay();
  // The first matchmaker finds nothing, hosts and waits for a player.
  Process& first = Game("first", {"--matchmake"});
  ASSERT_NE(first.WaitFor("session: matchmaking waits for a player", 40), "") << first.Output();
  // A hundred newer public rooms from thirteen addresses (eight each, the most one may host),
  // with the largest properties allowed: rooms of this version that take no matchmaking player
  // (their seats full or their game started), so a newest-first list of 64 KiB ends before it
  // reaches the waiting room.
  std::vector<std::unique_ptr<HostileClient>> attackers;
  std::vector<std::pair<HostileClient*, int>> links;
  for (int a = 0; a < 13; ++a) {
    attackers.push_back(std::make_unique<HostileClient>("127.0.4." + std::to_string(10 + a), 8));
    ASSERT_TRUE(attackers.back()->Ok()) << attackers.back()->Error();
    for (int r = 0; r < 8 && links.size() < 100; ++r)
      links.emplace_back(attackers.back().get(), attackers.back()->Open(port_));
  }
  auto pumpAll = [&] {
    for (auto& c : attackers) c->Pump();
  };
  ASSERT_TRUE(relay::test::PumpUntil(
      [&] {
        for (auto [c, l] : links)
          if (!c->At(l).connected) return false;
        return true;
      },
      pumpAll, 10));
  int n = 0;
  for (auto [c, l] : links) {
    c->Hello(l);
    net::SessionProperties props = LargestProperties();
    props.erase("junk3");
    props["appVer"] = std::string(PARTY_VERSION);
    props["appCompatVer"] =
        std::string(PARTY_VERSION).substr(0, std::string(PARTY_VERSION).rfind('.'));
    props["lobbyType"] = 1;
    props["joinProto"] = 2;
    props["gameStarted"] = n % 2;
    props["mmSlots"] = n % 2 ? 3 : 0;
    c->Send(l, net::Encode(
                   net::CreateSessionMsg{"FLD" + std::to_string(10 + n++), 8, true, true, props}));
  }
  ASSERT_TRUE(relay::test::PumpUntil(
      [&] {
        for (auto [c, l] : links)
          if (c->Count(l, MsgType::CreateResult) == 0) return false;
        return true;
      },
      pumpAll, 10));
  size_t created = 0;
  for (auto [c, l] : links) {
    net::CreateResultMsg m;
    created +=
        net::Decode(*c->Last(l, MsgType::CreateResult), m) && m.status == net::CreateStatus::Ok;
  }
  ASSERT_EQ(created, 100u);
  // The second matchmaker meets the first in its waiting room.
  auto waitFor = [&](Process& p, const std::string& fragment, double seconds) {
    std::string line;
    relay::test::PumpUntil([&] { return !(line = p.WaitFor(fragment, 0.02)).empty(); }, pumpAll,
                           seconds);
    return line;
  };
  Process& second = Game("second", {"--matchmake"});
  EXPECT_NE(waitFor(second, "session: matchmaking done", 40), "") << second.Output();
  EXPECT_NE(waitFor(second, "session: connected as client", 10), "") << second.Output();
  EXPECT_NE(waitFor(first, "session: players 2", 10), "") << first.Output();
  EXPECT_TRUE(second.Saw("the ones this app can join first")) << second.Output();
  for (auto* p : {&first, &second}) p->Send("quit");
}

}  // namespace
}  // namespace attack
