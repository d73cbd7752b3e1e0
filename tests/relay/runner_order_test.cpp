// The host's order of events on every peer: an RPC body, a spawn's hook or a despawn's hook on
// a client sees every property change the host made before it, as the host's own does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/relay/net_fixture.h"
#include "tests/relay/probe_behaviour.h"

namespace nettest {
namespace {

// Reports what it sees of `watched` (or of itself) in its RPC and hooks.
class Seer : public net::NetworkBehaviour {
 public:
  net::Networked<int> level{this, &Seer::OnLevel};
  net::NetworkedRef<Seer> watched{this};

  net::Rpc<int> RPC_Report{
      this, "RPC_Report", net::RpcSources::StateAuthority, net::RpcTargets::All, [this](int tag) {
        Note("rpc " + std::to_string(tag) + " sees " + std::to_string(level.Get()));
      }};

  void Spawned() override {
    if (Seer* w = watched.Get()) Note("spawned sees " + std::to_string(w->level.Get()));
  }
  void Despawned(net::NetworkRunner*, bool hasState) override {
    if (Seer* w = watched.Get(); w && hasState)
      Note("despawned sees " + std::to_string(w->level.Get()));
  }
  void OnLevel() { Note("level " + std::to_string(level.Get())); }
  void Note(const std::string& s) { LogOf(GetApp()).lines.push_back(s); }
};

constexpr net::NetworkPrefabId kSeerTemplate = 30;

class OrderTest : public NetFixture {
 protected:
  void RegisterTemplates(net::NetworkConfig& cfg) override {
    cfg.RegisterTemplate(kSeerTemplate, "Seer",
                         [](engine::SceneObject& o) { o.AddComponent<Seer>(); });
  }

  void SetUp() override {
    peers = {&AddPeer("host"), &AddPeer("a"), &AddPeer("b")};
    ASSERT_TRUE(Host(*peers[0]).Ok);
    ASSERT_TRUE(Join(*peers[1]).Ok);
    ASSERT_TRUE(Join(*peers[2]).Ok);
    watchedId = peers[0]->runner->Spawn(kSeerTemplate)->Id();
    Frames(5);
    for (Peer* p : peers) LogOf(*p->app).lines.clear();
  }
  Seer& WatchedOnHost() { return *peers[0]->runner->FindObject(watchedId)->GetBehaviour<Seer>(); }

  std::vector<Peer*> peers;
  net::NetworkId watchedId = 0;
};

TEST_F(OrderTest, EveryPeerSeesTheHostsWritesBeforeEachRpcSpawnAndDespawn) {
  net::NetworkRunner& host = *peers[0]->runner;
  Seer& watched = WatchedOnHost();
  // All of it in one host tick.
  watched.level = 1;
  watched.RPC_Report(1);
  watched.level = 2;
  net::NetworkObject* seer = host.Spawn(kSeerTemplate, {}, {1, 0, 0, 0}, net::PlayerRef::None(),
                                        [&](net::NetworkRunner&, net::NetworkObject& o) {
                                          o.GetBehaviour<Seer>()->watched = &watched;
                                        });
  ASSERT_NE(seer, nullptr);
  watched.level = 3;
  host.Despawn(seer);
  watched.level = 4;
  watched.RPC_Report(4);
  watched.level = 5;
  Frames(10);
  // The notification runs once, for the value the peer sees at its frame.
  const std::vector<std::string> expected{"rpc 1 sees 1", "spawned sees 2", "despawned sees 3",
                                          "rpc 4 sees 4", "level 5"};
  for (size_t i = 0; i < peers.size(); ++i)
    EXPECT_EQ(LogOf(*peers[i]->app).lines, expected) << "peer " << i;

  // A later joiner starts from the state as of the end of that tick.
  Peer& late = AddPeer("late");
  ASSERT_TRUE(Join(late).Ok);
  ASSERT_EQ(late.runner->Objects().size(), 1u);
  EXPECT_EQ(late.runner->FindObject(watchedId)->GetBehaviour<Seer>()->level.Get(), 5);
}

}  // namespace
}  // namespace nettest
