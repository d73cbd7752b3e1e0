// Call membership on the loopback cloud: who enters the call when, whose requests the host
// takes, and what each despawn does.

#include <gtest/gtest.h>

#include "tests/call/call_fixture.h"

namespace calltest {
namespace {

using game::LocalVideoCallController;
using game::PlayerCallState;
using game::VeltroLiveTargetReplicator;

std::string Id(CallPeer& p) {
  return std::to_string(p.Id());
}

TEST_F(CallFixture, TheHostAloneMakesTheCallLiveWithItsOwnEntry) {
  CallPeer& host = AddCallPeer("host");
  EXPECT_FALSE(host.In([] { return LocalVideoCallController::IsLivedCallLive(); }));
  Host(host);
  Frames(3);
  const std::vector<std::string> order = {"joined 1", "started", "mic 1 on", "incall 1 on"};
  EXPECT_EQ(host.events, order);
  EXPECT_TRUE(host.In([] { return LocalVideoCallController::IsLivedCallLive(); }));
  PlayerCallState s;
  ASSERT_TRUE(host.Call()->PlayerStates->TryGet(1, s));
  EXPECT_EQ(s, (PlayerCallState{1, true, true, true}));
  EXPECT_EQ(host.Hub().localPlayerId, 1);
  EXPECT_TRUE(host.Panel().isReady);
  EXPECT_TRUE(host.Panel().holder->ActiveSelf());
}

TEST_F(CallFixture, PlayersEnterInSpawnOrderAndALateJoinerReadsTheLiveCall) {
  auto [host, a, b] = Room("host", "a", "b");
  for (CallPeer* p : {&host, &a, &b}) {
    for (CallPeer* q : {&host, &a, &b}) {
      PlayerCallState s;
      ASSERT_TRUE(p->Call()->PlayerStates->TryGet(q->Id(), s)) << p->Id() << " " << q->Id();
      EXPECT_EQ(s, (PlayerCallState{q->Id(), true, true, true}));
    }
    EXPECT_TRUE(p->In([] { return LocalVideoCallController::IsLivedCallLive(); }));
  }
  // The host and a saw b arrive; b, which came later, learnt the call from its state.
  for (CallPeer* p : {&host, &a}) {
    EXPECT_EQ(p->Count("joined " + Id(b)), 1u) << p->Id();
    EXPECT_GE(p->Count("incall " + Id(b) + " on"), 1u) << p->Id();
  }
  EXPECT_FALSE(b.Has("started"));
  EXPECT_FALSE(b.Has("joined " + Id(a)));
  // Entries keep the order the objects spawned in.
  std::vector<int> keys;
  for (auto& [id, s] : host.Call()->PlayerStates->Entries()) keys.push_back(id);
  EXPECT_EQ(keys, (std::vector<int>{host.Id(), a.Id(), b.Id()}));
}

TEST_F(CallFixture, TheHostTakesARequestOnlyFromTheObjectsOwnPlayerForThatPlayer) {
  auto [host, evil, b] = Room("host", "evil", "b");
  evil.room->runner->SkipLocalRpcAuthorityCheckForTesting(true);
  struct Case {
    const char* name;
    CallPeer* objectOf;
    CallPeer* named;
    bool applied;
  };
  const Case cases[] = {
      {"on another player's object, for that player", &b, &b, false},
      {"on its own object, naming another player", &evil, &b, false},
      {"on another player's object, naming itself", &b, &evil, false},
      {"on its own object, for itself", &evil, &evil, true},
  };
  for (const Case& c : cases) {
    const int target = c.objectOf->Id();
    const int named = c.named->Id();
    evil.In([&] {
      auto* r = evil.On<VeltroLiveTargetReplicator>(target);
      ASSERT_NE(r, nullptr);
      r->RPC_OnMicStateChanged(named, false);
    });
    Frames(10);
    for (CallPeer* p : {&host, &b}) {
      EXPECT_EQ(p->Call()->GetPlayerMicState(named), !c.applied) << c.name;
      EXPECT_EQ(p->Has("mic " + std::to_string(named) + " off"), c.applied) << c.name;
    }
  }
}

TEST_F(CallFixture, DespawnsTakeAClientOutAndCloseTheOwnPanel) {
  auto [host, a, b] = Room("host", "a", "b");
  const std::string aId = Id(a);
  Leave(a);
  Frames(20);
  // A client leaving: its entry goes, everyone left is told; its own panel closes.
  for (CallPeer* p : {&host, &b}) {
    EXPECT_FALSE(p->Call()->PlayerStates->ContainsKey(std::stoi(aId))) << p->Id();
    EXPECT_EQ(p->Count("left " + aId), 1u) << p->Id();
    EXPECT_FALSE(p->Has("disbanded"));
  }
  EXPECT_TRUE(a.Has("disbanded"));
  EXPECT_FALSE(a.Panel().isReady);
  EXPECT_FALSE(a.Panel().holder->ActiveSelf());
  EXPECT_FALSE(a.Has("left " + aId));  // a client does nothing for another's object

  // The room ends on the host: its panel closes and the lobby is disbanded, its own entry is
  // not taken out; the remaining client's own object goes with the room.
  const std::string hostId = Id(host);
  ASSERT_NE(host.Call(), nullptr);
  Leave(host);
  Frames(30);
  EXPECT_TRUE(host.Has("disbanded"));
  EXPECT_FALSE(host.Has("left " + hostId));
  EXPECT_FALSE(host.Panel().isReady);
  EXPECT_TRUE(b.Has("disbanded"));
  EXPECT_FALSE(b.Panel().isReady);
  for (CallPeer* p : {&host, &a, &b})
    EXPECT_FALSE(p->In([] { return LocalVideoCallController::IsLivedCallLive(); }));
}

TEST_F(CallFixture, ChangesForAPlayerWithoutAnEntryAreNotBroadcastAndAJoinOverwrites) {
  CallPeer& host = AddCallPeer("host");
  CallPeer& a = AddCallPeer("a");
  Host(host);
  Join(a);
  Frames(10);
  host.events.clear();
  a.events.clear();
  host.In([&] {
    host.Call()->SetPlayerMicState(99, false);
    host.Call()->SetPlayerInCallState(99, false);
    // A client's copy refuses host operations.
  });
  a.In([&] { a.Call()->SetPlayerMicState(a.Id(), false); });
  Frames(10);
  EXPECT_TRUE(host.events.empty());
  EXPECT_TRUE(a.events.empty());
  EXPECT_FALSE(host.Call()->PlayerStates->ContainsKey(99));
  EXPECT_FALSE(host.Call()->GetPlayerMicState(99));
  EXPECT_TRUE(host.Call()->GetPlayerMicState(a.Id()));

  // Joining again with the same id puts every flag back on.
  host.In([&] {
    host.Call()->SetPlayerMicState(a.Id(), false);
    host.Call()->SetPlayerInCallState(a.Id(), false);
    host.Call()->PlayerJoinedToCall(*host.On<VeltroLiveTargetReplicator>(a.Id()));
  });
  Frames(10);
  for (CallPeer* p : {&host, &a}) {
    PlayerCallState s;
    ASSERT_TRUE(p->Call()->PlayerStates->TryGet(a.Id(), s));
    EXPECT_EQ(s, (PlayerCallState{a.Id(), true, true, true}));
  }
}

}  // namespace
}  // namespace calltest
