// RPC directions, local execution, ordering, the size rule and the host's authority check.

#include <gtest/gtest.h>

#include <functional>

#include "tests/relay/net_fixture.h"
#include "tests/relay/probe_behaviour.h"

namespace nettest {
namespace {

// Puts a host and two clients in one room with two probes, calls an RPC on a chosen peer's copy of
// a probe, and compares the lines the bodies log on each peer. SetUp fixes the order of peers, and
// with it the player ids that the spawns and the expected texts rely on. The tests find a probe by
// peer index and object id, since each peer has its own copy. Lines read before a frame is stepped
// come from bodies run inside the call; delivery to other peers needs frames.
class RpcTest : public NetFixture {
 protected:
  void RegisterTemplates(net::NetworkConfig& cfg) override { RegisterProbe(cfg); }

  // Host (player 1), A (2), B (3); one object owned by the host, one by A.
  void SetUp() override {
    // Index 0 is the host, and a peer's player id is its index plus one, so the host has to start
    // first and the clients join in this order.
    peers = {&AddPeer("host"), &AddPeer("a"), &AddPeer("b")};
    ASSERT_TRUE(Host(*peers[0]).Ok);
    ASSERT_TRUE(Join(*peers[1]).Ok);
    ASSERT_TRUE(Join(*peers[2]).Ok);
    ownedByHost =
        peers[0]->runner->Spawn(kProbeTemplate, {}, {1, 0, 0, 0}, net::PlayerRef(1))->Id();
    ownedByA = peers[0]->runner->Spawn(kProbeTemplate, {}, {1, 0, 0, 0}, net::PlayerRef(2))->Id();
    // The clients need their copies before On can be used for them. The logs are cleared
    // afterwards so that spawn lines do not stay in them.
    Frames(5);
    ClearLogs();
  }

  // Has no null check: the object has to exist on that peer and carry a Probe.
  Probe& On(int peer, net::NetworkId id) {
    return *peers[peer]->runner->FindObject(id)->GetBehaviour<Probe>();
  }
  // Empties both the lines the probes write and the app's own log, where warnings about refused
  // calls go.
  void ClearLogs() {
    for (Peer* p : peers) LogOf(*p->app).lines.clear();
    for (Peer* p : peers) p->app->GetLog().Clear();
  }
  // Lines of a peer that start with `prefix`.
  std::vector<std::string> Lines(int peer, const std::string& prefix) {
    std::vector<std::string> out;
    // A reverse search from position 0 can match only at the very start, so this is a starts-with
    // test.
    for (auto& l : LogOf(*peers[peer]->app).lines)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }

