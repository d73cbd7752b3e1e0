// The platformer seats its players anew for every level: the host's plan of each level, the
// characters in seat order on every peer, the set-up wait that gives up on a seat that never
// comes, a late seat's record at its place; and the pictures and skip cards of players who
// leave.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/room/in_game_user_data_container.h"
#include "core/room/seat_plan.h"
#include "engine/scene_object.h"
#include "engine/ui/text.h"
#include "games/trap_platformer/in_game_ui.h"
#include "games/trap_platformer/top_pictures.h"
#include "net/network_runner.h"
#include "tests/games/trap_platformer/platformer_fixture.h"
#include "ui/lobby/player_picture_ui.h"

namespace platformertest {
namespace {

class PlatformerSeatsTest : public PlatformerFixture {
 protected:
  // The host ends the level; two seconds on, every peer starts building the next one.
  void GoToTheNextLevel() {
    RoomPeer& host = HostPeer();
    const zz::LevelData* played = Logic(host).currentLevelData;
    host.In([&] { Gc(host)->OnLevelCompleted(); });
    ASSERT_TRUE(StepUntil([&] { return Logic(host).currentLevelData != played; }, 4));
  }

  // The nicknames on the visible pictures of the top row, left to right.
  static std::vector<std::string> TopPictureNames(RoomPeer& p) {
    std::vector<std::string> names;
    engine::SceneObject* row = Find(p, "TopPictures");
    if (!row) return names;
    for (const auto& child : row->Children()) {
      auto* picture = child->GetComponent<zz::TopPlayerPicture>();
      if (picture && !child->IsDestroyed() && child->ActiveSelf())
        names.push_back(picture->playerNameText->text);
    }
    return names;
  }

  // The avatars on the skip panel's shown cards.
  static std::vector<int> SkipCardAvatars(RoomPeer& p) {
    std::vector<int> avatars;
    for (zz::PlayerAvatarReadyStateHandler* card : Gc(p)->inGameUI->skipLevelPlayerCards)
      if (card->GetObject().ActiveSelf()) avatars.push_back(card->playerPictureUI->avatarIndex);
    return avatars;
  }

  static std::vector<std::string> RecordNames(RoomPeer& p) {
    std::vector<std::string> names;
    for (const game::InGameUserDataContainer* record : Logic(p).allPlayerInGameData)
      names.push_back(record->nickName);
    return names;
  }

