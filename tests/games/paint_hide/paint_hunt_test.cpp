// The host decides every shot: from the hunter's own eye, at most one per cooldown however often
// a client sets the fire bit, never through a wall; whistles on a clock the test turns.

#include <gtest/gtest.h>

#include "core/room/in_game_user_data_container.h"
#include "engine/physics/collider.h"
#include "engine/scene_object.h"
#include "engine/world/character_controller.h"
#include "games/paint_hide/hunter_input_collector.h"
#include "games/paint_hide/shot_cooldown.h"
#include "games/paint_hide/whistle_manager.h"
#include "net/network_transform.h"
#include "tests/games/paint_hide/paint_fixture.h"

namespace painttest {
namespace {

using game::PaintAndSeek::PaintHideAndSeekHunterInputData;

class PaintHunt : public PaintFixture {
 protected:
  void SetUp() override {
    StartPaint(3, [](GameLogic& l) {
      l.hidingDuration = 4;
      l.huntingDuration = 200;
    });
    roomtest::RoomPeer& host = HostPeer();
    // The hiders take their places: c1's 4.5 m in front of the spawn point, c2's behind a wall.
    host.In([&] {
      Place(HiderOf(host, peers_[1]->Me()), {0, 0.05f, 3});
      Place(HiderOf(host, peers_[2]->Me()), {-6, 0.05f, 0});
      Place(HiderOf(host, host.Me()), {6, 0.05f, -6});
      engine::SceneObject& wall = host.app->CreateObject("TestWall");
      wall.GetTransform().localPosition = {-3, 1.5f, 0};
      wall.AddComponent<engine::BoxCollider>().size = {0.5f, 3, 3};
    });
    ASSERT_TRUE(StepUntilState(State::Hunting, 8));
    Frames(5);
  }
  static void Place(HiderPlayerController* h, glm::vec3 at) {
    h->kcc->Teleport(at);
    h->netTransform->Teleport(at, h->GetTransform().Rotation());
  }
};

TEST_F(PaintHunt, ShotsAreDecidedOnTheHost) {
  roomtest::RoomPeer& host = HostPeer();
  roomtest::RoomPeer& c1 = *peers_[1];
  roomtest::RoomPeer& c2 = *peers_[2];
  HunterPlayerController* shooter = HunterOf(host, c2.Me());
  ASSERT_NE(shooter, nullptr);
  const glm::vec3 eye = shooter->GetTransform().Position() + shooter->headOffset;

  // c2 aims straight ahead (+z, level) and holds the fire bit on every tick for three seconds
  // (a client that ignores its cooldown): the host fires once per cooldown.
  c2.In([&] {
    auto* in = game::PaintAndSeek::HunterInputCollector::I();
    in->playerCamera = nullptr;
    in->shootingCooldown = 0.05f;
  });
  int ticks = 0;
  net::NetworkRunner* runner = c2.runner;
  struct Flood : net::INetworkRunnerCallbacks {
    int* ticks;
    void OnInput(net::NetworkRunner*, net::NetworkInput& input) override {
      PaintHideAndSeekHunterInputData d;
      // Pressed and released on alternate ticks: a fresh press every other tick.
      d.Buttons.Set(d.ButtonFire, (*ticks)++ % 2 == 0);
      d.CameraYaw = 0;
      d.CameraZRotation01 = 0.5f;
      input.Set(d);
    }
  } flood;
  flood.ticks = &ticks;
  c2.In([&] { runner->AddCallbacks(&flood); });
  Seconds(3);
  c2.In([&] { runner->RemoveCallbacks(&flood); });
  Frames(5);
  const int fired = shooter->ShotsFired();
  EXPECT_GE(fired, 2);
  EXPECT_LE(fired, static_cast<int>(3 / shooter->shootingCooldown) + 1);
  // The same count on every peer, on the shooter's record.
  for (auto& p : peers_) {
    SCOPED_TRACE(p->app->Options().name);
    EXPECT_EQ(HunterOf(*p, c2.Me())->ShotsFired(), fired);
    EXPECT_EQ(Logic(*p)->GetPlayerInGamData(c2.Me())->score, static_cast<float>(fired));
  }
  // Aimed from c2's eye (whatever c2 might claim) at c1's hider, 4.5 m ahead: it died.
  EXPECT_TRUE(HiderOf(host, c1.Me())->isDead);
  glm::vec3 origin, end;
  PaintHideAndSeekHunterInputData aim;
  aim.CameraZRotation01 = 0.5f;
  host.In([&] { shooter->HostAim(aim, origin, end); });
  EXPECT_NEAR(glm::length(origin - eye), 0, 0.3f);

  // A clients's forged shot message is dropped by the host.
  const auto before = host.runner->GetStats().unauthorisedRpcs;
  c1.In([&] {
    c1.runner->SkipLocalRpcAuthorityCheckForTesting(true);
    HunterOf(c1, c1.Me())->RPC_PlayShotEffect(origin, end, c1.Me());
  });
  Frames(5);
  EXPECT_GT(host.runner->GetStats().unauthorisedRpcs, before);
  EXPECT_EQ(HunterOf(host, c1.Me())->ShotsFired(), 0);

  // Through the wall: the host's hunter aims at c2's hider behind it and kills nobody.
  host.In([&] {
    HunterPlayerController* own = HunterOf(host, host.Me());
    const glm::vec3 from = own->GetTransform().Position() + own->headOffset;
    const glm::vec3 hider = HiderOf(host, c2.Me())->GetTransform().Position() + glm::vec3(0, 1, 0);
    EXPECT_EQ(own->HostResolveShooting(from, hider), 0);
  });
  Frames(3);
  EXPECT_FALSE(HiderOf(host, c2.Me())->isDead);

  // The shooter's own hider in the line of fire neither dies nor stops the shot.
  HunterPlayerController* own = HunterOf(host, host.Me());
  const glm::vec3 feet = own->GetTransform().Position();
  host.In([&] {
    for (auto [hider, at] : {std::pair{HiderOf(host, host.Me()), feet + glm::vec3(0, 0, -1)},
                             std::pair{HiderOf(host, c2.Me()), feet + glm::vec3(0, 0, -4)}}) {
      hider->LockedPosition = at;
      Place(hider, at);
    }
  });
  Frames(3);
  host.In([&] {
    EXPECT_EQ(own->HostResolveShooting(feet + own->headOffset, feet + glm::vec3(0, 1, -4)), 1);
  });
  Frames(3);
  EXPECT_TRUE(HiderOf(host, c2.Me())->isDead);
  EXPECT_FALSE(HiderOf(host, host.Me())->isDead);
}

// The device keeps the cooldown the player sees and the host sees each shot one trip later: a
// shot sent as the ring fills still counts after the trip has shrunk, and the one after it too.
TEST_F(PaintHunt, AShotSentAsTheRingFillsCountsAfterTheTripShrinks) {
  roomtest::RoomPeer& host = HostPeer();
  roomtest::RoomPeer& c2 = *peers_[2];
  HunterPlayerController* shooter = HunterOf(host, c2.Me());
  ASSERT_NE(shooter, nullptr);
  auto* in = c2.In([] { return game::PaintAndSeek::HunterInputCollector::I(); });
  EXPECT_EQ(in->shootingCooldown, shooter->shootingCooldown);
  auto fireAsTheRingFills = [&] {
    ASSERT_TRUE(StepUntil([&] { return in->canShoot; }, 5));
    c2.In([&] { in->SetFirePressed(); });
  };
  cloud_.SetRegionPing("eu", 150);
  Seconds(1);
  ASSERT_NO_FATAL_FAILURE(fireAsTheRingFills());
  ASSERT_TRUE(StepUntil([&] { return shooter->ShotsFired() == 1; }, 2));
  cloud_.SetRegionPing("eu", 10);
  for (int shot = 2; shot <= 3; ++shot) {
    ASSERT_NO_FATAL_FAILURE(fireAsTheRingFills());
    Seconds(1);
    EXPECT_EQ(shooter->ShotsFired(), shot);
  }
}

// A hider frozen for the hunt keeps its pose, whatever its owner sends.
TEST_F(PaintHunt, AFrozenHiderKeepsItsPose) {
  roomtest::RoomPeer& host = HostPeer();
  roomtest::RoomPeer& c1 = *peers_[1];
  HiderPlayerController* onHost = HiderOf(host, c1.Me());
  ASSERT_TRUE(onHost->IsGameplayLocked);
  // It froze while posing.
  host.In([&] { onHost->PoseIndex = 2; });
  Frames(5);
  c1.In([&] {
    HiderPlayerController* own = HiderOf(c1, c1.Me());
    own->RPC_SetPose(4);
    own->RPC_ExitPoseByJump();
  });
  Frames(10);
  for (auto& p : peers_) EXPECT_EQ(HiderOf(*p, c1.Me())->PoseIndex, 2) << p->app->Options().name;
}

TEST_F(PaintHunt, WhistlesGoRoundTheLivingHidersOnTheClock) {
  roomtest::RoomPeer& host = HostPeer();
  double now = 0;
  std::vector<int> heard;
  for (auto& p : peers_)
    p->In([&] {
      auto* w = p->app->FindObjectOfType<game::PaintAndSeek::WhistleManager>();
      w->clock = [&now] { return now; };
    });
  host.In([&] {
    Logic(host)->OnWhistlePlayed.Add([&](int i) { heard.push_back(i); });
    auto* w = host.app->FindObjectOfType<game::PaintAndSeek::WhistleManager>();
    // Restart the schedule on the test's clock, as entering Hunting does.
    w->clock = [&now] { return now; };
  });
  auto* w = host.app->FindObjectOfType<game::PaintAndSeek::WhistleManager>();
  const double start = w->NextWhistleTime() - w->whistleInterval;
  now = start + 29.9;
  Frames(3);
  EXPECT_TRUE(heard.empty());
  now = start + 30;
  Frames(2);
  ASSERT_EQ(heard, std::vector<int>({0}));
  // Hider 1 dies between two whistles: it is skipped and hider 2 whistles 3 s after hider 0.
  host.In([&] { Logic(host)->RPC_OnHiderKilled(Hiders(host)[1], HunterOf(host, host.Me())); });
  now = start + 32.9;
  Frames(2);
  EXPECT_EQ(heard.size(), 1u);
  now = start + 33;
  Frames(2);
  ASSERT_EQ(heard, std::vector<int>({0, 2}));
  // The burst is over; the next one is a whistleInterval after its last whistle.
  EXPECT_FALSE(w->IsBurstQueued());
  EXPECT_NEAR(w->NextWhistleTime(), start + 63, 1e-6);
  Frames(4);
  // Every peer shows hider 2's marker.
  for (auto& p : peers_) {
    auto* pw = p->app->FindObjectOfType<game::PaintAndSeek::WhistleManager>();
    ASSERT_EQ(pw->aliveIndicators.size(), 3u);
    EXPECT_TRUE(pw->aliveIndicators[2]->isOpen) << p->app->Options().name;
  }
}

TEST(ShotCooldown, AShotMayComeOneTripEarlyButEarlyShotsNeverAddUp) {
  using game::PaintAndSeek::ShotCooldown;
  constexpr int kCooldown = 90;
  const struct {
    const char* name;
    // (tick, slack) of each shot, and which ones go.
    std::vector<std::pair<int, int>> shots;
    std::vector<bool> fired;
  } cases[] = {
      {"on time", {{10, 0}, {100, 0}, {190, 0}}, {true, true, true}},
      {"a tick early without a trip", {{10, 0}, {99, 0}, {100, 0}}, {true, false, true}},
      {"early within the trip", {{10, 12}, {92, 1}}, {true, true}},
      {"earlier than the trip", {{10, 5}, {94, 5}}, {true, false}},
      // The trip shrank after the first shot: every later shot comes as early, and goes.
      {"a trip that stays short",
       {{10, 12}, {92, 1}, {182, 1}, {272, 1}},
       {true, true, true, true}},
      // Due a cooldown after the due time, not after the early shot.
      {"no second early shot on the first", {{10, 12}, {92, 12}, {170, 12}}, {true, true, false}},
      {"a late shot starts afresh", {{10, 12}, {150, 0}, {239, 0}}, {true, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShotCooldown cooldown;
    for (size_t i = 0; i < c.shots.size(); ++i)
      EXPECT_EQ(cooldown.TryFire(c.shots[i].first, kCooldown, c.shots[i].second), c.fired[i])
          << "shot " << i;
  }
  // A flood on every tick for ten cooldowns, claiming a long trip: eleven shots at most.
  ShotCooldown flood;
  int fired = 0;
  for (int tick = 1; tick <= 10 * kCooldown; ++tick) fired += flood.TryFire(tick, kCooldown, 40);
  EXPECT_LE(fired, 11);
  EXPECT_GE(fired, 10);
}

TEST(WhistleMarker, ScaleAndTurnFollowTheHider) {
  using game::PaintAndSeek::WhistleIndicator;
  using game::PaintAndSeek::WhistleManager;
  const struct {
    float distance, scale;
  } scales[] = {{120, 0}, {100, 0}, {52.5f, 0.5f}, {5, 1}, {1, 1}};
  for (const auto& s : scales)
    EXPECT_FLOAT_EQ(WhistleIndicator::ScaleForDistance(s.distance, 100, 5), s.scale) << s.distance;
  const struct {
    glm::vec3 to;
    float degrees;
  } turns[] = {{{0, 0, 5}, 0}, {{0, 0, -5}, 180}, {{5, 0, 0}, -90}, {{-5, 0, 0}, 90}};
  for (const auto& t : turns) {
    float d = 0;
    ASSERT_TRUE(WhistleManager::MarkerAngle({0, 0, 1}, {0, 1, 0}, t.to, d));
    EXPECT_NEAR(std::abs(d), std::abs(t.degrees), 1e-3f);
    if (t.degrees != 180) {
      EXPECT_NEAR(d, t.degrees, 1e-3f);
    }
  }
  float d = 0;
  EXPECT_FALSE(WhistleManager::MarkerAngle({0, 0, 1}, {0, 1, 0}, {0, 5, 0}, d));
}

}  // namespace
}  // namespace painttest
