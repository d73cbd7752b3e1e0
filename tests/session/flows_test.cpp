// Host a private room, join by code, re-join, single player and the operation gate, with the
// real session manager on a loopback cloud of three regions.

#include <gtest/gtest.h>

#include "core/session/nimbra_regions.h"
#include "core/session/room_code.h"
#include "engine/random.h"
#include "engine/text.h"
#include "tests/session/session_fixture.h"

namespace sessiontest {
namespace {

using game::RoomLobbyType;
using Reason = net::ShutdownReason;

// Each peer has its own app and session manager, and the peers of a test meet on one shared cloud.
// An operation is started through MM() and finishes over later frames, so tests step the peers
// with Settle, StepUntil, Frames or Seconds before they judge the result. The outcome is read from
// the peer's recorded events, its phase, its runner and the objects it leaves behind.
class FlowsTest : public SessionFixture {};

TEST_F(FlowsTest, HostAPrivateRoomAndJoinItByItsCode) {
  SessionPeer& host = AddPeer("host");
  SessionPeer& guest = AddPeer("guest");
  std::string code = HostRoom(host);
  ASSERT_TRUE(game::RoomCode::IsThisRoomCodeValid(code)) << code;
  EXPECT_EQ(game::RoomCode::ExtractRegion(code), "eu");  // the lowest median ping
  EXPECT_EQ(host.events, (std::vector<std::string>{"try host", "connected host"}));
  EXPECT_EQ(host.Phase(), game::GamePhase::Lobby);
  EXPECT_EQ(host.MM().localPlayerLobbyConnectType, game::PlayerLobbyConnectType::Host);
  EXPECT_EQ(host.MM().CurrentLobbyType(), RoomLobbyType::Private);
  EXPECT_TRUE(host.Logged("[Matchmaking] Regions by median ping: eu(20ms), us(80ms), asia(150ms)"));
  // The host takes one of the 8 seats. A private room has no matchmaking seats, so the other 7 are
  // all invite slots.
  EXPECT_TRUE(
      host.Logged("[MatchMaker] Room type: Private, players: 1/8, matchmaking slots: 0, "
                  "invite slots: 7, game started: False"));
  EXPECT_EQ(host.Objects("RegionProbeRunner"), 0u);
  // Private rooms are not listed; only a browse that names the code sees it.
  EXPECT_TRUE(List("eu").empty());
  auto named = List("eu", code);
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named[0].Properties, Advertised(RoomLobbyType::Private, 0, 7));

  // Typed in lower case with spaces around it.
  std::string typed = "  " + engine::text::ToLowerInvariant(code) + " \t";
  // The typed text has to be trimmed and put in upper case before the lookup; the guest ends up
  // with the code exactly as the host has it.
  guest.MM().TryJoinSession(typed);
  ASSERT_TRUE(Settle(guest)) << guest.Log();
  EXPECT_EQ(guest.events, (std::vector<std::string>{"try join", "connected"}));
  EXPECT_EQ(guest.Phase(), game::GamePhase::Lobby);
  EXPECT_EQ(guest.MM().CurrentLobbyType(), RoomLobbyType::Private);
  EXPECT_EQ(guest.MM().localPlayerLobbyConnectType, game::PlayerLobbyConnectType::WithCode);
  EXPECT_EQ(guest.RoomCode(), code);
  // The browser that looked up the code must be gone once the join is done.
  EXPECT_EQ(guest.Objects("SessionBrowser_"), 0u);
  // Host and guest may learn of the new player in different frames, so both counts are awaited.
  ASSERT_TRUE(StepUntil([&] { return host.RoomPlayers() == 2 && guest.RoomPlayers() == 2; }));
  EXPECT_TRUE(
      host.Logged("[MatchMaker] Room type: Private, players: 2/8, matchmaking slots: 0, "
                  "invite slots: 6, game started: False"));
  // The guest's reservation was confirmed by its join.
  EXPECT_EQ(host.MM().SlotTracker().CountPending(), 0);
  // The host sees the token as the guest sent it. Its last field, 0, marks a join by room code.
  auto bytes = host.Runner()->GetPlayerConnectionToken(guest.Runner()->LocalPlayer());
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "2|1.4.2|0");
}

