// The round on the loopback cloud, on the tick clock: hiding, the disappear moment, hunting, the
// kills and the end with its ranking, on every peer.

#include <gtest/gtest.h>

#include "core/room/in_game_user_data_container.h"
#include "engine/render/renderers.h"
#include "engine/world/character_controller.h"
#include "games/paint_hide/hider_input_collector.h"
#include "net/network_transform.h"
#include "tests/games/paint_hide/paint_fixture.h"

namespace painttest {
namespace {

void Short(GameLogic& l) {
  l.hidingDuration = 4;
  l.hidersDisappearTime = 2;
  l.huntingDuration = 6;
}

TEST_F(PaintFixture, HidingThenHuntingThenTheEndOnEveryPeer) {
  StartPaint(3, Short);
  roomtest::RoomPeer& host = HostPeer();
  for (auto& p : peers_) {
    SCOPED_TRACE(p->app->Options().name);
    GameLogic& l = *Logic(*p);
    EXPECT_EQ(l.currentState, State::Hiding);
    ASSERT_EQ(Hiders(*p).size(), 3u);
    ASSERT_EQ(l.allPlayerInGameData.size(), 3u);
    ASSERT_NE(l.localPlayerController, nullptr);
    EXPECT_TRUE(l.localPlayerController->HasInputAuthority());
    for (size_t i = 0; i < 3; ++i)
      EXPECT_EQ(l.allPlayerInGameData[i]->playerRef, Hiders(*p)[i]->Object()->InputAuthority());
  }
  // The hiders walk through each other: the host spreads them along x, two metres apart.
  host.In([&] {
    std::vector<HiderPlayerController*> hiders = Hiders(host);
    for (size_t i = 0; i < hiders.size(); ++i)
      hiders[i]->kcc->Teleport(hiders[i]->GetTransform().Position() +
                               glm::vec3(2.0f * static_cast<float>(i), 0, 0));
  });
  // The disappear moment: each peer shows only its own hider.
  Seconds(2.3);
  for (auto& p : peers_)
    for (HiderPlayerController* h : Hiders(*p))
      EXPECT_EQ(h->playerRenderer->IsEnabled(), h->HasInputAuthority()) << p->app->Options().name;
  // Hunting: every hider locked and shown again, one hunter per player.
  ASSERT_TRUE(StepUntilState(State::Hunting, 5));
  Frames(3);
  for (auto& p : peers_) {
    SCOPED_TRACE(p->app->Options().name);
    EXPECT_EQ(Logic(*p)->spawnedHunters.size(), 3u);
    for (HiderPlayerController* h : Hiders(*p)) {
      EXPECT_TRUE(h->IsGameplayLocked);
      EXPECT_TRUE(h->playerRenderer->IsEnabled());
    }
    ASSERT_NE(Logic(*p)->localPlayerController, nullptr);
    EXPECT_NE(dynamic_cast<HunterPlayerController*>(Logic(*p)->localPlayerController), nullptr);
  }
  // A shot of the host's hunter at c1's hider kills it once on every peer, even when the shot
  // is resolved twice; the round goes on with two hiders alive.
  const net::PlayerRef c1 = peers_[1]->Me();
  host.In([&] {
    HunterPlayerController* hunter = HunterOf(host, host.Me());
    const glm::vec3 at = HiderOf(host, c1)->GetTransform().Position() + glm::vec3(0, 1, 0);
    EXPECT_EQ(hunter->HostResolveShooting(at + glm::vec3(0, 0, -3), at), 1);
    EXPECT_EQ(hunter->HostResolveShooting(at + glm::vec3(0, 0, -3), at), 0);
  });
  Frames(5);
  for (auto& p : peers_) {
    SCOPED_TRACE(p->app->Options().name);
    EXPECT_TRUE(HiderOf(*p, c1)->isDead);
    EXPECT_FALSE(HiderOf(*p, c1)->visualRoot->Owner().ActiveSelf());
    EXPECT_EQ(p->EventCount("report paint hider of c1_nick dead"), 1u);
    EXPECT_EQ(Logic(*p)->currentState, State::Hunting);
  }
  // The hunting time runs out: the end screen on every peer, survivors first.
  ASSERT_TRUE(StepUntilState(State::End, 8));
  Frames(3);
  for (auto& p : peers_) {
    SCOPED_TRACE(p->app->Options().name);
    EXPECT_EQ(p->Phase(), game::GamePhase::End);
    auto ranked = Logic(*p)->GetFinalRankings();
    ASSERT_EQ(ranked.size(), 3u);
    EXPECT_EQ(ranked[2]->nickName, "c1_nick");
    EXPECT_EQ(p->EventCount("report paint end host_nick 0 c2_nick 0 c1_nick 0"), 1u);
  }
}

TEST_F(PaintFixture, TwoPlayersEndAtTheFirstKill) {
  // Longer than the start countdown, so the app is in its Game phase when the round ends.
  StartPaint(2, [](GameLogic& l) {
    l.hidingDuration = 4;
    l.hidersDisappearTime = 1;
  });
  roomtest::RoomPeer& host = HostPeer();
  const net::PlayerRef c1 = peers_[1]->Me();
  // Every hider starts on the spawn point: c1's goes three metres away to hide.
  host.In([&] {
    HiderPlayerController* h = HiderOf(host, c1);
    const glm::vec3 to = h->GetTransform().Position() + glm::vec3(3, 0, 0);
    h->kcc->Teleport(to);
    h->netTransform->Teleport(to, h->GetTransform().Rotation());
  });
  ASSERT_TRUE(StepUntilState(State::Hunting, 6));
  Frames(3);
  host.In([&] {
    const glm::vec3 at = HiderOf(host, c1)->GetTransform().Position() + glm::vec3(0, 1, 0);
    // A player's own hider is never hit by its hunter.
    HunterPlayerController* own = HunterOf(host, c1);
    EXPECT_EQ(own->HostResolveShooting(at + glm::vec3(0, 0, -3), at), 0);
    EXPECT_EQ(HunterOf(host, host.Me())->HostResolveShooting(at + glm::vec3(0, 0, -3), at), 1);
    EXPECT_EQ(Logic(host)->currentState, State::End);
  });
  ASSERT_TRUE(StepUntilState(State::End, 2));
  Frames(3);
  for (auto& p : peers_) EXPECT_EQ(p->Phase(), game::GamePhase::End);
}

}  // namespace
}  // namespace painttest

namespace painttest {
namespace {

// A client's joystick moves its hider on the host (and so on every peer) at walking speed.
TEST_F(PaintFixture, AClientsInputMovesItsHiderEverywhere) {
  StartPaint(2, [](GameLogic& l) { l.hidingDuration = 40; });
  roomtest::RoomPeer& host = HostPeer();
  roomtest::RoomPeer& c1 = *peers_[1];
  Frames(5);
  const glm::vec3 start = HiderOf(host, c1.Me())->GetTransform().Position();
  c1.In([] { game::PaintAndSeek::HiderInputCollector::I()->SetMoveInput({0, 1}); });
  Seconds(0.5);
  c1.In([] { game::PaintAndSeek::HiderInputCollector::I()->SetMoveInput({0, 0}); });
  Frames(20);
  const glm::vec3 moved = HiderOf(host, c1.Me())->GetTransform().Position() - start;
  EXPECT_NEAR(moved.z, 2.5f, 0.5f);
  EXPECT_NEAR(HiderOf(c1, c1.Me())->GetTransform().Position().z, start.z + moved.z, 0.2f);
}

}  // namespace
}  // namespace painttest
