// Strokes on the loopback cloud: the same strokes give bit-identical paint on every peer, the
// host refuses strokes a peer may not send, and a copy that spawns late gets the paint so far.

#include <gtest/gtest.h>

#include <cmath>

#include "games/paint_hide/paint_event_manager.h"
#include "tests/games/paint_hide/paint_fixture.h"

namespace painttest {
namespace {

// What the mesh painting library does on the painter's device: the hit goes to every receiver
// of the hider (the brush paints, the network painter sends it on).
void PaintOn(roomtest::RoomPeer& p, HiderPlayerController* h, glm::vec3 local, glm::vec3 end) {
  p.In([&] {
    h->SetPaintMode(true);
    const glm::vec3 a = h->networkPainter->paintSpaceRoot->WorldMatrix() * glm::vec4(local, 1);
    const glm::vec3 b = h->networkPainter->paintSpaceRoot->WorldMatrix() * glm::vec4(end, 1);
    for (auto* r : h->GetObject().GetComponentsInChildren<engine::IPaintLineReceiver>(true))
      r->HandleHitLine(false, 0, 1, 1, a, b, glm::quat(1, 0, 0, 0), false);
  });
}

void Pick(roomtest::RoomPeer& p, glm::vec4 color, float size) {
  p.In([&] {
    auto* hub = game::PaintAndSeek::EventManager::I();
    hub->InvokeNewColorSelected(color);
    hub->InvokePaintSizeChanged(size);
  });
}

class PaintStrokes : public PaintFixture {
 protected:
  void SetUp() override {
    StartPaint(3, [](GameLogic& l) { l.hidingDuration = 40; });
    Frames(5);
  }
  // Every peer shows the same paint on each hider.
  void ExpectSamePaint() {
    for (auto& owner : peers_) {
      const uint64_t want = PaintHash(HiderOf(HostPeer(), owner->Me()));
      for (auto& p : peers_)
        EXPECT_EQ(PaintHash(HiderOf(*p, owner->Me())), want)
            << owner->app->Options().name << "'s hider on " << p->app->Options().name;
    }
  }
};

TEST_F(PaintStrokes, TheSameStrokesGiveIdenticalPaintOnEveryPeer) {
  roomtest::RoomPeer& host = HostPeer();
  roomtest::RoomPeer& c1 = *peers_[1];
  const uint64_t blank = PaintHash(HiderOf(host, host.Me()));
  Pick(host, {0.1f, 0.8f, 0.3f, 1}, 0.5f);
  Pick(c1, {0.9f, 0.2f, 0.6f, 1}, 1.0f);
  Frames(3);
  for (int k = 0; k < 12; ++k) {
    const float t = static_cast<float>(k) * 0.1f;
    PaintOn(host, HiderOf(host, host.Me()), {-0.2f, 0.5f + t, 0.2f}, {0.2f, 0.6f + t, 0.2f});
    PaintOn(c1, HiderOf(c1, c1.Me()), {0.1f, 1.5f - t, -0.2f}, {-0.1f, 1.4f - t, 0.15f});
    Frames(1);
  }
  Frames(10);
  EXPECT_NE(PaintHash(HiderOf(host, host.Me())), blank);
  EXPECT_NE(PaintHash(HiderOf(host, c1.Me())), blank);
  ExpectSamePaint();
  // A hider whose copy spawns on a peer that joins later shows the paint so far.
  roomtest::RoomPeer& late = AddGamePeer("late");
  Join(late);
  ASSERT_TRUE(StepUntil([&] { return HiderOf(late, c1.Me()) != nullptr; }, 5));
  Frames(20);
  EXPECT_EQ(PaintHash(HiderOf(late, c1.Me())), PaintHash(HiderOf(host, c1.Me())));
  EXPECT_EQ(PaintHash(HiderOf(late, host.Me())), PaintHash(HiderOf(host, host.Me())));
}

TEST_F(PaintStrokes, TheHostRefusesStrokesAPeerMayNotSend) {
  roomtest::RoomPeer& host = HostPeer();
  roomtest::RoomPeer& c1 = *peers_[1];
  roomtest::RoomPeer& c2 = *peers_[2];
  HiderNetworkPainter* painter = HiderOf(c1, c1.Me())->networkPainter;
  const uint64_t before = PaintHash(HiderOf(c2, c1.Me()));
  const glm::quat q(1, 0, 0, 0);
  const float nan = std::nanf("");
  c1.In([&] {
    // Out of the character's reach, not finite, a rotation that is no number.
    painter->RPC_RequestPaintPoint(false, 0, 1, 0, {0, 9, 0}, q);
    painter->RPC_RequestPaintPoint(false, 0, 1, 0, {nan, 1, 0}, q);
    painter->RPC_RequestPaintLine(false, 0, 1, 0, {0, 1, 0}, {0, 1, 40}, q, false);
    painter->RPC_RequestPaintPoint(false, 0, 1, 0, {0, 1, 0}, glm::quat(nan, 0, 0, 0));
  });
  // Another player's painter: the host drops what c2 has no authority to send.
  c2.In([&] {
    c2.runner->SkipLocalRpcAuthorityCheckForTesting(true);
    HiderOf(c2, c1.Me())->networkPainter->RPC_RequestPaintPoint(false, 0, 1, 0, {0, 1, 0.2f}, q);
  });
  Frames(10);
  EXPECT_EQ(PaintHash(HiderOf(c2, c1.Me())), before);
  EXPECT_EQ(PaintHash(HiderOf(host, c1.Me())), before);
  EXPECT_GE(host.runner->GetStats().unauthorisedRpcs, 1u);

  // A flood: the host relays no more than the allowance.
  HiderNetworkPainter* hostCopy = HiderOf(host, c1.Me())->networkPainter;
  const size_t kept = hostCopy->HistorySize();
  c1.In([&] {
    for (int i = 0; i < 400; ++i)
      painter->RPC_RequestPaintPoint(false, 0, 1, i,
                                     {0.001f * static_cast<float>(i % 100), 1, 0.2f}, q);
  });
  Frames(10);
  const size_t relayed = hostCopy->HistorySize() - kept;
  EXPECT_GT(relayed, 0u);
  EXPECT_LE(relayed, static_cast<size_t>(hostCopy->strokeBurst) + 30);
  // (c1 sent these by hand, without painting them itself.)
  EXPECT_EQ(PaintHash(HiderOf(c2, c1.Me())), PaintHash(HiderOf(host, c1.Me())));

  // Sizes and colours out of range are clamped where they are received.
  c1.In([&] { painter->RPC_PaintSizeChanged(7); });
  Frames(5);
  EXPECT_FLOAT_EQ(hostCopy->CurrentPaintRadius(), hostCopy->maxPaintRadius);
  c1.In([&] { painter->RPC_PaintSizeChanged(-0.5f); });
  Frames(5);
  EXPECT_FLOAT_EQ(hostCopy->CurrentPaintRadius(), hostCopy->minPaintRadius);
  c1.In([&] { painter->RPC_ColorChanged({nan, 2, -1, 1}); });
  Frames(5);
  EXPECT_TRUE(std::isfinite(hostCopy->paintSphere->color.r));
}

}  // namespace
}  // namespace painttest