TEST_F(FlowsTest, TheGateRunsOneOperationAtATime) {
  SessionPeer& host = AddPeer("host");
  host.MM().TryHostSession();
  // This call and the three after it arrive while the first is still running. They are dropped
  // without an event of their own, not even a failure.
  host.MM().TryHostSession();
  host.MM().TryJoinSession("ABCD5");
  host.MM().TryFindMatchmakingSession();
  host.MM().TryPlaySinglePlayer();
  EXPECT_EQ(host.events, std::vector<std::string>{"try host"});
  ASSERT_TRUE(Settle(host));
  EXPECT_EQ(host.events, (std::vector<std::string>{"try host", "connected host"}));
  EXPECT_EQ(host.Objects("HostRunner_"), 1u);
  // Free again: a new operation is accepted and replaces the room.
  std::string first = host.RoomCode();
  host.MM().TryHostSession();
  ASSERT_TRUE(Settle(host));
  EXPECT_EQ(host.Count("connected host"), 2u);
  // Gives the replaced runner time to be removed, so that only the new one is counted.
  Frames(2);
  EXPECT_EQ(host.Objects("HostRunner_"), 1u);
  EXPECT_NE(host.RoomCode(), first);
  EXPECT_EQ(host.CountPrefix("failed"), 0u);
}

