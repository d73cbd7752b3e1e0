// The round on the loopback cloud, on the tick clock: hiding, the disappear moment, hunting, the
// kills and the end with its ranking, on every peer.

#include <gtest/gtest.h>

#include "core/room/in_game_user_data_container.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/renderers.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/world/character_controller.h"
#include "games/paint_hide/hider_input_collector.h"
#include "games/paint_hide/ui_manager.h"
#include "games/paint_hide/whistle_manager.h"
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

namespace painttest {
namespace {

// A client that leaves while another peer still waits for its hider: that peer goes on with the
// hiders of the players still here, at once (no time-out).
TEST_F(PaintFixture, TheSetUpGoesOnWhenAClientLeavesDuringIt) {
  ASSERT_NO_FATAL_FAILURE(StartGame("paint_hide", 3));
  roomtest::RoomPeer& host = HostPeer();
  roomtest::RoomPeer& c1 = *peers_[1];
  roomtest::RoomPeer& c2 = *peers_[2];
  // c1 hears nothing of the game until c2 has gone and the host has taken its hider away.
  Pause(c1, true);
  Frames(3);
  Leave(c2);
  ASSERT_TRUE(StepUntil([&] { return host.Players().size() == 2 && Hiders(host).size() == 2; }));
  Pause(c1, false);
  ASSERT_TRUE(StepUntil([&] { return Logic(c1) && Logic(c1)->IsConfigCompleted(); }, 2));
  for (roomtest::RoomPeer* p : {&host, &c1}) {
    SCOPED_TRACE(p->app->Options().name);
    ASSERT_EQ(Hiders(*p).size(), 2u);
    for (HiderPlayerController* h : Hiders(*p))
      EXPECT_NE(Logic(*p)->GetPlayerInGamData(h->Object()->InputAuthority()), nullptr);
    EXPECT_EQ(p->Logged("Set-up goes on after"), 0u);
  }
  EXPECT_EQ(Logic(c1)->currentState, State::Hiding);
}

// A player who leaves, while hiding or while hunting: its hider goes on every peer, the player
// ranks after the survivors, and each whistle marker keeps the colour of its own hider's player.
TEST_F(PaintFixture, ALeaversHiderGoesAndTheMarkersKeepTheirColours) {
  for (const State leaveIn : {State::Hiding, State::Hunting}) {
    SCOPED_TRACE(leaveIn == State::Hiding ? "leaves while hiding" : "leaves while hunting");
    StartPaint(3, [](GameLogic& l) {
      l.hidingDuration = 3;
      l.huntingDuration = 4;
    });
    roomtest::RoomPeer& host = HostPeer();
    roomtest::RoomPeer& c1 = *peers_[1];
    roomtest::RoomPeer& c2 = *peers_[2];
    const net::PlayerRef gone = c1.Me();
    if (leaveIn == State::Hunting) {
      ASSERT_TRUE(StepUntilState(State::Hunting, 5));
    }
    Leave(c1);
    std::vector<roomtest::RoomPeer*> here{&host, &c2};
    ASSERT_TRUE(StepUntil(
        [&] {
          for (roomtest::RoomPeer* p : here)
            if (Hiders(*p).size() != 2 || Logic(*p)->currentState != State::Hunting) return false;
          return true;
        },
        6));
    Frames(3);
    // c2's hider is second in every list now; its whistle lights its own marker.
    host.In([&] { Logic(host)->RPC_PlayWhistleForHiderIndex(1); });
    Frames(5);
    for (roomtest::RoomPeer* p : here) {
      SCOPED_TRACE(p->app->Options().name);
      GameLogic& logic = *Logic(*p);
      auto* whistles = p->app->FindObjectOfType<game::PaintAndSeek::WhistleManager>();
      ASSERT_EQ(whistles->aliveIndicators.size(), 2u);
      for (size_t i = 0; i < 2; ++i) {
        HiderPlayerController* hider = Hiders(*p)[i];
        game::PaintAndSeek::WhistleIndicator* marker = whistles->aliveIndicators[i];
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(whistles->alivePlayers[i], &hider->GetObject());
        const int avatar = logic.GetPlayerInGamData(hider->Object()->InputAuthority())->avatarIndex;
        EXPECT_EQ(glm::vec3(marker->bgImage->color),
                  glm::vec3(marker->userColors[static_cast<size_t>(avatar)]))
            << "marker " << i;
      }
      EXPECT_EQ(Hiders(*p)[1]->Object()->InputAuthority(), c2.Me());
      if (leaveIn == State::Hunting) {
        // The leaver's hunter has left the hunters' list too.
        EXPECT_EQ(logic.spawnedHunters.size(), 2u);
      }
      EXPECT_TRUE(whistles->aliveIndicators[1]->isOpen);
      EXPECT_FALSE(whistles->aliveIndicators[0]->isOpen);
    }
    // The hunting time runs out with two hiders alive: the leaver ranks last.
    ASSERT_TRUE(StepUntil([&] { return host.Phase() == game::GamePhase::End; }, 8));
    Frames(3);
    for (roomtest::RoomPeer* p : here) {
      auto ranked = Logic(*p)->GetFinalRankings();
      ASSERT_FALSE(ranked.empty());
      EXPECT_EQ(ranked.back()->playerRef, gone) << p->app->Options().name;
    }
    for (auto& p : peers_)
      if (p->runner) Leave(*p);
    Frames(5);
    peers_.clear();
    host_ = nullptr;
  }
}

// The host simulates every hider, but its descent button follows its own hider's climbing only.
TEST_F(PaintFixture, TheHostsDescentButtonFollowsItsOwnHider) {
  StartPaint(2, [](GameLogic& l) { l.hidingDuration = 40; });
  roomtest::RoomPeer& host = HostPeer();
  roomtest::RoomPeer& c1 = *peers_[1];
  Frames(5);
  host.In([&] {
    // A wall far from the arena whose face looks toward -z.
    const glm::vec3 at(100, 0, 100);
    engine::SceneObject& wall = host.app->CreateObject("TestWall");
    wall.GetTransform().localPosition = at + glm::vec3(0, 2, 1.5f);
    wall.AddComponent<engine::BoxCollider>().size = {6, 4, 1};
    auto climb = [&](HiderPlayerController* h, float x) {
      h->kcc->Teleport(at + glm::vec3(x, 0.05f, 0.5f));
      engine::PhysicsWorld::Of(*host.app).SyncTransforms();
      glm::vec3 velocity(0, 0, h->moveSpeed);
      float impulse = 0;
      h->ApplyClimbMovement({0, 0, 1}, velocity, impulse);
      return h->isClimbing;
    };
    engine::ui::Button* descent = game::PaintAndSeek::UI::UIManager::I()->descentButton;
    ASSERT_NE(descent, nullptr);
    EXPECT_FALSE(descent->Interactable());
    // c1's hider climbs in the host's simulation: the host's button stays off.
    ASSERT_TRUE(climb(HiderOf(host, c1.Me()), -2));
    EXPECT_FALSE(descent->Interactable());
    // The host's own hider climbs: its button comes on.
    ASSERT_TRUE(climb(HiderOf(host, host.Me()), 2));
    EXPECT_TRUE(descent->Interactable());
  });
}

}  // namespace
}  // namespace painttest
