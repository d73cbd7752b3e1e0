// Network transforms on the loopback cloud: a client draws a moving object interpolated
// between the host's ticks, jumps on a teleport, and networked bodies follow the host.

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "net/network_pose.h"
#include "net/network_transform.h"
#include "net/tick_clock.h"
#include "tests/relay/net_fixture.h"
#include "tests/relay/probe_behaviour.h"

namespace nettest {
namespace {

enum : net::NetworkPrefabId { kBodyTemplate = 40 };

class NetworkTransformTest : public NetFixture {
 public:
  NetworkTransformTest() : NetFixture({{"eu", 40}}) {}
  void RegisterTemplates(net::NetworkConfig& cfg) override {
    RegisterProbe(cfg);
    cfg.RegisterTemplate(kBodyTemplate, "Crate", [](engine::SceneObject& o) {
      o.AddComponent<engine::BoxCollider>();
      o.AddComponent<engine::Rigidbody>();
      o.AddComponent<net::NetworkRigidbody>();
    });
  }

  // A host and a client in one room, and a mover the host spawned that the client holds.
  void SetUpMover() {
    Peer& host = AddPeer("host");
    client = &AddPeer("client");
    ASSERT_TRUE(Host(host).Ok);
    ASSERT_TRUE(Join(*client).Ok);
    mover = host.runner->Spawn(kMoverTemplate, glm::vec3(0));
    ASSERT_TRUE(StepUntil([&] { return client->runner->FindObject(mover->Id()); }));
    remote = client->runner->FindObject(mover->Id());
  }