TEST_F(FlowsTest, JoinByCodeFailures) {
  struct Case {
    const char* name;
    std::function<std::string(FlowsTest&)> prepare;  // returns the code to type
    std::string expected;                            // the one event after "try join"
    std::vector<std::string> hub = {};               // what reached the event hub
  };
  // The codes separate the stages. A code that cannot be read fails with 16, one that names no
  // listed room with 6, a room that cannot take the guest with 10, a refusal by the host with 19
  // and a list that never arrives with 20. A version difference is reported as a mismatch instead
  // of a failure.
  const Case cases[] = {
      {"malformed code", [](FlowsTest&) { return std::string("KIPQ5"); }, "failed 16"},
      {"fifth character names no region", [](FlowsTest&) { return std::string("K7PQL"); },
       "failed 16"},
      {"code not listed", [](FlowsTest&) { return std::string("NXPE5"); }, "failed 6"},
      {"no room-code seat",
       [](FlowsTest& t) {
         // Two matchmaking slots are free, but a join by code needs an invite slot and there are
         // none. The code is typed in lower case on purpose.
         t.RawHost("us", "FULLH", Advertised(RoomLobbyType::Matchmaking, 2, 0));
         return std::string("fullh");
       },
       "failed 10"},
      {"room closed to joins",
       [](FlowsTest& t) {
         auto& raw = t.RawHost("eu", "SHUT5", Advertised(RoomLobbyType::Private, 0, 7));
         raw.runner->SessionInfo().SetIsOpen(false);
         // The closed state needs a few frames to reach the session list that the guest will read.
         t.Frames(3);
         return std::string("SHUT5");
       },
       "failed 10"},
      {"newer host version",
       [](FlowsTest& t) {
         // The guest runs 1.4.2, so a 1.5.0 host makes the guest the outdated side, and the 1.3.9
         // host of the next case is outdated itself.
         t.RawHost("eu", "NEWV5", Advertised(RoomLobbyType::Private, 0, 7, false, "1.5.0"));
         return std::string("NEWV5");
       },
       "mismatch ClientOutdated"},
      {"older host version",
       [](FlowsTest& t) {
         t.RawHost("eu", "WLDV5", Advertised(RoomLobbyType::Private, 0, 7, false, "1.3.9"));
         return std::string("WLDV5");
       },
       "mismatch HostOutdated"},
      {"the host refuses the request",
       [](FlowsTest& t) {
         // The listing looks joinable, so the guest goes as far as connecting. That is why this is
         // the one case where something reaches the event hub.
         t.RawHost("eu", "DENY5", Advertised(RoomLobbyType::Private, 0, 7)).refuse = true;
         return std::string("DENY5");
       },
       "failed 19",
       {"failed to join 2"}},
      {"the session list never arrives",
       [](FlowsTest& t) {
         t.peers_.back()->transport->drop = true;
         return std::string("LATE5");
       },
       "failed 20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionPeer& guest = AddPeer("guest");
    // Has to come after AddPeer: the last case cuts off the newest peer, which must be this guest.
    std::string code = c.prepare(*this);
    guest.MM().TryJoinSession(code);
    ASSERT_TRUE(Settle(guest, 40));
    EXPECT_EQ(guest.events, (std::vector<std::string>{"try join", c.expected})) << guest.Log();
    EXPECT_EQ(guest.hub, c.hub);
    Frames(2);
    EXPECT_EQ(guest.Runner(), nullptr);
    // A failed join must leave neither its client runner nor its browser behind.
    EXPECT_EQ(guest.Objects("ClientRunner_") + guest.Objects("SessionBrowser_"), 0u);
    EXPECT_EQ(guest.Phase(), game::GamePhase::Menu);
    // Closes this case's rooms so that they are not listed for the next one.
    CloseRaws();
  }
}

TEST_F(FlowsTest, ACodeThatCannotLeadAnywhereLeavesTheLiveRoomAlone) {
  SessionPeer& host = AddPeer("host");
  std::string code = HostRoom(host);
  struct Case {
    const char* typed;
    const char* failed;
  };
  // K7PQ4 names cn, which this cloud does not serve.
  for (const Case& c :
       {Case{"K0PQ5", "failed 16"}, Case{"ZZ", "failed 16"}, Case{"K7PQ4", "failed 8"}}) {
    SCOPED_TRACE(c.typed);
    host.MM().TryJoinSession(c.typed);
    // Read without stepping a frame: these codes are turned down inside the call itself, before
    // any lookup begins, and the manager is free at once.
    EXPECT_EQ(host.events.back(), c.failed);
    EXPECT_FALSE(host.MM().IsBusy());
    // A shutdown that was only put off by a frame would show in the checks below.
    Frames(2);
    ASSERT_NE(host.Runner(), nullptr);
    EXPECT_TRUE(host.Runner()->IsRunning());
    EXPECT_EQ(host.RoomCode(), code);
    EXPECT_EQ(host.Phase(), game::GamePhase::Lobby);
  }
}

TEST_F(FlowsTest, AJoinWhileHostingLeavesTheRoomOnlyOnceTheJoinIsCertain) {
  SessionPeer& host = AddPeer("host");
  SessionPeer& guest = AddPeer("guest");
  std::string code = HostRoom(host);
  JoinRoom(guest, code);
  ASSERT_TRUE(StepUntil([&] { return host.RoomPlayers() == 2; }));
  // Well-formed codes of no room, of a full room and of another version: the code is looked up
  // first, and the hosted room goes on, its guest still in it.
  RawHost("eu", "FULL5", Advertised(RoomLobbyType::Matchmaking, 0, 0, false));
  RawHost("eu", "NEWV5", Advertised(RoomLobbyType::Private, 0, 7, false, "2.0.0"));
  struct Case {
    std::string typed;
    const char* reported;
  };
  // The made-up code must not be the host's own. If that happens to begin with ZZZZ, YYYY5 is
  // typed instead; both end in the character for eu.
  const Case cases[] = {{code.substr(0, 4) == "ZZZZ" ? "YYYY5" : "ZZZZ5", "failed 6"},
                        {"FULL5", "failed 10"},
                        {"NEWV5", "mismatch ClientOutdated"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    host.MM().TryJoinSession(c.typed);
    ASSERT_TRUE(Settle(host));
    EXPECT_EQ(host.events.back(), c.reported);
    ASSERT_NE(host.Runner(), nullptr);
    EXPECT_TRUE(host.Runner()->IsRunning() && host.Runner()->IsServer());
    EXPECT_EQ(host.RoomCode(), code);
    // Time for a wrongly closed room to reach the guest, which would then record a failure.
    Frames(10);
    EXPECT_EQ(host.RoomPlayers(), 2);
    EXPECT_EQ(guest.CountPrefix("failed"), 0u);
  }
  // A code that names a room it can join: only now is the hosted room left.
  SessionPeer& other = AddPeer("other");
  std::string otherCode = HostRoom(other);
  // Drops the events of the earlier attempts, so that only those of the coming join remain.
  host.events.clear();
  JoinRoom(host, otherCode);
  EXPECT_EQ(host.RoomCode(), otherCode);
  ASSERT_TRUE(StepUntil([&] { return guest.Has("failed 5"); }));  // its room closed
}

TEST_F(FlowsTest, AVersionMismatchFreesTheManagerAtOnce) {
  SessionPeer& guest = AddPeer("guest");
  RawHost("eu", "NEWV5", Advertised(RoomLobbyType::Private, 0, 7, false, "2.0.0"));
  guest.MM().TryJoinSession("NEWV5");
  ASSERT_TRUE(Settle(guest));
  // A mismatch has its own event, and no general failure may be reported beside it.
  EXPECT_EQ(guest.CountPrefix("failed"), 0u);
  // The next attempt is accepted straight away.
  guest.MM().TryHostSession();
  // The gate drops calls made during an operation without an event, so being busy together with
  // "try host" shows that the call was accepted.
  EXPECT_TRUE(guest.MM().IsBusy());
  EXPECT_EQ(guest.events.back(), "try host");
}

TEST_F(FlowsTest, ALegacyRoomGetsTheLegacyToken) {
  SessionPeer& guest = AddPeer("guest");
  auto props = Advertised(RoomLobbyType::Private, 0, 7);
  // Without this property the room counts as a legacy one, and the guest sends its bare version in
  // place of the three-part token.
  props.erase("joinProto");
  RawPeer& raw = RawHost("eu", "LEGA5", props);
  // Records the token of each connection request as text and leaves the decision to the room's
  // other callbacks.
  struct TokenKeeper : net::INetworkRunnerCallbacks {
    std::vector<std::string>* out;
    void OnConnectRequest(net::NetworkRunner*, net::ConnectRequest&,
                          std::span<const uint8_t> token) override {
      out->emplace_back(token.begin(), token.end());
    }
  } keeper;
  std::vector<std::string> seen;
  keeper.out = &seen;
  // Has to be added before the guest joins, because the token is seen only while the connection is
  // being requested.
  raw.runner->AddCallbacks(&keeper);
  JoinRoom(guest, "LEGA5");
  EXPECT_EQ(seen, std::vector<std::string>{"1.4.2"});
  // The runner belongs to the fixture's raw peer and outlives this local object, so it must not
  // keep a pointer to it.
  raw.runner->RemoveCallbacks(&keeper);
}

TEST_F(FlowsTest, ReJoinHostsTheSameCodeWhenTheRoomIsGoneAndJoinsItOtherwise) {
  SessionPeer& first = AddPeer("first");
  SessionPeer& second = AddPeer("second");
  std::string code = "K7PQH";  // 'H': the us region
  // The lookup finds no room, so the peer hosts one under the same code. It reports "try join" and
  // then "connected host".
  first.MM().TryJoinLastSession(code);
  ASSERT_TRUE(Settle(first)) << first.Log();
  EXPECT_EQ(first.events, (std::vector<std::string>{"try join", "connected host"}));
  EXPECT_EQ(first.RoomCode(), code);
  // The region comes from the code and not from the pings, which would have chosen eu.
  EXPECT_EQ(first.Runner()->SessionInfo().Region(), "us");
  EXPECT_EQ(first.MM().CurrentLobbyType(), RoomLobbyType::Private);
  EXPECT_EQ(first.MM().localPlayerLobbyConnectType, game::PlayerLobbyConnectType::Host);
  EXPECT_EQ(first.Phase(), game::GamePhase::Lobby);

  // The same call now finds the first peer's room and joins it as a client.
  second.MM().TryJoinLastSession(code);
  ASSERT_TRUE(Settle(second)) << second.Log();
  EXPECT_EQ(second.events, (std::vector<std::string>{"try join", "connected"}));
  EXPECT_EQ(second.MM().localPlayerLobbyConnectType, game::PlayerLobbyConnectType::WithCode);
  EXPECT_TRUE(second.Runner()->IsClient());

  // Without re-hosting, the same missing code is "room not found".
  SessionPeer& third = AddPeer("third");
  third.MM().TryJoinSession("ZZZZH");
  ASSERT_TRUE(Settle(third));
  EXPECT_EQ(third.events.back(), "failed 6");
}

TEST_F(FlowsTest, HostingRetriesOnlyOnNameCollisions) {
  // The host's code generator is seeded here so the test knows its next codes.
  auto codes = [](uint64_t seed, int n) {
    engine::Random rnd(seed);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(game::RoomCode::Create("eu", rnd));
    return out;
  };
  struct Case {
    int taken;
    std::string expected;
  };
  // Hosting makes up to three attempts, each with a new code. With two codes taken the third one
  // works; with three taken the start's own reason, 9, is reported.
  for (const Case& c : {Case{2, "connected host"}, Case{3, "failed 9"}}) {
    SCOPED_TRACE(c.taken);
    SessionPeer& host = AddPeer("host");
    uint64_t seed = 500 + static_cast<uint64_t>(c.taken);
    // The same seed gives the same sequence, provided the host also draws its codes for eu, the
    // region with the lowest ping.
    auto next = codes(seed, 3);
    for (int i = 0; i < c.taken; ++i)
      RawHost("eu", next[static_cast<size_t>(i)], Advertised(RoomLobbyType::Private, 0, 7));
    // Must be set before the host starts, as its first code is drawn from this generator.
    game::RoomCode::Generator(*host.app).SetSeed(seed);
    host.MM().TryHostSession();
    ASSERT_TRUE(Settle(host));
    EXPECT_EQ(host.events.back(), c.expected);
    if (c.taken == 2) {
      EXPECT_EQ(host.RoomCode(), next[2]);
    } else {
      EXPECT_EQ(host.Runner(), nullptr);
    }
    CloseRaws();
  }
}

TEST_F(FlowsTest, SinglePlayerNeverShowsTheLobby) {
  SessionPeer& solo = AddPeer("solo");
  int successes = 0;
  std::vector<game::GamePhase> phases;
  solo.app->Singleton<game::GameManager>()->OnGamePhaseChange.Add(
      [&](game::GamePhase p) { phases.push_back(p); });
  // No "try host" or "try join" is recorded for single player; the only event is the final
  // "connected host".
  solo.MM().TryPlaySinglePlayer([&] { ++successes; });
  EXPECT_EQ(solo.screens.lines, std::vector<std::string>{"loading Creating AI players"});
  // 0.9 s is below the shortest possible wait, so no runner may exist whatever the random value
  // is.
  Seconds(0.9);
  EXPECT_EQ(solo.Runner(), nullptr);  // still in the random 1 to 2 s wait
  ASSERT_TRUE(Settle(solo)) << solo.Log();
  EXPECT_EQ(solo.events, std::vector<std::string>{"connected host"});
  EXPECT_EQ(solo.screens.lines,
            (std::vector<std::string>{"loading Creating AI players", "loading hidden",
                                      "start pressed in Menu"}));
  EXPECT_EQ(successes, 1);
  // One more second outlasts the 0.5 s completion wait after which a hosted room would switch to
  // the lobby.
  Seconds(1);
  EXPECT_TRUE(phases.empty());
  EXPECT_EQ(solo.Phase(), game::GamePhase::Menu);
  ASSERT_NE(solo.Runner(), nullptr);
  EXPECT_TRUE(solo.Runner()->IsServer());
  EXPECT_EQ(solo.RoomPlayers(), 1);
  EXPECT_EQ(solo.MM().CurrentLobbyType(), RoomLobbyType::Private);
  // No name was set: a fresh code that names the region the room was made in, so it can be
  // re-joined.
  std::string code = solo.RoomCode();
  EXPECT_TRUE(game::RoomCode::IsThisRoomCodeValid(code)) << code;
  EXPECT_EQ(game::RoomCode::ExtractRegion(code), solo.Runner()->SessionInfo().Region());
  EXPECT_EQ(solo.MM().ReJoinCode(), code);

  // A set name is used as it is; such a room cannot be re-joined.
  SessionPeer& named = AddPeer("named");
  // This name does not have the form of a room code, so there is no region to read from it and
  // ReJoinCode stays empty.
  named.MM().testSessionName = "SOLOROOM";
  named.MM().TryPlaySinglePlayer();
  ASSERT_TRUE(Settle(named));
  EXPECT_EQ(named.RoomCode(), "SOLOROOM");
  EXPECT_EQ(named.MM().ReJoinCode(), "");
}

TEST_F(FlowsTest, TheRoomMustStillRunWhenTheCompletionWaitEnds) {
  // Each case ends the room during the 0.5 s between the start and the switch to the lobby.
  struct Case {
    const char* name;
    bool hostWaits;  // else the guest, joining by code
    std::function<void(SessionPeer& host, SessionPeer& guest)> end;
    const char* failed;
  };
  auto leave = [](SessionPeer& p) { p.In([&] { p.Runner()->Shutdown(true, Reason::Ok); }); };
  // The reason depends on who ended the room. A peer that leaves by itself gets 0, a lost cloud
  // gives 14, a guest whose host is gone gets 5 and a kicked guest 19, the same as a refused one.
  const Case cases[] = {
      {"the host leaves its new room", true, [&](SessionPeer& h, SessionPeer&) { leave(h); },
       "failed 0"},
      {"the host loses the cloud", true,
       [](SessionPeer& h, SessionPeer&) {
         // The callback is called directly, so the manager has to react to the report while the
         // runner is still up.
         h.MM().OnCloudConnectionLost(h.Runner(), Reason::CloudConnectionLost, false);
       },
       "failed 14"},
      {"the guest leaves", false, [&](SessionPeer&, SessionPeer& g) { leave(g); }, "failed 0"},
      {"the host leaves the guest", false, [&](SessionPeer& h, SessionPeer&) { leave(h); },
       "failed 5"},
      {"the host kicks the guest", false,
       [](SessionPeer& h, SessionPeer& g) {
         h.In([&] { h.Runner()->Disconnect(g.Runner()->LocalPlayer()); });
       },
       "failed 19"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionPeer& host = AddPeer("host");
    SessionPeer& guest = AddPeer("guest");
    SessionPeer& waiting = c.hostWaits ? host : guest;
    std::vector<std::string> expected;
    if (c.hostWaits) {
      host.MM().TryHostSession();
      // Stops as soon as the runner is up, inside the wait and before "connected host" is
      // reported. A host that fails here therefore never records it.
      ASSERT_TRUE(StepUntil([&] { return host.Runner() && host.Runner()->IsRunning(); }));
      expected = {"try host", c.failed};
    } else {
      std::string code = HostRoom(host);
      guest.MM().TryJoinSession(code);
      // A guest reports "connected" at the start of its wait, so for a guest the failure comes
      // after that event.
      ASSERT_TRUE(StepUntil([&] { return guest.Has("connected"); }));
      expected = {"try join", "connected", c.failed};
    }
    // Confirms that the wait is still running, as the case would otherwise test nothing.
    ASSERT_TRUE(waiting.MM().IsBusy());
    c.end(host, guest);
    ASSERT_TRUE(Settle(waiting)) << waiting.Log();
    // Runs past the end of the 0.5 s wait, so a late switch to the lobby or a second failure event
    // would be caught.
    Seconds(1);
    EXPECT_EQ(waiting.events, expected) << waiting.Log();
    EXPECT_EQ(waiting.Phase(), game::GamePhase::Menu);
    EXPECT_EQ(waiting.Runner(), nullptr);
    // The peer that was not waiting may still have its room; it is closed so the next case begins
    // without it.
    for (SessionPeer* p : {&host, &guest})
      if (p->Runner()) leave(*p);
    Frames(2);
  }
}

TEST_F(FlowsTest, ABrowseWhoseListNeverComesEndsAtItsOwnTimeOut) {
  SessionPeer& guest = AddPeer("guest");
  guest.transport->drop = true;
  guest.MM().TryJoinSession("LATE5");
  // The time is measured from the moment the browser exists, because the steps before it take time
  // of their own.
  ASSERT_TRUE(StepUntil([&] { return guest.Objects("SessionBrowser_") > 0; }));
  // The time-out lies between the two checks: the browse is still open after 2.3 s and has ended
  // by 2.8 s.
  Seconds(2.3);
  EXPECT_TRUE(guest.MM().IsBusy());
  Seconds(0.5);
  EXPECT_FALSE(guest.MM().IsBusy());
  EXPECT_EQ(guest.events, (std::vector<std::string>{"try join", "failed 20"}));
}

TEST_F(FlowsTest, TheRegionPingEndsOnceEveryRegionHasAnswered) {
  SessionPeer& host = AddPeer("host");
  host.MM().TryHostSession();
  // With all three regions answering, the result is logged within a second instead of at the end
  // of the full measurement.
  Seconds(1);
  EXPECT_TRUE(host.Logged("[Matchmaking] Regions by median ping: eu(20ms), us(80ms), asia(150ms)"))
      << host.Log();
  // A region that does not answer is waited for until the measurement's end.
  cloud_.SetRegionDown("asia", true);
  SessionPeer& other = AddPeer("other");
  other.MM().TryHostSession();
  // The missing answer keeps the measurement open past 2.5 s. When it does end, the silent region
  // is left out of the list and hosting still succeeds.
  Seconds(2.5);
  EXPECT_FALSE(other.Logged("[Matchmaking] Regions by median ping"));
  ASSERT_TRUE(Settle(other)) << other.Log();
  EXPECT_TRUE(other.Logged("[Matchmaking] Regions by median ping: eu(20ms), us(80ms)"));
  EXPECT_FALSE(other.Logged("asia("));
}

TEST_F(FlowsTest, HostAndSinglePlayerStartFailures) {
  // No region answers: hosting fails with error after three measurements.
  for (auto r : {"eu", "us", "asia"}) cloud_.SetRegionDown(r, true);
  SessionPeer& host = AddPeer("host");
  host.MM().TryHostSession();
  // The three measurements run one after another, hence the larger limit.
  ASSERT_TRUE(Settle(host, 60));
  EXPECT_EQ(host.events, (std::vector<std::string>{"try host", "failed 1"}));
  // The regions must answer again for the second half of the test.
  for (auto r : {"eu", "us", "asia"}) cloud_.SetRegionDown(r, false);

  // Single player under a name that is taken: one try, the start's reason.
  RawHost("eu", "SOLOROOM", Advertised(RoomLobbyType::Private, 0, 7));
  SessionPeer& solo = AddPeer("solo");
  // With eu already in the cached pings, the room is made in the region where the name is taken.
  net::NetworkConfig::Of(*solo.app).CachedRegions = {{"eu", 20}};
  solo.MM().testSessionName = "SOLOROOM";
  solo.MM().TryPlaySinglePlayer();
  ASSERT_TRUE(Settle(solo));
  // A set name cannot be swapped for a fresh code, so unlike hosting there is no second attempt.
  EXPECT_EQ(solo.events, std::vector<std::string>{"failed 9"});
  EXPECT_EQ(solo.Runner(), nullptr);
  EXPECT_EQ(solo.screens.lines, std::vector<std::string>{"loading Creating AI players"});
}

TEST_F(FlowsTest, AClientKnowsTheKindItJoined) {
  SessionPeer& guest = AddPeer("guest");
  // The guest joins by code, yet it must take the kind from the room's properties and not from the
  // way it came in.
  RawHost("eu", "MMRM5", Advertised(RoomLobbyType::Matchmaking, 2, 3));
  JoinRoom(guest, "MMRM5");
  EXPECT_EQ(guest.MM().CurrentLobbyType(), RoomLobbyType::Matchmaking);
  guest.MM().SetRoomPrivate(true);  // a client changes nothing
  EXPECT_EQ(guest.MM().CurrentLobbyType(), RoomLobbyType::Matchmaking);

  SessionPeer& other = AddPeer("other");
  auto props = Advertised(RoomLobbyType::Private, 0, 7);
  // A kind that cannot be read must not make the join fail; the guest falls back to private.
  props["lobbyType"] = "1";  // unreadable kind: private
  RawHost("eu", "WDDK5", props);
  JoinRoom(other, "WDDK5");
  EXPECT_EQ(other.MM().CurrentLobbyType(), RoomLobbyType::Private);
}

}  // namespace
}  // namespace sessiontest
