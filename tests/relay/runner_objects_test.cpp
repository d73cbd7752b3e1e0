// Spawning, replicated properties and change notifications across a host and its clients.

#include <gtest/gtest.h>

#include "tests/relay/net_fixture.h"
#include "tests/relay/probe_behaviour.h"

namespace nettest {
namespace {

// Starts a host and its clients, changes networked state through the host's runner, steps frames,
// and compares what each peer's runner, recorder and app log then show. The host has to be running
// before a client joins. A change reaches a client some frames after the host makes it, so tests
// step a fixed number of frames or wait on a condition before they read a client. Checks placed
// straight after a host call, with no frame between, show that the host runs its own hook inside
// that call.
class ObjectsTest : public NetFixture {
 protected:
  void RegisterTemplates(net::NetworkConfig& cfg) override { RegisterProbe(cfg); }

  // Gives null both when the object has not reached this peer and when it has no Probe, so it can
  // serve as a wait condition. Callers that dereference the result have to wait for the object
  // first.
  Probe* ProbeOn(Peer& p, net::NetworkId id) {
    auto* obj = p.runner->FindObject(id);
    return obj ? obj->GetBehaviour<Probe>() : nullptr;
  }
};

TEST_F(ObjectsTest, HostAndClientsJoinWithPlayerIdsFromOne) {
  Peer& host = AddPeer("host");
  Peer& a = AddPeer("a");
  Peer& b = AddPeer("b");
  ASSERT_TRUE(Host(host).Ok);
  std::vector<int> viaEvent;
  host.runner->OnPlayerJoinedEvent.Add(
      [&](net::NetworkRunner*, net::PlayerRef p) { viaEvent.push_back(p.id); });
  ASSERT_TRUE(Join(a).Ok);
  ASSERT_TRUE(Join(b).Ok);
  // The checks below also read a's view of b, which joined after it, so a few frames pass first.
  Frames(3);
  // The host's own join came in the frame its start completed, before this listener.
  EXPECT_EQ(viaEvent, (std::vector<int>{2, 3}));
  EXPECT_EQ(host.runner->LocalPlayer(), net::PlayerRef(1));
  EXPECT_TRUE(host.runner->IsServer());
  EXPECT_EQ(a.runner->LocalPlayer(), net::PlayerRef(2));
  EXPECT_EQ(b.runner->LocalPlayer(), net::PlayerRef(3));
  // Compared as whole vectors, so the order counts as well as the members: ascending ids, the same
  // on each peer.
  std::vector<net::PlayerRef> all{net::PlayerRef(1), net::PlayerRef(2), net::PlayerRef(3)};
  EXPECT_EQ(host.runner->ActivePlayers(), all);
  EXPECT_EQ(a.runner->ActivePlayers(), all);
  EXPECT_EQ(b.runner->ActivePlayers(), all);
  EXPECT_TRUE(host.rec.Has("joined 1"));
  EXPECT_TRUE(host.rec.Has("joined 3"));
  EXPECT_TRUE(a.rec.Has("joined 3"));  // a later joiner, seen through the stream
  EXPECT_EQ(host.runner->SessionInfo().Name(), "ROOM1");
  // The count includes the host: one host and two clients make 3.
  EXPECT_EQ(a.runner->SessionInfo().PlayerCount(), 3);
}

TEST_F(ObjectsTest, InitialiserValuesArriveWithTheSpawnAndChangesNotifyEveryPeer) {
  Peer& host = AddPeer("host");
  Peer& client = AddPeer("client");
  ASSERT_TRUE(Host(host).Ok);
  ASSERT_TRUE(Join(client).Ok);

  // The initialiser sets score before the spawn hook runs, so the hook logs 5 on the host at once
  // and on the client when the object arrives. Passing the client's player gives that client input
  // authority, while state authority stays with the host.
  net::NetworkObject* obj = host.runner->Spawn(
      kProbeTemplate, glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0), client.runner->LocalPlayer(),
      [](net::NetworkRunner&, net::NetworkObject& o) { o.GetBehaviour<Probe>()->score = 5; });
  ASSERT_NE(obj, nullptr);
  net::NetworkId id = obj->Id();
  EXPECT_TRUE(LogOf(*host.app).Has("spawned " + std::to_string(id) + " score=5"));
  ASSERT_TRUE(StepUntil([&] { return ProbeOn(client, id) != nullptr; }));
  Probe* remote = ProbeOn(client, id);
  EXPECT_TRUE(LogOf(*client.app).Has("spawned " + std::to_string(id) + " score=5"));
  EXPECT_EQ(remote->GetTransform().localPosition, glm::vec3(1, 2, 3));
  EXPECT_TRUE(remote->HasInputAuthority());
  EXPECT_FALSE(remote->HasStateAuthority());
  // The value at spawn raises no notification.
  EXPECT_FALSE(LogOf(*client.app).Has("score 5"));

