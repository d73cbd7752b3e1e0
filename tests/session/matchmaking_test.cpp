// Matchmaking across regions at set pings: region choice, candidates, joining, hosting and
// waiting, the lobby monitor and cancelling.

#include <gtest/gtest.h>

#include "core/session/room_code.h"
#include "tests/session/session_fixture.h"

namespace sessiontest {
namespace {

using game::RoomLobbyType;

// Runs whole matchmaking operations against a simulated cloud and checks them mainly through the
// ordered list of events a peer reports. A search pings the regions, browses the nearest ones in
// ping order, tries the compatible rooms and, if none takes the player, hosts in the best region
// and waits there. "mm result 0" means waiting as host, "mm result 1" that a player was found, and
// "failed N" ends the operation with a shutdown reason. The first wait keeps the manager busy,
// whereas a wait begun later by the lobby monitor does not. Tests therefore have to pick the right
// signal to step on before they act.
class MatchmakingTest : public SessionFixture {
 public:
  MatchmakingTest()
      : SessionFixture({{"eu", 20}, {"us", 60}, {"jp", 70}, {"asia", 65}, {"au", 200}}) {}

  // Starts matchmaking and steps until the peer waits as host or its operation ended.
  void Matchmake(SessionPeer& p) {
    p.MM().TryFindMatchmakingSession();
    // A waiting host stays busy, so IsBusy alone would never end the step for it; a peer that
    // joined a room is simply no longer busy. A failed assertion returns from this helper only,
    // and the calling test goes on.
    ASSERT_TRUE(StepUntil([&] { return !p.MM().IsBusy() || p.Has("mm result 0"); }, 30)) << p.Log();
  }
  std::vector<std::string> Browsed(SessionPeer& p) {
    std::vector<std::string> out;
    // Picks the regions out of the log in the order they were browsed. The prefix is 21 characters
    // long, so in "[Matchmaking] Region eu has 0 ..." the name starts at 21 and " has " at 23,
    // giving the 2 characters "eu". Requiring " has " leaves out the "Region ping attempt" lines.
    for (auto& l : p.app->GetLog().Lines())
      if (l.text.rfind("[Matchmaking] Region ", 0) == 0 &&
          l.text.find(" has ") != std::string::npos)
        out.push_back(l.text.substr(21, l.text.find(" has ") - 21));
    return out;
  }
};

TEST_F(MatchmakingTest, AHostWaitsForASecondPlayerWhoFindsItsRoom) {
  SessionPeer& first = AddPeer("first");
  SessionPeer& second = AddPeer("second");
  Matchmake(first);
  EXPECT_EQ(first.events, (std::vector<std::string>{"try matchmaking", "mm result 0"}));
  // Medians: eu 20, us 60, asia 65, jp 70 are searchable; only the first three are browsed.
  EXPECT_TRUE(first.Logged(
      "[Matchmaking] Regions by median ping: eu(20ms), us(60ms), asia(65ms), jp(70ms), au(200ms)"));
  EXPECT_EQ(Browsed(first), (std::vector<std::string>{"eu", "us", "asia"}));
  EXPECT_TRUE(first.Logged("[Matchmaking] Region eu has 0 compatible candidate(s)."));
  EXPECT_TRUE(first.Logged("[Matchmaking] No room found. Hosting in best region eu (20ms)."));
  // Waiting for a second player is still part of the same operation: the peer stays busy and in
  // the Menu phase until someone joins.
  EXPECT_TRUE(first.MM().IsBusy());
  EXPECT_TRUE(first.MM().IsWaitingForMatchmakingPlayer());
  EXPECT_EQ(first.MM().CurrentLobbyType(), RoomLobbyType::Matchmaking);
  EXPECT_EQ(first.Phase(), game::GamePhase::Menu);
  std::string code = first.RoomCode();
  EXPECT_EQ(game::RoomCode::ExtractRegion(code), "eu");
  auto listed = List("eu");
  ASSERT_EQ(listed.size(), 1u);  // a matchmaking room is listed
  // Eight seats less the host: three for matchmaking and four for invited players.
  EXPECT_EQ(listed[0].Properties, Advertised(RoomLobbyType::Matchmaking, 3, 4));

  // Steps on for a while to catch a wait that reports itself repeatedly.
  Seconds(2);
  EXPECT_EQ(first.Count("mm result 0"), 1u);  // waits quietly

  Matchmake(second);
  ASSERT_TRUE(Settle(second));
  EXPECT_EQ(second.events,
            (std::vector<std::string>{"try matchmaking", "mm result 1", "connected"}));
  EXPECT_TRUE(second.Logged("[Matchmaking] Region eu has 1 compatible candidate(s)."));
  EXPECT_EQ(second.RoomCode(), code);
  EXPECT_EQ(second.MM().CurrentLobbyType(), RoomLobbyType::Matchmaking);
  EXPECT_EQ(second.MM().localPlayerLobbyConnectType, game::PlayerLobbyConnectType::WithMatchmaking);
  // Only the second player's arrival completes the host's operation. That is when "mm result 1"
  // and "connected host" follow and the lobby monitor starts.
  ASSERT_TRUE(Settle(first));
  EXPECT_EQ(first.events, (std::vector<std::string>{"try matchmaking", "mm result 0", "mm result 1",
                                                    "connected host"}));
  EXPECT_EQ(first.Phase(), game::GamePhase::Lobby);
  EXPECT_EQ(second.Phase(), game::GamePhase::Lobby);
  EXPECT_TRUE(first.MM().IsLobbyMonitorRunning());
  // The second player took a matchmaking seat, so those go from 3 to 2 while the four invite seats
  // are untouched.
  EXPECT_TRUE(
      first.Logged("[MatchMaker] Room type: Matchmaking, players: 2/8, matchmaking "
                   "slots: 2, invite slots: 4, game started: False"));
}

TEST_F(MatchmakingTest, WithEveryRegionAboveTheLimitItHostsAtOnce) {
  SessionPeer& p = AddPeer("far");
  // 70ms is still searchable in the fixture's default pings, but 90ms and 120ms are not. The limit
  // applies to browsing only: au, the lowest at 90ms, is still chosen for hosting.
  for (auto r : {"eu", "us", "jp", "asia"}) cloud_.SetRegionPing(r, 120);
  cloud_.SetRegionPing("au", 90);
  Matchmake(p);
  EXPECT_TRUE(Browsed(p).empty());
  // No browser object exists, which shows that the search was skipped and not just left unlogged.
  EXPECT_EQ(p.Objects("SessionBrowser_"), 0u);
  EXPECT_TRUE(p.Logged("[Matchmaking] No room found. Hosting in best region au (90ms)."));
  EXPECT_EQ(p.Runner()->SessionInfo().Region(), "au");
  EXPECT_TRUE(p.Has("mm result 0"));
}

TEST_F(MatchmakingTest, RoomsThatCannotTakeAMatchmakingPlayerAreSkipped) {
  // eu has only rooms that are started, full for matchmaking, private or of another version;
  // us has one good room.
  RawHost("eu", "STRT5", Advertised(RoomLobbyType::Matchmaking, 2, 4, true));
  // Free invite seats do not help: a matchmaking player needs a matchmaking slot, and this room
  // has 0 of them next to 4 for invites.
  RawHost("eu", "NOMM5", Advertised(RoomLobbyType::Matchmaking, 0, 4));
  RawHost("eu", "PRIV5", Advertised(RoomLobbyType::Private, 0, 7));
  // Has free slots and is not started, so only the version 1.5.0 can rule it out.
  RawHost("eu", "VERS5", Advertised(RoomLobbyType::Matchmaking, 3, 4, false, "1.5.0"));
  RawHost("us", "GOODH", Advertised(RoomLobbyType::Matchmaking, 3, 4));
  SessionPeer& p = AddPeer("player");
  Matchmake(p);
  ASSERT_TRUE(Settle(p));
  EXPECT_TRUE(p.Logged("[Matchmaking] Region eu has 0 compatible candidate(s)."));
  EXPECT_TRUE(p.Logged("[Matchmaking] Region us has 1 compatible candidate(s)."));
  // The search stops at the first region that yields a joined room, so asia, third by ping, is not
  // browsed.
  EXPECT_EQ(Browsed(p), (std::vector<std::string>{"eu", "us"}));
  EXPECT_EQ(p.RoomCode(), "GOODH");
  EXPECT_TRUE(p.Has("connected"));
  // The us room was added last, so `raw_.back()` is the host that was joined. The trailing 1 in
  // the token tells it that the player comes from matchmaking.
  auto token = raw_.back()->runner->GetPlayerConnectionToken(p.Runner()->LocalPlayer());
  EXPECT_EQ(std::string(token.begin(), token.end()), "2|1.4.2|1");
}

TEST_F(MatchmakingTest, AFailedJoinMovesOnToTheNextCandidateWithoutReportingIt) {
  // The advertisement looks suitable, so the room counts as a candidate, and the refusal comes
  // only when the join is tried.
  RawHost("eu", "DENY5", Advertised(RoomLobbyType::Matchmaking, 3, 4)).refuse = true;
  SessionPeer& p = AddPeer("player");
  Matchmake(p);
  // The refused candidate was tried, then the search went on and ended as host.
  EXPECT_TRUE(p.Logged("[Matchmaking] Region eu has 1 compatible candidate(s)."));
  EXPECT_TRUE(p.Has("mm result 0"));
  // A refused candidate is a normal step of the search, so it must not surface as a failure event.
  EXPECT_EQ(p.CountPrefix("failed"), 0u);
  EXPECT_TRUE(p.hub.empty());  // connect failures are not forwarded during matchmaking
}

TEST_F(MatchmakingTest, CancelDuringABrowseEndsWithOk) {
  SessionPeer& p = AddPeer("player");
  p.MM().TryFindMatchmakingSession();
  // Waits until a browser object exists, so the cancel lands in the middle of browsing and not
  // during the ping measurement.
  ASSERT_TRUE(StepUntil([&] { return p.Objects("SessionBrowser_") > 0; }));
  p.MM().CancelMatchmakingWait();
  p.MM().CancelMatchmakingWait();  // once is enough
  ASSERT_TRUE(Settle(p));
  // Two cancels give a single end event. Code 0 is the Ok reason, so a cancel is not reported as
  // an error.
  EXPECT_EQ(p.events, (std::vector<std::string>{"try matchmaking", "failed 0"}));
  // Runner objects are checked a little later than the event, as their removal may take further
  // frames.
  Frames(2);
  EXPECT_EQ(p.Objects("SessionBrowser_") + p.Objects("HostRunner_") + p.Objects("ClientRunner_"),
            0u);
  // A cancelled search must not fall through to hosting a room.
  EXPECT_FALSE(p.Logged("[Matchmaking] No room found"));
  EXPECT_FALSE(p.MM().IsCancellingMatchmaking());
  // Free for the next attempt.
  p.MM().TryHostSession();
  // Checked without stepping a frame: the gate was released by the cancel and is taken again
  // within the call.
  EXPECT_TRUE(p.MM().IsBusy());
}

TEST_F(MatchmakingTest, CancelWhileWaitingAsHostClosesTheRoom) {
  SessionPeer& p = AddPeer("player");
  Matchmake(p);
  std::string code = p.RoomCode();
  // Makes the later empty list meaningful, since the room was visible before the cancel.
  ASSERT_EQ(List("eu").size(), 1u);
  p.MM().CancelMatchmakingWait();
  ASSERT_TRUE(Settle(p));
  EXPECT_EQ(p.events.back(), "failed 0");
  EXPECT_EQ(p.Runner(), nullptr);
  // The peer's runner is gone at once, but the listing is given some frames to disappear.
  Frames(5);
  EXPECT_TRUE(List("eu").empty());
  EXPECT_EQ(p.Count("connected host"), 0u);
}

TEST_F(MatchmakingTest, TheLobbyMonitorWaitsAgainWhenTheHostIsAlone) {
  SessionPeer& host = AddPeer("host");
  SessionPeer& guest = AddPeer("guest");
  Matchmake(host);
  Matchmake(guest);
  ASSERT_TRUE(Settle(guest));
  ASSERT_TRUE(Settle(host));
  ASSERT_TRUE(host.MM().IsLobbyMonitorRunning());
  // From here on the counts cover only what the lobby monitor reports.
  host.events.clear();

  // The only guest leaves: one wait, not one per frame.
  guest.In([&] { guest.Runner()->Shutdown(true, net::ShutdownReason::Ok); });
  EXPECT_EQ(guest.events.back(), "failed 0");
  ASSERT_TRUE(StepUntil([&] { return host.Has("mm result 0"); }));
  // The host stays alone for many frames, and the event list below must still hold exactly one
  // wait.
  Seconds(1);
  EXPECT_EQ(host.events, (std::vector<std::string>{"mm lobby wait", "mm result 0"}));
  EXPECT_TRUE(host.MM().IsWaitingForMatchmakingPlayer());
  // Unlike the first wait, this one does not occupy the operation gate, so code that looks for a
  // waiting host cannot rely on IsBusy.
  EXPECT_FALSE(host.MM().IsBusy());

  // Someone else matchmakes in: the wait ends.
  SessionPeer& next = AddPeer("next");
  Matchmake(next);
  ASSERT_TRUE(Settle(next));
  EXPECT_EQ(next.RoomCode(), host.RoomCode());
  ASSERT_TRUE(StepUntil([&] { return host.Count("mm result 1") == 1; }));
  EXPECT_FALSE(host.MM().IsWaitingForMatchmakingPlayer());

  // Once a game started, any wait ends and none starts again.
  next.In([&] { next.Runner()->Shutdown(true, net::ShutdownReason::Ok); });
  // The second round: the new guest left as well, so a second wait has begun and is running when
  // the game starts.
  ASSERT_TRUE(StepUntil([&] { return host.Count("mm result 0") == 2; }));
  // Starting the game ends the running wait with "mm result 1", although nobody joined. That event
  // therefore means that the wait is over, not that a player has arrived.
  host.In([&] { host.MM().CloseMatchmakingBecauseGameStarted(); });
  Frames(2);
  EXPECT_EQ(host.Count("mm result 1"), 2u);
  EXPECT_FALSE(host.MM().IsWaitingForMatchmakingPlayer());
  // The host is still alone, which would normally begin a third wait; the counts staying at 2 show
  // that the monitor no longer does so.
  Seconds(1);
  EXPECT_EQ(host.Count("mm result 0"), 2u);
  EXPECT_EQ(host.Count("mm lobby wait"), 2u);
}

TEST_F(MatchmakingTest, CancelInTheLobbyWhileWaitingClosesTheRoom) {
  SessionPeer& host = AddPeer("host");
  SessionPeer& guest = AddPeer("guest");
  Matchmake(host);
  Matchmake(guest);
  ASSERT_TRUE(Settle(guest));
  ASSERT_TRUE(Settle(host));
  guest.In([&] { guest.Runner()->Shutdown(true, net::ShutdownReason::Ok); });
  ASSERT_TRUE(StepUntil([&] { return host.MM().IsWaitingForMatchmakingPlayer(); }));
  // No operation is busy during a lobby wait, yet the cancel must still work: it shuts the room
  // down, reports "failed 0" and stops the monitor.
  host.MM().CancelMatchmakingWait();
  Frames(2);
  EXPECT_EQ(host.events.back(), "failed 0");
  EXPECT_EQ(host.Runner(), nullptr);
  EXPECT_FALSE(host.MM().IsLobbyMonitorRunning());
}

TEST_F(MatchmakingTest, AHostThatLosesItsRoomWhileWaitingIsToldOnce) {
  struct Case {
    const char* name;
    std::function<void(MatchmakingTest&, SessionPeer&)> end;
    const char* failed;
  };
  // The expected code follows the cause: 0 for a deliberate leave, 1 for a stop by room logic and
  // 18 when the region goes down under the host.
  const Case cases[] = {
      {"the player leaves the room",
       [](MatchmakingTest&, SessionPeer& p) {
         p.In([&] { p.Runner()->Shutdown(true, net::ShutdownReason::Ok); });
       },
       "failed 0"},
      {"the room's runner stops for another reason",
       [](MatchmakingTest&, SessionPeer& p) {
         p.In([&] { p.Runner()->Shutdown(true, net::ShutdownReason::DisconnectedByRoomLogic); });
       },
       "failed 1"},
      {"the cloud is lost",
       [](MatchmakingTest& t, SessionPeer&) { t.cloud_.SetRegionDown("eu", true); }, "failed 18"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cloud_.SetRegionDown("eu", false);
    SessionPeer& p = AddPeer("player");
    Matchmake(p);
    ASSERT_TRUE(p.MM().IsWaitingForMatchmakingPlayer());
    c.end(*this, p);
    // Steps until any failure appears, so a wrong code shows up in the event comparison below and
    // not as a timeout.
    ASSERT_TRUE(StepUntil([&] { return p.CountPrefix("failed") > 0; }, 10)) << p.Log();
    // Another operation starts as soon as the failure is known; the lost wait neither reports
    // again nor frees the gate under it.
    cloud_.SetRegionDown("eu", false);
    p.MM().TryHostSession();
    Frames(1);
    EXPECT_TRUE(p.MM().IsBusy());
    ASSERT_TRUE(Settle(p)) << p.Log();
    // The full list is compared, so a late second failure from the lost wait, or an event mixed
    // into the new hosting, breaks the test.
    EXPECT_EQ(p.events, (std::vector<std::string>{"try matchmaking", "mm result 0", c.failed,
                                                  "try host", "connected host"}));
    // Ends the second room before the next case adds a peer of its own.
    p.In([&] { p.Runner()->Shutdown(true, net::ShutdownReason::Ok); });
    Frames(2);
  }
}

TEST_F(MatchmakingTest, CancelDuringAJoinAttemptLeavesTheRoomItJoined) {
  SessionPeer& host = AddPeer("host");
  Matchmake(host);
  // The host does not answer for a while, so the guest's join is still going on.
  Pause(host, true);
  SessionPeer& guest = AddPeer("guest");
  guest.MM().TryFindMatchmakingSession();
  // The client runner shows that the join has begun; the paused host keeps it from finishing
  // before the cancel.
  ASSERT_TRUE(StepUntil([&] { return guest.Objects("ClientRunner_") > 0; })) << guest.Log();
  guest.MM().CancelMatchmakingWait();
  Seconds(0.5);
  // The host answers only after the cancel, so a join that still succeeds has to be undone by the
  // guest.
  Pause(host, false);
  ASSERT_TRUE(Settle(guest)) << guest.Log();
  EXPECT_EQ(guest.events, (std::vector<std::string>{"try matchmaking", "failed 0"}));
  EXPECT_EQ(guest.Runner(), nullptr);
  EXPECT_EQ(guest.Phase(), game::GamePhase::Menu);
  Frames(2);
  EXPECT_EQ(guest.Objects("ClientRunner_") + guest.Objects("HostRunner_"), 0u);
  EXPECT_FALSE(guest.Logged("[Matchmaking] No room found"));
  // The host must see the guest gone too, otherwise a cancelled player would keep a seat.
  ASSERT_TRUE(StepUntil([&] { return host.RoomPlayers() == 1; }));
}

TEST_F(MatchmakingTest, CancelWhileAGeneratedRoomIsHostedClosesIt) {
  SessionPeer& p = AddPeer("player");
  p.MM().TryFindMatchmakingSession();
  // This line is logged before the room is up, so the cancel hits the gap between the decision to
  // host and the wait. That is why "mm result 0" is absent from the events below.
  ASSERT_TRUE(StepUntil([&] { return p.Logged("[Matchmaking] No room found."); })) << p.Log();
  ASSERT_GT(p.Objects("HostRunner_"), 0u);
  p.MM().CancelMatchmakingWait();
  ASSERT_TRUE(Settle(p)) << p.Log();
  EXPECT_EQ(p.events, (std::vector<std::string>{"try matchmaking", "failed 0"}));
  EXPECT_EQ(p.Runner(), nullptr);
  EXPECT_FALSE(p.MM().IsWaitingForMatchmakingPlayer());
  // The half-started room must leave neither a runner object nor a listing behind.
  Frames(5);
  EXPECT_EQ(p.Objects("HostRunner_"), 0u);
  EXPECT_TRUE(List("eu").empty());
}

TEST_F(MatchmakingTest, NoMeasurableRegionFailsWithError) {
  SessionPeer& p = AddPeer("player");
  for (auto r : {"eu", "us", "jp", "asia", "au"}) cloud_.SetRegionDown(r, true);
  p.MM().TryFindMatchmakingSession();
  // Allows more time than the other tests, because the failure comes only after three rounds of
  // pinging.
  ASSERT_TRUE(Settle(p, 60));
  // With no ping at all there is no best region to host in, so the operation ends with Error (1)
  // instead of falling back to hosting.
  EXPECT_EQ(p.events, (std::vector<std::string>{"try matchmaking", "failed 1"}));
  EXPECT_EQ(p.LogCount("[Matchmaking] Region ping attempt "), 3u);
  EXPECT_TRUE(p.Logged("[Matchmaking] Region ping attempt 3/3"));
  EXPECT_TRUE(p.Logged("[Matchmaking] Could not resolve Nimbra regions after all attempts."));
  Frames(2);
  // The probe runners have to be cleaned up on the failure path as well.
  EXPECT_EQ(p.Objects("RegionProbeRunner"), 0u);
}

}  // namespace
}  // namespace sessiontest
