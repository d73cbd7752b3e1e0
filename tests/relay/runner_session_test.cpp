// Inputs, ticks and tick timers, admission, disconnect and shutdown reasons, the room limit.

#include <gtest/gtest.h>

#include <map>

#include "tests/relay/net_fixture.h"
#include "tests/relay/probe_behaviour.h"

namespace nettest {
namespace {

// Counts the simulation ticks the runner gives its own scene object's components.
struct TickCounter : net::SimulationBehaviour {
  // Counts on whichever peer's runner object the component is added to: the host's own ticks
  // there, or the ticks a client sees.
  int ticks = 0;
  // Holds only joins that happen after the component is added.
  std::vector<net::PlayerRef> joined;
  void FixedUpdateNetwork() override { ++ticks; }
  void PlayerJoined(net::PlayerRef p) override { joined.push_back(p); }
};

class SessionTest : public NetFixture {
 protected:
  void RegisterTemplates(net::NetworkConfig& cfg) override { RegisterProbe(cfg); }

  // Gives an empty string when the host holds no token for the player; the kick test uses that to
  // show the token is dropped.
  std::string Token(Peer& host, int player) {
    auto bytes = host.runner->GetPlayerConnectionToken(net::PlayerRef(player));
    return std::string(bytes.begin(), bytes.end());
  }
};

// The host's inputs count up from 1 and the client's from 1001, so a value taken from the wrong
// player shows at once over 60 frames. The counters sit outside the callbacks so the test can
// compare the last value polled with the one a probe saw.
TEST_F(SessionTest, TheHostReadsTheLatestInputOfEachPlayer) {
  Peer& host = AddPeer("host");
  Peer& a = AddPeer("a");
  ASSERT_TRUE(Host(host).Ok);
  ASSERT_TRUE(Join(a).Ok);
  cloud_.SetRegionLoss("eu", 0.3);  // inputs are unreliable
  int hostFrames = 0, clientFrames = 0;
  host.rec.input = [&](net::NetworkRunner*, net::NetworkInput& in) {
    in.Set(PadInput{++hostFrames, {}});
  };
  a.rec.input = [&](net::NetworkRunner*, net::NetworkInput& in) {
    PadInput pad{1000 + ++clientFrames, {}};
    // Sets one button so the check covers the button bits as well as the number.
    pad.buttons.Set(2, true);
    in.Set(pad);
  };
  auto* mine = host.runner->Spawn(kProbeTemplate, {}, {1, 0, 0, 0}, net::PlayerRef(1));
  auto* theirs = host.runner->Spawn(kProbeTemplate, {}, {1, 0, 0, 0}, net::PlayerRef(2));
  auto* bot = host.runner->Spawn(kProbeTemplate, {}, {1, 0, 0, 0}, net::PlayerRef(1001));
  Frames(60);
  Probe* pm = mine->GetBehaviour<Probe>();
  Probe* pt = theirs->GetBehaviour<Probe>();
  EXPECT_TRUE(pm->hadInput);
  // The host's own input does not cross the network, so the loss cannot touch it and the latest
  // poll has to match exactly.
  EXPECT_EQ(pm->lastInput.move, hostFrames);
  EXPECT_TRUE(pt->hadInput);
  // After 60 polls the newest value is 1060, and anything above 1050 passes. Lost inputs may leave
  // the host a few frames behind, but no further.
  EXPECT_GT(pt->lastInput.move, 1000 + clientFrames - 10);  // recent despite the losses
  EXPECT_TRUE(pt->lastInput.buttons.IsSet(2));
  EXPECT_FALSE(bot->GetBehaviour<Probe>()->hadInput);  // a bot reference: no peer, no input
  // The client simulates its own object forward with its own input, and sees nobody else's.
  Probe* own = a.runner->FindObject(theirs->Id())->GetBehaviour<Probe>();
  EXPECT_TRUE(own->hadInput);
  EXPECT_GE(own->lastInput.move, 1000 + clientFrames - 1);  // polled in the frame before
  net::NetworkInput raw;
  // The host's input is not passed on to clients, so asking for player 1 here fails.
  EXPECT_FALSE(a.runner->TryGetInput(net::PlayerRef(1), raw));
}

// Timers are set on both peers and read against each peer's own tick, with 60 ticks to the second:
// 0.5 s is 30 ticks.
TEST_F(SessionTest, TickTimersCountHostTicksOnEveryPeer) {
  Peer& host = AddPeer("host");
  Peer& a = AddPeer("a");
  ASSERT_TRUE(Host(host).Ok);
  ASSERT_TRUE(Join(a).Ok);
  Frames(2);
  // A default timer is neither running nor has a remaining time, yet it passes
  // ExpiredOrNotRunning.
  net::TickTimer none;
  EXPECT_FALSE(none.IsRunning());
  EXPECT_FALSE(none.RemainingTime(*host.runner).has_value());
  EXPECT_TRUE(none.ExpiredOrNotRunning(*host.runner));

  auto hostTimer = net::TickTimer::CreateFromSeconds(*host.runner, 1.0f);
  auto clientTimer = net::TickTimer::CreateFromSeconds(*a.runner, 0.5f);
  EXPECT_FLOAT_EQ(*hostTimer.RemainingTime(*host.runner), 1.0f);
  EXPECT_EQ(*clientTimer.RemainingTicks(*a.runner), 30);
  // 29 of the host timer's 60 ticks.
  Frames(29);
  EXPECT_FALSE(hostTimer.Expired(*host.runner));
  Frames(4);  // the client counts host ticks, which reach it a little later
  EXPECT_TRUE(clientTimer.Expired(*a.runner));
  // An expired timer still has a remaining time, and it stops at zero instead of going negative.
  EXPECT_EQ(*clientTimer.RemainingTime(*a.runner), 0.0f);
  // 29 + 4 + 27 = 60 frames since the timer was made, the full second on the host.
  Frames(27);
  EXPECT_TRUE(hostTimer.Expired(*host.runner));

  // A timer in a networked property reaches the client and expires there with the host's ticks.
  auto* obj = host.runner->Spawn(kProbeTemplate);
  // 0.25 s is 15 ticks, so the wait below has room for the delay before the client gets the timer.
  obj->GetBehaviour<Probe>()->timer = net::TickTimer::CreateFromSeconds(*host.runner, 0.25f);
  ASSERT_TRUE(StepUntil([&] { return a.runner->FindObject(obj->Id()); }));
  auto* remote = a.runner->FindObject(obj->Id())->GetBehaviour<Probe>();
  EXPECT_TRUE(remote->timer->IsRunning());
  EXPECT_TRUE(StepUntil([&] { return remote->timer->Expired(*a.runner); }, 0.4));
}

TEST_F(SessionTest, InAnIdleRoomTheClientCountsTheTicksSoItsTimersRunOn) {
  Peer& host = AddPeer("host");
  Peer& a = AddPeer("a");
  ASSERT_TRUE(Host(host).Ok);
  ASSERT_TRUE(Join(a).Ok);
  auto* obj = host.runner->Spawn(kProbeTemplate);
  obj->GetBehaviour<Probe>()->timer = net::TickTimer::CreateFromSeconds(*host.runner, 1.0f);
  ASSERT_TRUE(StepUntil([&] { return a.runner->FindObject(obj->Id()); }));
  auto* remote = a.runner->FindObject(obj->Id())->GetBehaviour<Probe>();
  Frames(5);  // nothing changes from here on
  // Read on the client after the room has gone quiet; the loop counts down from this value.
  int remaining = *remote->timer->RemainingTicks(*a.runner);
  // 40 frames on top of the 5 above and the few spent waiting for the spawn stay below the timer's
  // 60 ticks, so it is still running after the loop.
  for (int i = 0; i < 40; ++i) {
    Frame();
    // One tick a frame, just behind the host.
    EXPECT_EQ(*remote->timer->RemainingTicks(*a.runner), --remaining) << i;
    // The client may trail the host by up to two ticks but must not run ahead of it, or its timers
    // would expire early.
    int lag = host.runner->Tick() - a.runner->Tick();
    EXPECT_GE(lag, 0) << i;
    EXPECT_LE(lag, 2) << i;
  }
  EXPECT_FALSE(remote->timer->Expired(*a.runner));
  EXPECT_TRUE(StepUntil([&] { return remote->timer->Expired(*a.runner); }, 0.5));
  // As the client does not run ahead, the host's timer has to be over once the client's is.
  EXPECT_TRUE(obj->GetBehaviour<Probe>()->timer->Expired(*host.runner));
}

TEST_F(SessionTest, AClientSeesNoTicksWhileTheHostStops) {
  Peer& host = AddPeer("host");
  Peer& a = AddPeer("a");
  ASSERT_TRUE(Host(host).Ok);
  ASSERT_TRUE(Join(a).Ok);
  // Added to the client's runner object, so it counts the ticks that this client simulates.
  auto& counter = a.runner->GetObject().AddComponent<TickCounter>();
  Frames(30);
  EXPECT_GE(counter.ticks, 28);
  int beforePause = counter.ticks;
  Pause(host, true);
  // Ticks already on the way, and the few an idle host's client counts past the last it got.
  Frames(3 + net::NetworkRunner::kCountAheadTicks);
  // Taken once the allowance is used up. From here the count has to hold exactly until the host
  // resumes.
  int at = counter.ticks;
  EXPECT_LE(at - beforePause, 3 + net::NetworkRunner::kCountAheadTicks);
  Seconds(1.0);
  EXPECT_EQ(counter.ticks, at);
  Pause(host, false);
  Frames(10);
  EXPECT_GT(counter.ticks, at);
}

// The token a client joins with reaches the host's request callback and stays readable by player
// id. A refused request fails the start and shuts down that client's runner.
TEST_F(SessionTest, ConnectionTokensAreKeptAndRequestsCanBeRefused) {
  Peer& host = AddPeer("host");
  Peer& a = AddPeer("a");
  Peer& b = AddPeer("b");
  ASSERT_TRUE(Host(host).Ok);
  ASSERT_TRUE(Join(a, "ROOM1", "2|1.4.2|1").Ok);
  EXPECT_EQ(Token(host, 2), "2|1.4.2|1");
  EXPECT_EQ(host.rec.tokens.back(),
            std::vector<uint8_t>({'2', '|', '1', '.', '4', '.', '2', '|', '1'}));
  // Set after the first join, so a is in the room and only b is turned away.
  host.rec.refuse = true;
  auto refused = Join(b, "ROOM1", "legacy");
  EXPECT_FALSE(refused.Ok);
  EXPECT_EQ(refused.ShutdownReason, net::ShutdownReason::ConnectionRefused);
  EXPECT_TRUE(b.rec.Has("connect failed ServerRefused"));
  EXPECT_TRUE(b.runner->IsShutdown());
  Frames(5);
  // The host and a; the refused peer must not show up as a player.
  EXPECT_EQ(host.runner->ActivePlayers().size(), 2u);
}

TEST_F(SessionTest, KickedClientSeesRequestedAndTheHostSeesItLeave) {
  Peer& host = AddPeer("host");
  Peer& a = AddPeer("a");
  ASSERT_TRUE(Host(host).Ok);
  ASSERT_TRUE(Join(a).Ok);
  host.runner->Disconnect(net::PlayerRef(2));
  ASSERT_TRUE(StepUntil([&] { return a.rec.Has("disconnected Requested"); }));
  // The recorder writes a shutdown reason as its enum number, as the failed joins further down
  // also expect.
  EXPECT_TRUE(a.rec.Has("shutdown 19"));
  ASSERT_TRUE(StepUntil([&] { return host.rec.Has("left 2"); }));
  EXPECT_EQ(host.runner->ActivePlayers(), std::vector<net::PlayerRef>{net::PlayerRef(1)});
  // The host drops the token along with the player.
  EXPECT_TRUE(Token(host, 2).empty());
}

struct StartFailure {
  const char* name;
  // Runs after the host is up and before the client joins. It may be null, and it gets the test
  // itself so that it can add and join more peers.
  std::function<void(SessionTest&, Peer& host)> prepare;
  std::string session;
  net::ShutdownReason reason;
  const char* connectFailed;  // the client's connect-failed callback, or empty
};

// Each case builds its own host and room, brings the room into the state under test, and then
// expects one join to fail with the given reason.
TEST_F(SessionTest, FailedJoinsGiveTheirReasons) {
  const StartFailure cases[] = {
      {"room not found", nullptr, "NOPE1", net::ShutdownReason::RoomNotFound, ""},
      {"room closed", [](SessionTest&, Peer& h) { h.runner->SessionInfo().SetIsOpen(false); },
       "ROOM1", net::ShutdownReason::RoomClosed, "connect failed ServerRefused"},
      {"room full",
       [](SessionTest& t, Peer&) {
         // Seven fillers and the host make eight players, the most a room takes.
         for (int i = 0; i < 7; ++i) EXPECT_TRUE(t.Join(t.AddPeer("filler")).Ok);
       },
       "ROOM1", net::ShutdownReason::RoomIsFull, "connect failed ServerFull"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the peers of the case before, so no reference to them may be kept from one pass to the
    // next.
    NetFixture::peers_.clear();
    Peer& host = AddPeer("host");
    ASSERT_TRUE(Host(host).Ok);
    if (c.prepare) c.prepare(*this, host);
    // Gives a change to the room, such as closing it, time to take effect before the join.
    Frames(3);
    Peer& client = AddPeer("client");
    auto result = Join(client, c.session);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.ShutdownReason, c.reason);
    // An empty text only skips the check; it does not assert that the callback stayed silent.
    if (*c.connectFailed) {
      EXPECT_TRUE(client.rec.Has(c.connectFailed));
    }
    EXPECT_TRUE(client.rec.Has("shutdown " + std::to_string(static_cast<int>(c.reason))));
    // Each case hosts under the same default name, so this room has to be gone before the next
    // pass or hosting would fail.
    host.runner->Shutdown();
    Frames(2);
  }
}

TEST_F(SessionTest, HostingAnExistingNameFails) {
  Peer& first = AddPeer("first");
  Peer& second = AddPeer("second");
  ASSERT_TRUE(Host(first).Ok);
  // Both calls use the default room name, which is what makes them collide.
  auto result = Host(second);
  EXPECT_FALSE(result.Ok);
  EXPECT_EQ(result.ShutdownReason, net::ShutdownReason::RoomNameAlreadyExists);
  // The name is free again once its host leaves.
  first.runner->Shutdown();
  // The name comes free some frames after the shutdown, not necessarily inside the call.
  Frames(5);
  Peer& third = AddPeer("third");
  EXPECT_TRUE(Host(third).Ok);
}

// Client and host both end with reason 18 when the relay goes silent, and the host's app also gets
// the connection-lost event. A start made during the outage fails with a different reason,
// ConnectionTimeout.
TEST_F(SessionTest, ARelayThatGoesAwayGivesTimeoutAndTheHostLosesTheCloud) {
  Peer& host = AddPeer("host");
  Peer& a = AddPeer("a");
  ASSERT_TRUE(Host(host).Ok);
  ASSERT_TRUE(Join(a).Ok);
  std::vector<int> lost;
  // Added to the app's network config rather than to a runner, so the handler checks which runner
  // it is told about.
  net::NetworkConfig::Of(*host.app).CloudConnectionLost.Add(
      [&](net::NetworkRunner* r, net::ShutdownReason reason, bool reconnecting) {
        EXPECT_EQ(r, host.runner);
        EXPECT_FALSE(reconnecting);
        lost.push_back(static_cast<int>(reason));
      });
  cloud_.SetRegionDown("eu", true);
  ASSERT_TRUE(StepUntil([&] { return a.rec.Has("disconnected Timeout"); }));
  EXPECT_TRUE(a.rec.Has("shutdown 18"));
  ASSERT_TRUE(StepUntil([&] { return !lost.empty(); }));
  // Comparing the whole list also shows that the event fired only once.
  EXPECT_EQ(lost, std::vector<int>{18});
  EXPECT_TRUE(host.rec.Has("shutdown 18"));

  // While it is down, a start times out.
  Peer& late = AddPeer("late");
  auto result = Join(late);
  EXPECT_EQ(result.ShutdownReason, net::ShutdownReason::ConnectionTimeout);
  EXPECT_TRUE(late.rec.Has("connect failed Timeout"));
}

TEST_F(SessionTest, AClientThatLeavesIsGoneForTheHost) {
  Peer& host = AddPeer("host");
  Peer& a = AddPeer("a");
  ASSERT_TRUE(Host(host).Ok);
  ASSERT_TRUE(Join(a).Ok);
  auto& counter = host.runner->GetObject().AddComponent<TickCounter>();
  a.runner->Shutdown(true, net::ShutdownReason::Ok);
  EXPECT_TRUE(a.rec.Has("shutdown 0"));
  ASSERT_TRUE(StepUntil([&] { return host.rec.Has("left 2"); }));
  // The host goes on ticking while it waits to hear that the client left.
  EXPECT_GT(counter.ticks, 0);
  EXPECT_TRUE(host.runner->IsRunning());
}

// A datagram goes to each peer but its sender and arrives with the sender's player id, so a's
// frame is heard as coming from 2.
TEST_F(SessionTest, VoiceDatagramsReachTheRestOfTheRoom) {
  Peer& host = AddPeer("host");
  Peer& a = AddPeer("a");
  Peer& b = AddPeer("b");
  ASSERT_TRUE(Host(host).Ok);
  ASSERT_TRUE(Join(a).Ok);
  ASSERT_TRUE(Join(b).Ok);
  std::map<Peer*, std::vector<std::string>> heard;
  for (Peer* p : {&host, &a, &b})
    p->runner->OnVoiceReceived.Add([&heard, p](net::PlayerRef from, std::span<const uint8_t> f) {
      heard[p].push_back(std::to_string(from.id) + ":" + std::string(f.begin(), f.end()));
    });
  std::string frame = "opus-frame";
  a.runner->SendVoice(std::span(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()));
  Frames(3);
  EXPECT_EQ(heard[&host], std::vector<std::string>{"2:opus-frame"});
  EXPECT_EQ(heard[&b], std::vector<std::string>{"2:opus-frame"});
  // Looking up a peer that heard nothing adds an empty list, so this also holds when there is no
  // entry yet.
  EXPECT_TRUE(heard[&a].empty());
}

TEST_F(SessionTest, HostAndSevenClients) {
  std::vector<Peer*> all{&AddPeer("host")};
  ASSERT_TRUE(Host(*all[0]).Ok);
  // Added after the host has started and before any client joins, so it records the seven clients
  // only.
  auto& counter = all[0]->runner->GetObject().AddComponent<TickCounter>();
  for (int i = 0; i < 7; ++i) {
    all.push_back(&AddPeer("c" + std::to_string(i)));
    ASSERT_TRUE(Join(*all.back()).Ok);
  }
  Frames(3);
  for (Peer* p : all) {
    EXPECT_EQ(p->runner->ActivePlayers().size(), 8u);
    // One object per player, each with that player's input authority, so the loop below finds
    // exactly one to call on each peer.
    auto* obj = all[0]->runner->Spawn(kProbeTemplate, {}, {1, 0, 0, 0}, p->runner->LocalPlayer());
    ASSERT_NE(obj, nullptr);
  }
  Frames(10);
  for (Peer* p : all) {
    for (auto* obj : p->runner->Objects())
      if (obj->HasInputAuthority())
        obj->GetBehaviour<Probe>()->RPC_OwnerToAll(p->runner->LocalPlayer().id);
  }
  Frames(10);
  for (Peer* p : all) {
    size_t seen = 0;
    // Adds 1 for each matching line. Eight players make one call each and each call runs on all
    // peers, so each log has to hold eight.
    for (auto& l : LogOf(*p->app).lines) seen += l.rfind("OwnerToAll", 0) == 0;
    EXPECT_EQ(seen, 8u);
  }
  EXPECT_EQ(counter.joined.size(), 7u);  // the host's own join came before the counter
  Peer& ninth = AddPeer("ninth");
  EXPECT_EQ(Join(ninth).ShutdownReason, net::ShutdownReason::RoomIsFull);
  // The host measures each client's round trip: both links of the eu region (20 ms each).
  EXPECT_NEAR(all[0]->runner->GetPlayerRtt(net::PlayerRef(2)), 0.040, 1e-9);
  // A client can ask for its own round trip as well and gets the same figure.
  EXPECT_NEAR(all[3]->runner->GetPlayerRtt(all[3]->runner->LocalPlayer()), 0.040, 1e-9);
}

}  // namespace
}  // namespace nettest