  // The writes below all land before the next frame and cover scalar, vector, text, reference,
  // array and table properties, so a fault in carrying one kind shows up in its own check.
  Probe* local = obj->GetBehaviour<Probe>();
  local->score = 7;
  local->speed = 2.5f;
  local->slot = uint8_t{3};
  local->owner = net::PlayerRef(2);
  local->where = glm::vec3(4, 5, 6);
  local->facing = glm::quat(0, 1, 0, 0);
  // Cut to 16 characters, not 16 bytes: "Zeynep Hazır the" is 6 + 1 + 5 + 1 + 3 = 16 characters
  // but 17 bytes in UTF-8, because ı takes two.
  local->nick = "Zeynep Hazır the long name";
  // A reference to itself has to come out on the client as the client's own Probe, not as the
  // host's pointer.
  local->other = local;
  local->cells->Set(2, 9);
  local->table->Set(net::PlayerRef(3), 30);
  local->table->Set(net::PlayerRef(1), 10);
  local->table->Set(net::PlayerRef(2), 20);
  // Entries go in as 3, 1, 2; taking out 1 leaves 3, 2. The client has to show that insertion
  // order, not a sorted one.
  local->table->Remove(net::PlayerRef(1));
  Frames(1);
  EXPECT_TRUE(LogOf(*host.app).Has("score 7"));  // the host is notified of its own change
  ASSERT_TRUE(StepUntil([&] { return remote->score == 7; }));
  // One more frame gives a late or repeated notification time to be logged before the count of
  // exactly one.
  Frames(1);
  EXPECT_TRUE(LogOf(*client.app).Has("score 7"));
  EXPECT_EQ(LogOf(*client.app).Count("score 7"), 1u);
  EXPECT_FLOAT_EQ(remote->speed, 2.5f);
  EXPECT_EQ(remote->slot.Get(), 3);
  EXPECT_EQ(remote->owner.Get(), net::PlayerRef(2));
  EXPECT_EQ(remote->where.Get(), glm::vec3(4, 5, 6));
  EXPECT_EQ(remote->facing.Get(), glm::quat(0, 1, 0, 0));
  EXPECT_EQ(remote->nick->Value(), "Zeynep Hazır the");  // 16 characters
  EXPECT_EQ(remote->other.Get(), remote);
  EXPECT_EQ(remote->cells->Get(2), 9);
  // An assert, because the two checks after it index entries 0 and 1.
  ASSERT_EQ(remote->table->Count(), 2);
  EXPECT_EQ(remote->table->Entries()[0], std::make_pair(net::PlayerRef(3), 30));
  EXPECT_EQ(remote->table->Entries()[1], std::make_pair(net::PlayerRef(2), 20));
}

TEST_F(ObjectsTest, OnlyChangedPropertiesTravelAndIdleTicksAreCounted) {
  Peer& host = AddPeer("host");
  Peer& client = AddPeer("client");
  ASSERT_TRUE(Host(host).Ok);
  ASSERT_TRUE(Join(client).Ok);
  std::vector<net::NetworkObject*> objs;
  // With fifty objects in the room, sending the full state each tick would break the byte limits
  // below.
  for (int i = 0; i < 50; ++i) objs.push_back(host.runner->Spawn(kProbeTemplate));
  // Lets the spawn traffic pass before the baseline is taken, or it would count as idle traffic.
  Frames(10);
  // A reference to live counters, so the starting values have to be copied out before more frames
  // run.
  const auto& stats = client.runner->GetStats();
  uint64_t before = stats.bytesReceived, packetsBefore = stats.packetsReceived;
  int32_t tickBefore = client.runner->Tick();
  Frames(60);
  uint64_t idle = stats.bytesReceived - before;
  // An idle host sends an empty tick now and then (and its round trip once a second)...
  EXPECT_LE(stats.packetsReceived - packetsBefore, 60u / net::NetworkRunner::kHeartbeatTicks + 2);
  // Less than 180 bytes over 60 frames, for all fifty objects together.
  EXPECT_LT(idle, 60u * 3);
  // ...and the client counts the ticks between, one a frame.
  EXPECT_GE(client.runner->Tick() - tickBefore, 59);

  before = stats.bytesReceived;
  packetsBefore = stats.packetsReceived;
  for (int i = 0; i < 60; ++i) {
    // Values run from 100 to 159, so each frame writes a value that differs from the last and
    // counts as a change.
    objs[7]->GetBehaviour<Probe>()->score = i + 100;
    Frame();
  }
  uint64_t oneChanging = stats.bytesReceived - before;
  EXPECT_GT(stats.packetsReceived - packetsBefore, 55u);  // each change in its own tick
  // Allows 12 bytes a frame, 720 in all, on top of the idle traffic. One changing score has to fit
  // in that whatever the other 49 objects hold.
  EXPECT_LT(oneChanging, idle + 60u * 12);
}

TEST_F(ObjectsTest, AChangeAfterIdleTimeArrivesAtOnceAndInOrder) {
  Peer& host = AddPeer("host");
  Peer& client = AddPeer("client");
  ASSERT_TRUE(Host(host).Ok);
  ASSERT_TRUE(Join(client).Ok);
  auto* obj = host.runner->Spawn(kProbeTemplate);
  ASSERT_TRUE(StepUntil([&] { return client.runner->FindObject(obj->Id()); }));
  Probe* local = obj->GetBehaviour<Probe>();
  // A reference to the live log: the change helper empties it in place and then watches it grow.
  auto& seen = LogOf(*client.app).lines;
  // Two RPCs and a change in one tick: the frames until the client has all three, and their
  // order there.
  auto change = [&](int v) {
    seen.clear();
    local->RPC_HostToAll(v, "a");
    local->score = v;
    local->RPC_HostToAll(v + 1, "b");
    int frames = 0;
    // The limit of 30 frames ends the loop if a line never comes; the comparison with the expected
    // lines then fails instead of the test hanging.
    while (seen.size() < 3 && frames < 30) {
      Frame();
      ++frames;
    }
    return frames;
  };
  auto expected = [](int v) {
    // Both RPC lines come before the score line although score is written between the two calls:
    // the notification runs after the tick's RPC bodies. The source is None because the host makes
    // the calls.
    return std::vector<std::string>{"HostToAll " + std::to_string(v) + " a from [Player:None]",
                                    "HostToAll " + std::to_string(v + 1) + " b from [Player:None]",
                                    "score " + std::to_string(v)};
  };
  for (int i = 0; i < 30; ++i) {  // a busy room: something changes every tick
    local->speed = static_cast<float>(i);
    Frame();
  }
  int busy = change(100);
  EXPECT_EQ(seen, expected(100));
  Seconds(3);  // idle
  // Exact equality: after three idle seconds a change takes as many frames to arrive as it did in
  // a busy room.
  EXPECT_EQ(change(200), busy);
  EXPECT_EQ(seen, expected(200));
  EXPECT_EQ(client.runner->FindObject(obj->Id())->GetBehaviour<Probe>()->score.Get(), 200);
}

TEST_F(ObjectsTest, LateJoinerGetsObjectsInSpawnOrderAndDespawnsReachEveryPeer) {
  Peer& host = AddPeer("host");
  Peer& early = AddPeer("early");
  ASSERT_TRUE(Host(host).Ok);
  ASSERT_TRUE(Join(early).Ok);
  auto* a = host.runner->Spawn(kProbeTemplate);
  auto* b = host.runner->Spawn(kProbeTemplate);
  auto* c = host.runner->Spawn(kProbeTemplate);
  // A reference between two objects, which the late joiner has to resolve to its own copy of a.
  c->GetBehaviour<Probe>()->other = a->GetBehaviour<Probe>();
  Frames(5);
  Peer& late = AddPeer("late");
  ASSERT_TRUE(Join(late).Ok);
  // No frame is stepped after the join, so the objects have to be there by the time Join returns.
  auto& lines = LogOf(*late.app).lines;
  std::vector<std::string> spawns;
  // Keeps the text up to the space after the id: in "spawned 12 score=5" the search starts at
  // index 8, the first digit, and leaves "spawned 12".
  for (auto& l : lines)
    if (l.rfind("spawned", 0) == 0) spawns.push_back(l.substr(0, l.find(' ', 8)));
  EXPECT_EQ(spawns, (std::vector<std::string>{"spawned " + std::to_string(a->Id()),
                                              "spawned " + std::to_string(b->Id()),
                                              "spawned " + std::to_string(c->Id())}));
  EXPECT_EQ(ProbeOn(late, c->Id())->other.Get(), ProbeOn(late, a->Id()));

  // Copied before the despawn, as the later checks need the id and must not go through b again.
  net::NetworkId bid = b->Id();
  host.runner->Despawn(b);
  EXPECT_TRUE(LogOf(*host.app).Has("despawned " + std::to_string(bid) + " state"));
  Frames(10);
  for (Peer* p : {&early, &late}) {
    EXPECT_TRUE(LogOf(*p->app).Has("despawned " + std::to_string(bid) + " state"));
    EXPECT_EQ(p->runner->FindObject(bid), nullptr);
    // Removing the object spawned between them must not disturb the reference from c to a.
    EXPECT_EQ(ProbeOn(*p, c->Id())->other.Get(), ProbeOn(*p, a->Id()));
  }
}

TEST_F(ObjectsTest, ClientWritesAreLocalUntilTheNextHostTick) {
  Peer& host = AddPeer("host");
  Peer& client = AddPeer("client");
  ASSERT_TRUE(Host(host).Ok);
  ASSERT_TRUE(Join(client).Ok);
  auto* obj = host.runner->Spawn(kProbeTemplate);
  obj->GetBehaviour<Probe>()->score = 3;
  ASSERT_TRUE(StepUntil([&] { return ProbeOn(client, obj->Id()) != nullptr; }));
  Probe* remote = ProbeOn(client, obj->Id());
  remote->score = 99;
  // Adds an entry the host never had, so going back to the host's state means removing it, not
  // only overwriting values.
  remote->table->Set(net::PlayerRef(5), 5);
  EXPECT_EQ(remote->score, 99);
  // The host changes nothing in these frames, yet both client writes have to be undone.
  Frames(3);
  EXPECT_EQ(remote->score, 3);
  EXPECT_EQ(remote->table->Count(), 0);
  EXPECT_EQ(obj->GetBehaviour<Probe>()->score, 3);
}

TEST_F(ObjectsTest, TransformsFollowTheHostAndClientsTickOnlyWhatTheyOwn) {
  Peer& host = AddPeer("host");
  Peer& client = AddPeer("client");
  ASSERT_TRUE(Host(host).Ok);
  ASSERT_TRUE(Join(client).Ok);
  auto* mover = host.runner->Spawn(kMoverTemplate, glm::vec3(1, 0, 0), glm::quat(1, 0, 0, 0),
                                   client.runner->LocalPlayer());
  auto* other = host.runner->Spawn(kMoverTemplate, glm::vec3(2, 0, 0));
  // Waits for the object spawned second, so the first is taken to be there as well and is
  // dereferenced below without a null check.
  ASSERT_TRUE(StepUntil([&] { return client.runner->FindObject(other->Id()); }));
  auto& remote = client.runner->FindObject(mover->Id())->GetTransform();
  EXPECT_EQ(remote.localPosition, glm::vec3(1, 0, 0));
  for (int i = 1; i <= 30; ++i) {
    mover->GetTransform().localPosition = glm::vec3(1, 0, i * 0.1f);
    Frame();
  }
  Frames(3);
  // The last step sets z to 30 * 0.1f, which rounding may leave slightly off 3, hence the float
  // comparison.
  EXPECT_FLOAT_EQ(remote.localPosition.z, 3.0f);
  EXPECT_EQ(client.runner->FindObject(other->Id())->GetTransform().localPosition,
            glm::vec3(2, 0, 0));
  // A client runs tick hooks only for the object it drives; the host for all.
  int owned = client.runner->FindObject(mover->Id())->GetBehaviour<Probe>()->ticks;
  // At least 33 frames have run since the objects arrived; the limit leaves some slack.
  EXPECT_GT(owned, 25);
  EXPECT_EQ(client.runner->FindObject(other->Id())->GetBehaviour<Probe>()->ticks, 0);
  EXPECT_GT(other->GetBehaviour<Probe>()->ticks, 25);
}

TEST_F(ObjectsTest, ShutdownDespawnsEverythingWithoutState) {
  Peer& host = AddPeer("host");
  Peer& client = AddPeer("client");
  ASSERT_TRUE(Host(host).Ok);
  ASSERT_TRUE(Join(client).Ok);
  auto* obj = host.runner->Spawn(kProbeTemplate);
  net::NetworkId id = obj->Id();
  Frames(5);
  // The task is complete on return, so the despawn and shutdown lines are checked without stepping
  // a frame. Here the hook logs "gone", where a single despawn logs "state".
  auto task = host.runner->Shutdown(true, net::ShutdownReason::Ok);
  EXPECT_TRUE(task.IsCompleted());
  EXPECT_TRUE(LogOf(*host.app).Has("despawned " + std::to_string(id) + " gone"));
  EXPECT_TRUE(host.rec.Has("shutdown 0"));
  // The client hears that the host left: the room closed.
  ASSERT_TRUE(StepUntil([&] { return client.rec.Has("shutdown 5"); }));
  EXPECT_TRUE(LogOf(*client.app).Has("despawned " + std::to_string(id) + " gone"));
  EXPECT_FALSE(client.rec.Has("disconnected ByRemote"));
  // The scenes are searched by name only after one more frame, which leaves time for deferred
  // removal.
  Frames(1);
  EXPECT_EQ(host.app->Find("Probe"), nullptr);
  EXPECT_EQ(client.app->Find("Probe"), nullptr);
  EXPECT_EQ(host.app->Find("HostRunner_ROOM1"), nullptr);
}

}  // namespace
}  // namespace nettest
