// How rooms end: kicks, lost hosts, leaving, a lost cloud, the quiet end-of-game close, and
// the host-away informer.

#include <gtest/gtest.h>

#include <chrono>

#include "core/session/host_app_background_informer.h"
#include "tests/session/session_fixture.h"

namespace sessiontest {
namespace {

using Reason = net::ShutdownReason;

// Ends rooms in different ways and compares the exact list of events each peer reported, where
// "failed N" carries the number of a shutdown reason. Room brings a host and a guest together and
// empties their event lists, so that what is found later comes from the ending alone. A test then
// acts on a peer and advances the fixture with Frames, Seconds or StepUntil before it checks the
// outcome. Pausing a peer stands for an app that has stopped running while the others go on.
class ShutdownTest : public SessionFixture {
 public:
  ShutdownTest() : SessionFixture({{"eu", 20}, {"us", 80}}) {}

  // A host and a guest in one room, both in the lobby.
  void Room(SessionPeer& host, SessionPeer& guest) {
    std::string code = HostRoom(host);
    JoinRoom(guest, code);
    // Both sides must count two players before the lists are cleared; otherwise an event of the
    // join could still arrive and be taken for part of the ending.
    ASSERT_TRUE(StepUntil([&] { return host.RoomPlayers() == 2 && guest.RoomPlayers() == 2; }));
    host.events.clear();
    guest.events.clear();
  }
};

TEST_F(ShutdownTest, EachWayARoomEndsGivesItsReason) {
  struct Case {
    const char* name;
    std::function<void(ShutdownTest&, SessionPeer& host, SessionPeer& guest)> end;
    std::vector<std::string> host;
    std::vector<std::string> guest;
  };
  // An empty host list also means that the host's room survives, and the checks after the ending
  // branch on it.
  const Case cases[] = {
      {"the host kicks the guest",
       [](ShutdownTest&, SessionPeer& h, SessionPeer& g) {
         // The guest sees a kick as 19, ConnectionRefused, while the host reports nothing.
         h.In([&] { h.Runner()->Disconnect(g.Runner()->LocalPlayer()); });
       },
       {},
       {"failed 19"}},
      {"the guest leaves",
       [](ShutdownTest&, SessionPeer&, SessionPeer& g) {
         g.In([&] { g.Runner()->Shutdown(true, Reason::Ok); });
       },
       {},
       {"failed 0"}},
      // The guest is told the room closed, not that the cloud turned it away.
      {"the host leaves",
       [](ShutdownTest&, SessionPeer& h, SessionPeer&) {
         h.In([&] { h.Runner()->Shutdown(true, Reason::Ok); });
       },
       {"failed 0"},
       {"failed 5"}},
      // Both hear that the relay stopped: the cloud is lost.
      {"the relay stops",
       [](ShutdownTest& t, SessionPeer&, SessionPeer&) {
         t.cloud_.Relay().DisconnectAll(net::DisconnectCode::ServerShutdown);
       },
       {"failed 14"},
       {"failed 14"}},
      {"the region goes away",
       [](ShutdownTest& t, SessionPeer&, SessionPeer&) { t.cloud_.SetRegionDown("eu", true); },
       {"failed 18"},
       {"failed 18"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the region case, so rows can be added or reordered freely.
    cloud_.SetRegionDown("eu", false);
    // Peers of earlier rows stay in peers_, two for each row, so row n counted from 0 has its host
    // at index 2n. The peers_[6] checked at the end is the host of "the relay stops"; moving rows
    // changes which host that is.
    SessionPeer& host = AddPeer("host");
    SessionPeer& guest = AddPeer("guest");
    Room(host, guest);
    c.end(*this, host, guest);
    // The lost region is noticed by a time-out, reason 18, so the wait has to be long enough for
    // that.
    Seconds(4);
    EXPECT_EQ(host.events, c.host) << host.Log();
    EXPECT_EQ(guest.events, c.guest) << guest.Log();
    EXPECT_EQ(guest.Runner(), nullptr);
    EXPECT_FALSE(guest.MM().IsBusy());
    // Gives the closed runner's object a further frame to go before the objects are counted.
    Frames(1);
    EXPECT_EQ(guest.Objects("ClientRunner_"), 0u);
    if (!c.host.empty()) {
      EXPECT_EQ(host.Runner(), nullptr);
    } else {
      EXPECT_TRUE(host.Runner()->IsRunning());
      EXPECT_EQ(host.RoomPlayers(), 1);
    }
    // A host that survived its case is closed here so that its room does not run on into the next
    // one.
    if (host.Runner()) host.In([&] { host.Runner()->Shutdown(); });
    Frames(2);
  }
  // The host that lost the cloud hid the connecting overlay before it left.
  EXPECT_TRUE(peers_[6]->screens.Has("loading hidden"));
}

TEST_F(ShutdownTest, TheCloudConnectionLostHandlerActsOnlyForItsOwnRoom) {
  SessionPeer& host = AddPeer("host");
  HostRoom(host);
  net::NetworkRunner* runner = host.Runner();
  // The last argument tells whether a reconnect is under way: true only shows the overlay and
  // keeps the runner, false gives the room up.
  host.MM().OnCloudConnectionLost(runner, Reason::CloudConnectionLost, true);
  EXPECT_EQ(host.screens.lines.back(), "loading Reconnecting...");
  EXPECT_EQ(host.Runner(), runner);  // still in the room while it reconnects
  // A runner that is not this peer's own is ignored, even when the call says the connection is
  // gone for good.
  host.MM().OnCloudConnectionLost(nullptr, Reason::Error, false);
  EXPECT_EQ(host.Runner(), runner);
  host.MM().OnCloudConnectionLost(runner, Reason::CloudConnectionLost, false);
  EXPECT_EQ(host.screens.lines.back(), "loading hidden");
  EXPECT_EQ(host.events.back(), "failed 14");
  EXPECT_EQ(host.Runner(), nullptr);
}

TEST_F(ShutdownTest, TheEndOfGameCloseIsQuietForEveryone) {
  SessionPeer& host = AddPeer("host");
  SessionPeer& guest = AddPeer("guest");
  Room(host, guest);
  host.In([&] { host.MM().ShutdownSessionForEndGame(); });
  // The first call has only begun the close, since no frame has run yet; the mark checked next is
  // set just as early.
  host.In([&] { host.MM().ShutdownSessionForEndGame(); });  // already starting: nothing
  EXPECT_TRUE(host.MM().IsIntentionalEndShutdown());
  EXPECT_TRUE(host.screens.Has("disconnect hidden"));
  // A close by the safety timeout could satisfy this wait too. The log check further down is what
  // shows that the guest's acknowledgement ended the room.
  ASSERT_TRUE(StepUntil([&] { return !host.Runner() && !guest.Runner(); }, 3));
  // Leaves time for a late failure event to turn up before the lists are expected to be empty.
  Seconds(1);
  EXPECT_TRUE(host.events.empty()) << ::testing::PrintToString(host.events);
  EXPECT_TRUE(guest.events.empty()) << ::testing::PrintToString(guest.events);
  EXPECT_TRUE(guest.MM().IsIntentionalEndShutdown());
  EXPECT_TRUE(guest.screens.Has("disconnect hidden"));
  EXPECT_EQ(guest.Phase(), game::GamePhase::Menu);  // back from the lobby
  EXPECT_FALSE(host.Logged("handshake timed out"));
  // The mark lasts until the next entry point.
  guest.MM().TryHostSession();
  EXPECT_FALSE(guest.MM().IsIntentionalEndShutdown());
}

TEST_F(ShutdownTest, AClientThatNeverAcknowledgesDelaysTheCloseByTwoSeconds) {
  SessionPeer& host = AddPeer("host");
  SessionPeer& guest = AddPeer("guest");
  Room(host, guest);
  // A paused guest cannot answer the host's notice, so only the safety timeout can close the room.
  Pause(guest, true);
  host.In([&] { host.MM().ShutdownSessionForEndGame(); });
  // The checks at 1.9 and 2.1 seconds bracket the two-second limit.
  Seconds(1.9);
  ASSERT_NE(host.Runner(), nullptr);
  Seconds(0.2);
  EXPECT_EQ(host.Runner(), nullptr);
  EXPECT_TRUE(
      host.Logged("[MatchMaker] Intentional end shutdown handshake timed out. Closing "
                  "the session after the safety timeout."));
  // The host is gone by the time the guest runs again, yet the guest must still leave and treat
  // the ending as intended, without a failure event.
  Pause(guest, false);
  ASSERT_TRUE(StepUntil([&] { return !guest.Runner(); }));
  Seconds(1);
  EXPECT_TRUE(host.events.empty());
  EXPECT_TRUE(guest.events.empty()) << ::testing::PrintToString(guest.events);
}

TEST_F(ShutdownTest, AClientNoticesAHostThatStopsTicking) {
  SessionPeer& host = AddPeer("host");
  SessionPeer& guest = AddPeer("guest");
  Room(host, guest);
  auto& events = game::HostAppBackgroundInformer::EventsOf(*guest.app);
  std::vector<std::string> seen;
  events.OnHostWentToBackground.Add([&] { seen.push_back("away"); });
  events.OnHostTicksResumed.Add([&] { seen.push_back("back"); });
  Pause(host, true);
  // The notice has to come between 0.8 and 1.3 seconds after the host's last tick. The two further
  // seconds show that one pause raises it only once.
  Seconds(0.8);
  EXPECT_TRUE(seen.empty());
  Seconds(0.5);
  EXPECT_EQ(seen, std::vector<std::string>{"away"});
  Seconds(2);
  EXPECT_EQ(seen, std::vector<std::string>{"away"});
  Pause(host, false);
  Seconds(0.5);
  EXPECT_EQ(seen, (std::vector<std::string>{"away", "back"}));
  EXPECT_TRUE(guest.events.empty());  // nothing is shown
}

TEST_F(ShutdownTest, AHostBackFromTheBackgroundIsWarnedOnceADay) {
  SessionPeer& host = AddPeer("host");
  HostRoom(host);
  auto now = std::chrono::system_clock::now();
  // The clock reads the local variable by reference, so adding 24 hours to it below moves the app
  // to the next day without waiting.
  host.app->GetTime().wallClock = [&now] { return now; };
  int returned = 0;
  game::HostAppBackgroundInformer::EventsOf(*host.app).OnHostReturnedFromBackground.Add(
      [&] { ++returned; });
  // One trip to the background and back, with a frame for the return to be handled.
  auto away = [&] {
    host.app->SetPaused(true);
    host.app->SetPaused(false);
    Frames(1);
  };
  away();
  EXPECT_EQ(host.screens.Count("host warning"), 1u);
  EXPECT_TRUE(
      host.Logged("[HostAppBackgroundInformer] Host returned from background, showing warning."));
  // The local date kept in the preferences is the memory of the last warning, so the limit goes by
  // calendar date.
  EXPECT_EQ(host.app->Prefs().GetString("HostBgWarning_LastDate"),
            host.app->GetTime().LocalDateText());
  away();
  // Regaining focus on the same day does not bring a second warning either.
  host.app->SetFocused(false);
  host.app->SetFocused(true);
  EXPECT_EQ(host.screens.Count("host warning"), 1u);
  now += std::chrono::hours(24);
  away();
  EXPECT_EQ(host.screens.Count("host warning"), 2u);
  // Three trips were made but the event was raised twice: it goes with the warning, not with every
  // return.
  EXPECT_EQ(returned, 2);

  // A client is never warned.
  SessionPeer& guest = AddPeer("guest");
  // The guest sits in the same room and makes the same trip, so its role is what keeps the warning
  // away.
  JoinRoom(guest, host.RoomCode());
  guest.app->SetPaused(true);
  guest.app->SetPaused(false);
  EXPECT_EQ(guest.screens.Count("host warning"), 0u);
}

}  // namespace
}  // namespace sessiontest