  std::vector<Peer*> peers;
  net::NetworkId ownedByHost = 0, ownedByA = 0;
};

struct DirectionCase {
  const char* name;
  int caller;
  // Picks the target: A's object when true, the host's own when false.
  bool objectOfA;
  std::function<void(Probe&)> call;
  const char* prefix;
  std::array<int, 3> runs;  // times the body ran on host, A, B
  bool ranAtOnce;           // the caller's body ran inside the call
};

TEST_F(RpcTest, EachDirectionRunsOnItsTargetsOnce) {
  // The caller's body runs inside the call only if the caller is itself a target: an owner calling
  // all peers runs it at once, while an owner calling the host does not. The last two rows use a
  // peer without the needed authority, so the body runs nowhere.
  const DirectionCase cases[] = {
      {"host to all",
       0,
       true,
       [](Probe& p) { p.RPC_HostToAll(5, "x"); },
       "HostToAll",
       {1, 1, 1},
       true},
      {"owner to host",
       1,
       true,
       [](Probe& p) { p.RPC_OwnerToHost(5); },
       "OwnerToHost",
       {1, 0, 0},
       false},
      {"host's own object to host",
       0,
       false,
       [](Probe& p) { p.RPC_OwnerToHost(5); },
       "OwnerToHost",
       {1, 0, 0},
       true},
      {"owner to all",
       1,
       true,
       [](Probe& p) { p.RPC_OwnerToAll(5); },
       "OwnerToAll",
       {1, 1, 1},
       true},
      {"any peer to host",
       2,
       true,
       [](Probe& p) { p.RPC_AnyToHost(); },
       "AnyToHost",
       {1, 0, 0},
       false},
      {"host to owner",
       0,
       true,
       [](Probe& p) { p.RPC_HostToOwner(5); },
       "HostToOwner",
       {0, 1, 0},
       false},
      {"host to its own input authority",
       0,
       false,
       [](Probe& p) { p.RPC_HostToOwner(5); },
       "HostToOwner",
       {1, 0, 0},
       true},
      {"not the owner",
       2,
       true,
       [](Probe& p) { p.RPC_OwnerToHost(5); },
       "OwnerToHost",
       {0, 0, 0},
       false},
      {"client as state authority",
       1,
       true,
       [](Probe& p) { p.RPC_HostToAll(5, "x"); },
       "HostToAll",
       {0, 0, 0},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLogs();
    net::NetworkId id = c.objectOfA ? ownedByA : ownedByHost;
    c.call(On(c.caller, id));
    // Read before any frame is stepped, so it counts only what ran inside the call.
    EXPECT_EQ(Lines(c.caller, c.prefix).size(), c.ranAtOnce ? 1u : 0u);
    // Enough frames for a client's call to go to the host and on to the other client.
    Frames(10);
    for (int p = 0; p < 3; ++p)
      EXPECT_EQ(Lines(p, c.prefix).size(), static_cast<size_t>(c.runs[p])) << "peer " << p;
  }
}

// A call made on the host reports None, and a client's call reports that client's player, on the
// caller's own machine too.
TEST_F(RpcTest, SourcesAreReported) {
  On(0, ownedByA).RPC_AnyToHost();
  On(2, ownedByA).RPC_AnyToHost();
  On(1, ownedByA).RPC_OwnerToAll(1);
  Frames(10);
  // The host's line comes first because its body ran inside the call, before B's message could
  // arrive.
  EXPECT_EQ(Lines(0, "AnyToHost"), (std::vector<std::string>{"AnyToHost from [Player:None]",
                                                             "AnyToHost from [Player:3]"}));
  for (int p = 0; p < 3; ++p)
    EXPECT_EQ(Lines(p, "OwnerToAll"), std::vector<std::string>{"OwnerToAll 1 from [Player:2]"});
  On(0, ownedByA).RPC_HostToAll(3, "s");
  Frames(10);
  for (int p = 0; p < 3; ++p)
    EXPECT_EQ(Lines(p, "HostToAll"), std::vector<std::string>{"HostToAll 3 s from [Player:None]"});
}

// Two calls are made here but three lines are expected: the first body sends the "nested" one. The
// host runs that body inside the call, so the nested RPC is sent before "after" and has to keep
// that place on each peer.
TEST_F(RpcTest, AnRpcSentFromAHostToAllBodyFollowsItOnEveryPeer) {
  Probe& p = On(0, ownedByHost);
  p.score = 1;
  p.RPC_HostToAll(1, "outer");
  p.RPC_HostToAll(3, "after");
  Frames(10);
  const std::vector<std::string> expected{"HostToAll 1 outer from [Player:None]",
                                          "HostToAll 2 nested from [Player:None]",
                                          "HostToAll 3 after from [Player:None]"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Lines(i, "HostToAll"), expected) << "peer " << i;
}

TEST_F(RpcTest, MessagesOverTheSizeLimitAreRefusedAndNotRun) {
  // 8 header + 4 count + 4 per int + 4 + padded text.
  struct SizeCase {
    size_t ints;
    std::string text;
    bool sent;
  };
  // Pairs on either side of the limit. Text is padded to a multiple of 4: 5 characters take 8
  // bytes, and 9 take 12, so the last row comes to 8 + 4 + 488 + 4 + 12 = 516.
  const SizeCase cases[] = {
      {124, "", true},       // 8 + 4 + 496 + 4 = 512
      {125, "", false},      // 516
      {122, "abcde", true},  // 8 + 4 + 488 + 4 + 8 = 512
      {122, "abcdefghi", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.ints) + " ints, " + c.text);
    ClearLogs();
    // Checks the size arithmetic apart from sending, so a wrong total can be told from a wrong
    // limit. Only the number of ints matters, not their values.
    EXPECT_EQ(net::kRpcHeaderBytes + net::RpcArgsSize(std::vector<int>(c.ints), c.text) <= 512,
              c.sent);
    On(0, ownedByHost).RPC_Sized(std::vector<int>(c.ints, 7), c.text);
    Frames(10);
    // A refused message runs nowhere, not even on the host that called it.
    for (int p = 0; p < 3; ++p) EXPECT_EQ(Lines(p, "Sized").size(), c.sent ? 1u : 0u);
    EXPECT_EQ(peers[0]->app->GetLog().Contains("over the 512-byte limit"), !c.sent);
  }
}

TEST_F(RpcTest, HostDropsAnRpcFromAPeerWithoutTheAuthority) {
  // Turns off the check on the sending peer, so that the calls reach the host and its own check is
  // what stops them.
  peers[2]->runner->SkipLocalRpcAuthorityCheckForTesting(true);
  On(2, ownedByA).RPC_OwnerToHost(9);
  On(2, ownedByA).RPC_HostToAll(9, "forged");
  Frames(10);
  EXPECT_TRUE(Lines(0, "OwnerToHost").empty());
  // Peer 2 is included: the sender must not run the body locally either.
  for (int p = 0; p < 3; ++p) EXPECT_TRUE(Lines(p, "HostToAll").empty());
  auto& log = peers[0]->app->GetLog();
  EXPECT_TRUE(log.Contains("Dropped RPC RPC_OwnerToHost from [Player:3]"));
  EXPECT_TRUE(log.Contains("Dropped RPC RPC_HostToAll from [Player:3]"));
  // The owner's own call still goes through.
  On(1, ownedByA).RPC_OwnerToHost(4);
  Frames(10);
  EXPECT_EQ(Lines(0, "OwnerToHost"), std::vector<std::string>{"OwnerToHost 4 from [Player:2]"});
}

// A peer that keeps sending what the host refuses gets a few lines a window and a summary,
// never silence for good; calls naming an object that is not there are counted and said too.
TEST_F(RpcTest, RefusedAndUnknownRpcsAreCountedAndTheirWarningsBounded) {
  auto& log = peers[0]->app->GetLog();
  const std::string refused = "Dropped RPC RPC_OwnerToHost from [Player:3]";
  peers[2]->runner->SkipLocalRpcAuthorityCheckForTesting(true);
  for (int i = 0; i < 400; ++i) On(2, ownedByA).RPC_OwnerToHost(i);
  Frames(10);
  // Only 5 of the 400 refusals are written out, while the counter below takes in all 400. The
  // summary then reports the rest, 400 - 5 = 395.
  EXPECT_EQ(log.Count(refused), 5u);
  EXPECT_EQ(peers[0]->runner->GetStats().unauthorisedRpcs, 400u);
  // Long enough for the warning window to end; the summary appears, and the next refusal is
  // written out again as the sixth.
  Seconds(11);
  EXPECT_EQ(log.Count("[NetworkRunner] 395 more from peer 3 in the last"), 1u);
  On(2, ownedByA).RPC_OwnerToHost(1);
  Frames(10);
  EXPECT_EQ(log.Count(refused), 6u);

  // The host despawns A's object while A still calls it.
  peers[0]->runner->Despawn(peers[0]->runner->FindObject(ownedByA));
  // No frame has run since the despawn, so A still has its copy and can call it; the message
  // reaches the host after the object is gone.
  On(1, ownedByA).RPC_OwnerToHost(7);
  Frames(10);
  EXPECT_EQ(peers[0]->runner->GetStats().unknownIds, 1u);
  EXPECT_EQ(log.Count("Dropped an RPC from [Player:2]: it names unknown networked object " +
                      std::to_string(ownedByA)),
            1u);
  EXPECT_TRUE(Lines(0, "OwnerToHost").empty());
}

TEST_F(RpcTest, AHostAloneRunsRpcsLocally) {
  // A fresh room with nobody else: nothing to send, bodies still run.
  Peer& solo = AddPeer("solo");
  // Needs its own room name, because the room made in SetUp is still open.
  ASSERT_TRUE(Host(solo, "SOLO1").Ok);
  // The host's player is given input authority so that the owner RPC is allowed too.
  auto* obj = solo.runner->Spawn(kProbeTemplate, {}, {1, 0, 0, 0}, solo.runner->LocalPlayer());
  obj->GetBehaviour<Probe>()->RPC_HostToAll(4, "alone");
  obj->GetBehaviour<Probe>()->RPC_OwnerToHost(4);
  // No frame is stepped, so both bodies have to run inside their calls.
  EXPECT_TRUE(LogOf(*solo.app).Has("HostToAll 4 alone from [Player:None]"));
  EXPECT_TRUE(LogOf(*solo.app).Has("OwnerToHost 4 from [Player:None]"));
}

}  // namespace
}  // namespace nettest