  // Every peer has the host's plan of `seats` seats, its characters in the plan's order and one
  // record per character at the same place.
  void ExpectSeatedByThePlan(size_t seats) {
    const std::vector<game::PlannedSeat> plan =
        HostPeer().In([&] { return game::ReadSeatPlan(*Gc(HostPeer())); });
    ASSERT_EQ(plan.size(), seats);
    for (RoomPeer* p : Running()) {
      SCOPED_TRACE(p->app->Options().name);
      zz::GameLogic& logic = Logic(*p);
      EXPECT_EQ(p->In([&] { return game::ReadSeatPlan(*Gc(*p)).size(); }), seats);
      ASSERT_EQ(logic.spawnedPlayers.size(), seats);
      ASSERT_EQ(logic.allPlayerInGameData.size(), seats);
      for (size_t i = 0; i < seats; ++i) {
        const zz::PlayerController& seat = *logic.spawnedPlayers[i];
        EXPECT_EQ(seat.PlayerInGameIndex, static_cast<int>(i));
        EXPECT_EQ(seat.Object()->InputAuthority(), plan[i].authority) << "seat " << i;
        EXPECT_EQ(logic.allPlayerInGameData[i]->playerRef, plan[i].authority) << "seat " << i;
        EXPECT_FALSE(logic.allPlayerInGameData[i]->nickName.empty()) << "seat " << i;
      }
      EXPECT_EQ(TopPictureNames(*p), RecordNames(*p));
    }
  }
};

TEST_F(PlatformerSeatsTest, EveryLevelSeatsByTheHostsPlanAndGivesUpOnASeatThatNeverComes) {
  StartPlatformer(3);
  RoomPeer& host = HostPeer();
  ExpectSeatedByThePlan(3);
  EXPECT_EQ(RecordNames(host), (std::vector<std::string>{"host_nick", "c1_nick", "c2_nick"}));

  // The next level seats everyone anew.
  GoToTheNextLevel();
  ASSERT_TRUE(WaitLevelReady(3));
  ExpectSeatedByThePlan(3);

  // In the level after, the host's plan names a fourth seat that it does not spawn: every peer
  // waits for it until the time-out, then goes on with the three there.
  const int handle = Logic(host).OnLevelSpawned.Add([&](zz::LevelData*) {
    std::vector<game::PlannedSeat> plan = game::ReadSeatPlan(*Gc(host));
    plan.push_back({net::PlayerRef::None(), static_cast<int>(plan.size()), true});
    game::RecordSeatPlan(*Gc(host), plan);
  });
  GoToTheNextLevel();
  Logic(host).OnLevelSpawned.Remove(handle);
  Frames(20);
  for (RoomPeer* p : Running()) EXPECT_TRUE(Logic(*p).isInitializingLevel);
  ASSERT_TRUE(StepUntil(
      [&] {
        for (RoomPeer* p : Running())
          if (Logic(*p).isInitializingLevel) return false;
        return true;
      },
      zz::GameLogic::kConfigTimeoutSeconds + 3));
  for (RoomPeer* p : Running()) {
    SCOPED_TRACE(p->app->Options().name);
    EXPECT_EQ(p->Logged("[ZivuZazarave] Set-up goes on after"), 1u);
    EXPECT_EQ(p->Logged("with 3 of 4 seats: host_nick, c1_nick, c2_nick"), 1u);
    EXPECT_EQ(Logic(*p).allPlayerInGameData.size(), 3u);
  }

  // The seat comes late after all: every peer gives it a named record, a vote entry and a
  // picture at its place.
  host.In([&] {
    zz::GameLogic& logic = Logic(host);
    const int32_t level = logic.currentLevelData->levelIndex;
    host.runner->Spawn(logic.playerControllerTemplate, glm::vec3(0), glm::quat(1, 0, 0, 0),
                       net::PlayerRef::None(), [level](net::NetworkRunner&, net::NetworkObject& o) {
                         auto* pc = o.GetBehaviour<zz::PlayerController>();
                         pc->PlayerInGameIndex = 3;
                         pc->spawnedLevelIndex = level;
                       });
  });
  Frames(10);
  ExpectSeatedByThePlan(4);
  for (RoomPeer* p : Running()) {
    SCOPED_TRACE(p->app->Options().name);
    EXPECT_EQ(Logic(*p).allPlayerInGameData[3]->nickName, "[Ai] 3");
    EXPECT_EQ(Logic(*p).levelSkipVotes.size(), 4u);
    EXPECT_EQ(SkipCardAvatars(*p).size(), 4u);
  }
}

TEST_F(PlatformerSeatsTest, ThePicturesAndSkipCardsOfPlayersWhoLeaveGo) {
  StartPlatformer(4);
  RoomPeer& host = HostPeer();
  RoomPeer& c2 = *peers_[2];
  // The second seat goes, then the last (by then the third).
  Leave(*peers_[1]);
  ASSERT_TRUE(StepUntil([&] { return Logic(host).spawnedPlayers.size() == 3; }));
  Frames(10);
  Leave(*peers_[3]);
  ASSERT_TRUE(StepUntil([&] {
    return Logic(host).spawnedPlayers.size() == 2 && Logic(c2).spawnedPlayers.size() == 2;
  }));
  Frames(10);
  for (RoomPeer* p : {&host, &c2}) {
    SCOPED_TRACE(p->app->Options().name);
    const std::vector<std::string> stayed{"host_nick", "c2_nick"};
    EXPECT_EQ(RecordNames(*p), stayed);
    EXPECT_EQ(TopPictureNames(*p), stayed);
    // Avatars are given by the order the peers were made in.
    EXPECT_EQ(SkipCardAvatars(*p), (std::vector<int>{0, 2}));
    EXPECT_EQ(Logic(*p).levelSkipVotes.size(), 2u);
  }
}

}  // namespace
}  // namespace platformertest