  Peer* client = nullptr;
  net::NetworkObject* mover = nullptr;   // the host's
  net::NetworkObject* remote = nullptr;  // the client's copy
};

TEST(NetworkPoseTest, PacksPositionsToAMillimetreAndRotationsToAFewHundredths) {
  const glm::vec3 positions[] = {{0, 0, 0}, {1.2345f, -7.5f, 1000.001f}, {-0.0004f, 3, -250}};
  const glm::quat rotations[] = {glm::quat(1, 0, 0, 0),
                                 glm::angleAxis(2.5f, glm::normalize(glm::vec3(1, 2, -3))),
                                 glm::angleAxis(-3.1f, glm::vec3(0, 1, 0)), glm::quat(0, 0, 0, 1)};
  for (const glm::vec3& p : positions)
    for (const glm::quat& q : rotations) {
      net::NetworkPose pose = net::NetworkPose::Pack(p, q);
      EXPECT_LT(glm::length(pose.Position() - p), 1e-3f);
      EXPECT_GT(std::abs(glm::dot(pose.Rotation(), q)), 0.9999f);
      std::vector<uint8_t> bytes;
      net::WireWriter w(bytes);
      net::NetCodec<net::NetworkPose>::Write(w, pose);
      EXPECT_LE(bytes.size(), 16u);
      net::WireReader r(bytes);
      net::NetworkPose back;
      ASSERT_TRUE(net::NetCodec<net::NetworkPose>::Read(r, back));
      EXPECT_EQ(back, pose);
    }
  // Nonsense stays finite.
  net::NetworkPose bad =
      net::NetworkPose::Pack(glm::vec3(NAN, 1e30f, -1e30f), glm::quat(0, 0, 0, 0));
  EXPECT_TRUE(std::isfinite(bad.Position().x));
  EXPECT_LE(bad.Position().y, net::NetworkPose::kMaxCoordinate);
  EXPECT_EQ(bad.Rotation(), glm::quat(1, 0, 0, 0));
}

TEST_F(NetworkTransformTest, AClientDrawsAMovingObjectSmoothlyBetweenTicks) {
  ASSERT_NO_FATAL_FAILURE(SetUpMover());
  auto& drawn = remote->GetTransform();
  auto* transform = remote->GetBehaviour<net::NetworkTransform>();

  // Frames at 144 Hz while the host ticks at 60 and moves 3 units per second.
  const double dt = 1.0 / 144;
  std::vector<float> xs;
  std::vector<float> lags;
  double t = 0;
  for (int i = 0; i < 144 * 3; ++i) {
    t += dt;
    mover->GetTransform().localPosition.x = static_cast<float>(3 * t);
    Frame(dt);
    if (i > 144) {
      xs.push_back(drawn.localPosition.x);
      lags.push_back(mover->GetTransform().localPosition.x - drawn.localPosition.x);
    }
  }
  float minStep = 1e9f, maxStep = 0;
  for (size_t i = 1; i < xs.size(); ++i) {
    minStep = std::min(minStep, xs[i] - xs[i - 1]);
    maxStep = std::max(maxStep, xs[i] - xs[i - 1]);
  }
  const float even = 3.0f / 144;
  EXPECT_GT(minStep, even * 0.6f);
  EXPECT_LT(maxStep, even * 1.4f);
  // Behind the host by the trip and the clock's few ticks, no more.
  const float meanLag = std::accumulate(lags.begin(), lags.end(), 0.0f) / lags.size();
  EXPECT_GT(meanLag, 3 * 0.02f);
  EXPECT_LT(meanLag, 3 * (0.02f + net::TickClock::kMaxDelayTicks / 60));
  EXPECT_LE(transform->BufferedSamples(), 32u);

  // A teleport jumps: nothing is drawn between the old place and the new.
  net::NetworkTransform* hostSide = mover->GetBehaviour<net::NetworkTransform>();
  const float before = mover->GetTransform().localPosition.x;
  hostSide->Teleport({100, 0, 0}, glm::quat(1, 0, 0, 0));
  for (int i = 0; i < 144; ++i) {
    Frame(dt);
    const float x = drawn.localPosition.x;
    EXPECT_TRUE(x <= before + 0.01f || x >= 99.99f) << x;
  }
  EXPECT_NEAR(drawn.localPosition.x, 100, 1e-3f);
}

TEST_F(NetworkTransformTest, AnObjectThatStartsMovingAfterIdleTimeIsDrawnSmoothly) {
  ASSERT_NO_FATAL_FAILURE(SetUpMover());
  auto& drawn = remote->GetTransform();
  Seconds(1.5);  // nothing moves: the host sends heartbeats, the client counts the ticks
  const double dt = 1.0 / 144;
  std::vector<float> xs;
  for (int i = 0; i < 144 * 2; ++i) {
    mover->GetTransform().localPosition.x = static_cast<float>(3 * (i + 1) * dt);
    Frame(dt);
    xs.push_back(drawn.localPosition.x);
  }
  // Never backwards, and even once the clock has the pace again.
  const float even = 3.0f / 144;
  for (size_t i = 1; i < xs.size(); ++i) {
    EXPECT_GE(xs[i], xs[i - 1]) << i;
    if (i > 144) {
      EXPECT_GT(xs[i] - xs[i - 1], even * 0.6f) << i;
      EXPECT_LT(xs[i] - xs[i - 1], even * 1.4f) << i;
    }
  }
}

TEST_F(NetworkTransformTest, AnObjectThatStopsIsDrawnAllTheWayWithoutAJump) {
  ASSERT_NO_FATAL_FAILURE(SetUpMover());
  auto& drawn = remote->GetTransform();
  // It moves over frames that now and then hitch, so the client draws a few ticks behind the
  // newest; then it stands, the host goes idle and the client counts the ticks.
  double t = 0;
  for (int i = 0; t < 1.0; ++i) {
    const double dt = i % 8 == 7 ? 0.05 : 1.0 / 240;
    t += dt;
    mover->GetTransform().localPosition.x = static_cast<float>(std::min(3 * t, 3.0));
    Frame(dt);
  }
  ASSERT_GT(net::TickClock::Of(*client->runner).DelayTicks(), 3);
  std::vector<float> xs{drawn.localPosition.x};
  ASSERT_LT(xs[0], 2.9f);
  for (int i = 0; i < 144; ++i) {
    Frame(1.0 / 144);
    xs.push_back(drawn.localPosition.x);
  }
  // The last ticks of the move are drawn, not skipped: never a step of two ticks' motion.
  for (size_t i = 1; i < xs.size(); ++i) {
    EXPECT_GE(xs[i], xs[i - 1] - 1e-4f) << i;
    EXPECT_LT(xs[i] - xs[i - 1], 2 * 3.0f / 60) << i;
  }
  EXPECT_NEAR(xs.back(), 3.0f, 1e-3f);
}

TEST_F(NetworkTransformTest, NetworkedBodiesFallOnTheHostAndFollowOnClients) {
  Peer& host = AddPeer("host");
  Peer& client = AddPeer("client");
  ASSERT_TRUE(Host(host).Ok);
  ASSERT_TRUE(Join(client).Ok);
  auto* crate = host.runner->Spawn(kBodyTemplate, glm::vec3(0, 5, 0));
  ASSERT_TRUE(StepUntil([&] { return client.runner->FindObject(crate->Id()); }));
  auto* remote = client.runner->FindObject(crate->Id());
  EXPECT_TRUE(remote->GetObject().GetComponent<engine::Rigidbody>()->isKinematic);
  EXPECT_FALSE(crate->GetObject().GetComponent<engine::Rigidbody>()->isKinematic);
  Seconds(1);
  const float hostY = crate->GetTransform().Position().y;
  EXPECT_LT(hostY, 0);  // nothing under it: it falls
  Seconds(0.5);
  // The client's copy fell along (it does not fall by itself: it is kinematic there).
  EXPECT_LT(remote->GetTransform().Position().y, hostY);
  EXPECT_NEAR(remote->GetTransform().Position().y, crate->GetTransform().Position().y, 2.5f);
}

}  // namespace
}  // namespace nettest
