// Objects a client simulates: its own, and others the runner marks as simulated on every peer.

#include <gtest/gtest.h>

#include "tests/relay/net_fixture.h"
#include "tests/relay/probe_behaviour.h"

namespace nettest {
namespace {

class SimulatedObjectsTest : public NetFixture {
 protected:
  void RegisterTemplates(net::NetworkConfig& cfg) override { RegisterProbe(cfg); }
};

TEST_F(SimulatedObjectsTest, ClientsTickTheirOwnObjectsAndThoseMarkedAsSimulated) {
  Peer& host = AddPeer("host");
  Peer& client = AddPeer("client");
  ASSERT_TRUE(Host(host).Ok);
  ASSERT_TRUE(Join(client).Ok);
  net::NetworkObject* owned =
      host.runner->Spawn(kProbeTemplate, {}, {1, 0, 0, 0}, client.runner->LocalPlayer());
  net::NetworkObject* level = host.runner->Spawn(kProbeTemplate);
  net::NetworkObject* marked = host.runner->Spawn(kProbeTemplate);
  Frames(5);
  auto on = [&](net::NetworkObject* o) {
    return client.runner->FindObject(o->Id())->GetBehaviour<Probe>();
  };
  // Marking on the client (where the spawn hook of a level object would do it).
  client.runner->SetIsSimulated(client.runner->FindObject(marked->Id()), true);
  const int owned0 = on(owned)->ticks, level0 = on(level)->ticks, marked0 = on(marked)->ticks;
  Frames(30);
  EXPECT_GT(on(owned)->ticks, owned0 + 10);
  EXPECT_EQ(on(level)->ticks, level0);
  EXPECT_GT(on(marked)->ticks, marked0 + 10);
  // A runner marks only its own objects.
  host.runner->SetIsSimulated(client.runner->FindObject(level->Id()), true);
  EXPECT_FALSE(client.runner->FindObject(level->Id())->IsSimulatedOnClients());
}

}  // namespace
}  // namespace nettest
