// Player records and the registry: slots, nicknames, avatars, ready flags, sounds, notices,
// paused-host joins and kicks, with a host and clients on the loopback cloud.

#include <gtest/gtest.h>

#include <climits>
#include <regex>

#include "core/room/room_text.h"
#include "tests/support/room_fixture.h"

namespace roomtest {
namespace {

using game::PlayerObject;
using game::PlayerRegistry;
using game::Audio::SoundType;

// Checks how players enter, hold and leave a room, as seen by each peer. The first tests are plain
// tables that run slot, avatar and text rules without a room. The rest host a room, join clients
// one at a time and ask the registry from inside a peer's scope, because its static queries answer
// for the app in scope. Changes cross the network with a delay, so tests step until one peer shows
// the change and often run a few more frames before checking the others.
TEST(PlayerRegistryRules, FreeSlotFillsTheFirstGapAboveTheLowest) {
  struct Case {
    std::vector<int> taken;
    int slot;
  };
  // The search starts at the lowest taken slot, so {2, 3} gives 4 although 0 and 1 are free, while
  // {0, 2, 3} gives the gap at 1. The order of the list does not matter, and with all eight slots
  // taken the result is -1.
  const Case cases[] = {
      {{}, 0},
      {{0}, 1},
      {{0, 1, 2, 3}, 4},
      {{0, 2, 3}, 1},
      {{3, 0, 2}, 1},
      {{2, 3}, 4},
      {{0, 1, 2, 3, 4, 5, 6, 7}, -1},
      {{0, 1, 2, 4, 5, 6, 7}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.taken));
    EXPECT_EQ(PlayerRegistry::FreeSlot(c.taken), c.slot);
  }
}

TEST(PlayerObjectRules, AvatarResolution) {
  struct Case {
    int desired;
    int pool;
    std::vector<int> taken;
    int avatar;
  };
  // The wanted index becomes its absolute value modulo the pool, so 11 in a pool of 8 is 3. If
  // that is taken the smallest free index wins, and if the whole pool is taken the wanted one is
  // kept. A pool of zero or less gives 0.
  const Case cases[] = {
      {-3, 8, {}, 3},
      {11, 8, {}, 3},
      {3, 8, {3}, 0},
      {3, 8, {0, 3}, 1},
      {INT_MIN, 8, {}, 0},  // |INT_MIN| is 2^31, a multiple of 8
      {INT_MIN, 8, {0}, 1},
      {INT_MAX, 8, {}, 7},
      {INT_MIN, 7, {}, 2},  // 2^31 mod 7
      {5, 8, {0, 1, 2, 3, 4, 5, 6, 7}, 5},
      {5, 8, {-1, 9, 5}, 0},  // values outside the pool are not taken
      {4, 0, {}, 0},
      {4, -2, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.desired) + " pool " + std::to_string(c.pool));
    int got = PlayerObject::ResolveAvatarIndex(c.desired, c.pool, c.taken);
    EXPECT_EQ(got, c.avatar);
    // No index lies inside an empty or negative pool, so the range is checked only for positive
    // sizes.
    if (c.pool > 0) {
      EXPECT_GE(got, 0);
      EXPECT_LT(got, c.pool);
    }
  }
}

TEST(RoomText, NicknamesAreCappedAndStrippedAndTagsAreDefused) {
  struct Case {
    std::string in;
    std::string clean;
  };
  // Control characters are dropped, an invalid byte becomes the replacement character, and the
  // limit of 16 counts characters rather than bytes, so the Turkish name keeps 16 letters and
  // spaces. The literals are split because a C++ hex escape would otherwise swallow a following
  // letter such as B.
  const Case cases[] = {
      {"Zed", "Zed"},
      {"A\x01"
       "B\nC\x7f"
       "D",
       "ABCD"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOP"},
      {"Çağrı Öztürk Şahin Ünal", "Çağrı Öztürk Şah"},
      {"\xff"
       "ab",
       "\xEF\xBF\xBD"
       "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(game::SanitizeNickname(c.in), c.clean) << c.in;
  EXPECT_EQ(game::EscapeRichText("Zed"), "Zed");
  // A zero-width space after each opening bracket keeps the text looking the same but stops it
  // from being read as a tag.
  EXPECT_EQ(game::EscapeRichText("<b>x</b>"), "<\u200Bb>x<\u200B/b>");
}

class RegistryTest : public RoomFixture {};

// An empty registry makes All true and Any false, as usual for an empty set. IsAllPlayersReady
// must still be false, so code that waits for readiness cannot pass when there are no players.
TEST_F(RegistryTest, QueriesWithoutARoom) {
  RoomPeer& p = AddPeer("alone");
  p.In([] {
    EXPECT_FALSE(PlayerRegistry::IsAllPlayersReady());
    EXPECT_TRUE(PlayerRegistry::All([](PlayerObject*) { return false; }));
    EXPECT_FALSE(PlayerRegistry::Any([](PlayerObject*) { return true; }));
    EXPECT_FALSE(PlayerRegistry::IsFullyPopulated());
    EXPECT_EQ(PlayerRegistry::CountAll(), 0);
    EXPECT_EQ(PlayerRegistry::GetPlayerIndex(net::PlayerRef(1)), -1);
    EXPECT_FALSE(PlayerRegistry::IsLocalPlayerInGame());
    EXPECT_EQ(PlayerRegistry::Next(nullptr), nullptr);
  });
}

TEST_F(RegistryTest, ASecondRegistryGivesWayToTheFirst) {
  RoomPeer& host = AddPeer("host", "Hosty");
  Host(host);
  PlayerRegistry* first = host.Registry();
  // The first registry must stay in place at once, before any frame runs. The stray object itself
  // is removed, which the test sees after two more frames.
  host.In([&] { host.app->CreateObject("Stray").AddComponent<PlayerRegistry>(); });
  EXPECT_EQ(host.Registry(), first);
  EXPECT_EQ(host.Logged("[PlayerRegistry] A registry already exists"), 1u);
  Frames(2);
  EXPECT_EQ(host.app->Find("Stray"), nullptr);
  EXPECT_EQ(host.Registry(), first);
}

TEST_F(RegistryTest, SlotsStayAndFreedSlotsAreReused) {
  RoomPeer& host = AddPeer("host", "Hosty");
  Host(host);
  EXPECT_EQ(host.Local()->Index, 0);
  // With the host alone, one record for one player already counts as fully populated.
  EXPECT_TRUE(host.In([] { return PlayerRegistry::IsFullyPopulated(); }));
  RoomPeer& a = AddPeer("a", "Alice");
  RoomPeer& b = AddPeer("b", "Bob");
  RoomPeer& c = AddPeer("c", "Cem");
  Join(a);
  EXPECT_EQ(host.Record(a.Me())->Index, 1);  // only the host in the room: the joiner gets 1
  Join(b);
  Join(c);
  for (RoomPeer* p : Running()) {
    SCOPED_TRACE(p->app->Options().name);
    EXPECT_EQ(p->In([] { return PlayerRegistry::CountAll(); }), 4);
    EXPECT_EQ(p->In([&] { return PlayerRegistry::GetPlayerIndex(c.Me()); }), 3);
    EXPECT_TRUE(p->In([&] { return PlayerRegistry::IsHost(host.Me()); }));
    // Slot 4 is a valid slot that nobody holds, while the others lie outside the range. Both kinds
    // must give null rather than an out-of-bounds read.
    for (int slot : {-1, 4, 8, INT_MAX})
      EXPECT_EQ(p->In([&] { return PlayerRegistry::GetPlayerBySlot(slot); }), nullptr);
    EXPECT_EQ(p->In([] { return PlayerRegistry::GetPlayerBySlot(2); }), p->Record(b.Me()));
    EXPECT_FALSE(p->In([&] { return PlayerRegistry::IsHost(a.Me()); }));
    EXPECT_EQ(p->In([] { return PlayerRegistry::GetPlayerNames(); }),
              (std::vector<std::string>{"Hosty", "Alice", "Bob", "Cem"}));
    p->In([&] {
      PlayerObject* last = PlayerRegistry::GetPlayer(c.Me());
      // Cem holds the last slot, so the next player wraps around to the host in slot 0.
      EXPECT_EQ(PlayerRegistry::Next(last), PlayerRegistry::GetPlayer(host.Me()));
      auto name = [](PlayerObject* o) { return o->Nickname->Value(); };
      EXPECT_EQ(PlayerRegistry::OrderAsc(name).front(), PlayerRegistry::GetPlayer(a.Me()));
      EXPECT_EQ(PlayerRegistry::OrderDesc(name).front(), PlayerRegistry::GetPlayer(host.Me()));
      // Slots 1 and 3 are odd, but the search begins after the given player, so from slot 3 it
      // wraps and finds Alice in slot 1.
      EXPECT_EQ(PlayerRegistry::NextWhere(last, [](PlayerObject* o) { return o->Index % 2 == 1; }),
                PlayerRegistry::GetPlayer(a.Me()));
      int positions = 0;
      PlayerRegistry::ForEach([&](PlayerObject*, int i) { positions += i; });
      EXPECT_EQ(positions, 0 + 1 + 2 + 3);
    });
  }

  // Kept before Alice leaves, so her missing record can still be looked up by her reference
  // afterwards.
  net::PlayerRef aRef = a.Me();
  Leave(a);
  // Waits for the host's registry, then runs three more frames so the other peers can remove the
  // record and show the notice.
  ASSERT_TRUE(StepUntil([&] { return host.In([] { return PlayerRegistry::CountAll(); }) == 3; }));
  Frames(3);
  for (RoomPeer* p : {&host, &b, &c}) {
    SCOPED_TRACE(p->app->Options().name);
    EXPECT_EQ(p->Record(aRef), nullptr);
    EXPECT_EQ(p->In([] { return PlayerRegistry::CountAll(); }), 3);
    EXPECT_TRUE(p->screens.Has("notice 2 <color=black>Alice </color> has left the room."));
    EXPECT_EQ(p->Played(SoundType::Room_Exit), 1);
    EXPECT_EQ(p->EventCount("left"), 1u);
    EXPECT_EQ(p->EventCount("left with 3 players"), 1u);  // the record is gone by then
  }

  RoomPeer& d = AddPeer("d", "Dan");
  Join(d);
  // Bob and Cem keep slots 2 and 3 after Alice leaves, so Dan fills her gap at 1. Eda then gets 4,
  // the first slot after a full run from 0 to 3.
  EXPECT_EQ(host.Record(d.Me())->Index, 1);
  RoomPeer& e = AddPeer("e", "Eda");
  Join(e);
  EXPECT_EQ(host.Record(e.Me())->Index, 4);
  EXPECT_EQ(e.Record(e.Me())->Index, 4);
  EXPECT_EQ(e.Record(b.Me())->Index, 2);
}

TEST_F(RegistryTest, JoinsPlaySoundsAndAnnounceEachNicknameOnce) {
  RoomPeer& host = AddPeer("host", "Hosty");
  RoomPeer& a = AddPeer("a", "");  // no stored nickname
  Host(host);
  EXPECT_EQ(host.Played(SoundType::Room_Enter), 0);  // its own arrival
  Join(a);
  std::string nick = a.Local()->Nickname->Value();
  // A player without a stored name gets a generated one ending in a number from 100 to 999. The
  // host must hold the same text, so the name is not generated separately on each peer.
  EXPECT_TRUE(std::regex_match(nick, std::regex("Wimble[1-9][0-9][0-9]"))) << nick;
  EXPECT_EQ(host.Record(a.Me())->Nickname->Value(), nick);
  EXPECT_EQ(host.Played(SoundType::Room_Enter), 1);
  EXPECT_EQ(a.Played(SoundType::Room_Enter), 1);  // the host's record, not its own
  std::string joined = "notice 1 <color=black>" + nick + "</color> has joined the room.";
  EXPECT_EQ(host.screens.Count(joined), 1u);
  EXPECT_EQ(a.screens.Count(joined), 1u);
  // The host's own name is announced to itself, although its own arrival played no sound.
  EXPECT_EQ(host.screens.Count("notice 1 <color=black>Hosty</color> has joined the room."), 1u);
  EXPECT_EQ(a.EventCount("joined"), 2u);  // both records spawned on the joiner
  // The ready flag is set before the first nickname arrives.
  EXPECT_EQ(host.Logged("Player  is ready: False"), 1u);
  EXPECT_EQ(host.Logged("Player  is ready: True"), 1u);

  // A later rename announces nothing.
  a.In([&] { a.Local()->Rpc_SetNickname("Ayla", false); });
  ASSERT_TRUE(StepUntil([&] { return host.Record(a.Me())->Nickname->Value() == "Ayla"; }));
  Frames(3);
  // The two notices are those of the host and the joiner from before the rename. The extra frames
  // above give a wrongly sent third one time to arrive.
  EXPECT_EQ(host.screens.CountPrefix("notice 1 "), 2u);
  EXPECT_EQ(host.Record(a.Me())->Nickname->Value(), "Ayla");
}

TEST_F(RegistryTest, ACodeJoinerTellsThePeersThatDidNotMatchmakeThatFriendsPlay) {
  RoomPeer& host = AddPeer("host", "Hosty");
  RoomPeer& mm = AddPeer("mm", "Mia");
  RoomPeer& code = AddPeer("code", "Can");
  // Connect types are set before anyone enters the room, because they decide what a peer sends on
  // joining and whether it counts the message.
  mm.session.connectType = game::PlayerLobbyConnectType::WithMatchmaking;
  code.session.connectType = game::PlayerLobbyConnectType::WithCode;
  Host(host);
  Join(mm);  // not by code: sends nothing
  Frames(6);
  EXPECT_EQ(host.session.contentViews, 0);
  Join(code);
  Frames(6);
  EXPECT_EQ(host.session.contentViews, 1);
  // The joiner receives its own message too, so it counts one view just like the host.
  EXPECT_EQ(code.session.contentViews, 1);
  EXPECT_EQ(mm.session.contentViews, 0);  // came through matchmaking
}

TEST_F(RegistryTest, EqualStoredAvatarsResolveToTheSmallestFreeOne) {
  RoomPeer& host = AddPeer("host", "Hosty", 3);
  RoomPeer& a = AddPeer("a", "Alice", 3);
  RoomPeer& b = AddPeer("b", "Bob", 11);
  Host(host);
  Join(a);
  Join(b);
  // Bob joins last, so once his avatar is settled the earlier ones are as well. The host keeps 3,
  // Alice wants 3 and gets 0, and Bob's 11 also maps to 3 and ends at 1.
  ASSERT_TRUE(StepUntil([&] { return b.Local()->AvatarIndex == 1; }));
  EXPECT_EQ(host.Local()->AvatarIndex, 3);
  EXPECT_EQ(host.Record(a.Me())->AvatarIndex, 0);
  EXPECT_EQ(a.Local()->AvatarIndex, 0);
  EXPECT_EQ(a.app->Prefs().GetInt("AvatarIndex", -1), 0);  // the owner stores the new avatar
  EXPECT_EQ(b.app->Prefs().GetInt("AvatarIndex", -1), 1);  // 11 is 3, taken; 0 taken; 1
  EXPECT_EQ(host.app->Prefs().GetInt("AvatarIndex", -1), 3);

  // The inspector's direct set can give two players the same avatar.
  a.In([&] { a.Local()->Rpc_SetAvatarIndex(3); });
  ASSERT_TRUE(StepUntil([&] { return b.Record(a.Me())->AvatarIndex == 3; }));
  EXPECT_EQ(host.Record(a.Me())->AvatarIndex, 3);
  // A request resolves against the others, not against the requester's own record.
  a.In([&] { a.Local()->Rpc_RequestAvatarIndex(3); });
  // The host still holds 3 and Bob holds 1, so the request for 3 falls to 0, the smallest free
  // avatar.
  ASSERT_TRUE(StepUntil([&] { return host.Record(a.Me())->AvatarIndex == 0; }));
}

TEST_F(RegistryTest, ReadyFlagsNotifyEveryPeer) {
  RoomPeer& host = AddPeer("host", "Hosty");
  RoomPeer& a = AddPeer("a", "Alice");
  Host(host);
  Join(a);
  EnterLobby();
  EXPECT_TRUE(host.Local()->isPlayerReadyForGame);
  EXPECT_FALSE(host.Record(a.Me())->isPlayerReadyForGame);
  EXPECT_FALSE(host.In([] { return PlayerRegistry::IsAllPlayersReady(); }));
  // The host has already seen ready events by this point, so the test needs a baseline and looks
  // for growth instead of a fixed count.
  size_t hostReady = host.EventCount("ready");
  a.In([&] { a.Local()->Rpc_ToggleReadyState(); });
  ASSERT_TRUE(StepUntil([&] { return a.Local()->isPlayerReadyForGame.Get(); }));
  Frames(2);
  EXPECT_TRUE(host.In([] { return PlayerRegistry::IsAllPlayersReady(); }));
  EXPECT_TRUE(host.Logged("Player Alice is ready: True"));
  EXPECT_GT(host.EventCount("ready"), hostReady);
  EXPECT_GT(a.EventCount("ready"), 0u);
}

TEST_F(RegistryTest, APausedHostRefusesJoinsUntilOneFrameAfterItResumes) {
  RoomPeer& host = AddPeer("host", "Hosty");
  Host(host);
  host.app->SetPaused(true);
  RoomPeer& a = AddPeer("a", "Alice");
  auto& r = MakeRunner(a, "ClientRunner_ROOM1");
  net::StartGameArgs args;
  args.Mode = net::GameMode::Client;
  args.SessionName = "ROOM1";
  // The join is started by hand so the test can keep the task and wait for it to finish without a
  // connection.
  auto task = r.StartGame(args);
  ASSERT_TRUE(StepUntil([&] { return host.Logged("[PlayerSpawner] Rejecting delayed join: "); }));
  // Both conditions matter: the runner must have stopped and the start task must have completed,
  // so a refused client is not left waiting.
  ASSERT_TRUE(StepUntil([&] { return !a.runner->IsRunning() && task.IsCompleted(); }));
  EXPECT_EQ(host.Logged("[PlayerSpawner] Rejecting delayed join: [Player:2]"), 1u);
  EXPECT_EQ(host.In([] { return PlayerRegistry::CountAll(); }), 1);

  host.app->SetPaused(false);
  // Joins are accepted again one frame after the host resumes, so without this step Bob could be
  // refused as well.
  Frame();
  RoomPeer& b = AddPeer("b", "Bob");
  Join(b);
  EXPECT_EQ(host.In([] { return PlayerRegistry::CountAll(); }), 2);
}

TEST_F(RegistryTest, KickDisconnectsThePlayerAndTellsEveryoneWhy) {
  RoomPeer& host = AddPeer("host", "Hosty");
  RoomPeer& a = AddPeer("a", "Alice");
  RoomPeer& b = AddPeer("b", "Bob");
  Host(host);
  Join(a);
  Join(b);
  net::PlayerRef aRef = a.Me();
  host.In([&] { host.Lobby()->KickPlayer(aRef); });
  // The kicked client stops first and the record disappears from Bob's registry later, so each is
  // awaited before the notices are checked.
  ASSERT_TRUE(StepUntil([&] { return !a.runner->IsRunning(); }));
  ASSERT_TRUE(StepUntil([&] { return b.Record(aRef) == nullptr; }));
  Frames(3);
  for (RoomPeer* p : {&host, &b})
    EXPECT_TRUE(p->screens.Has("notice 2 <color=black>Alice </color> kicked by host."));
  // The kicked peer keeps neither its own record nor a registry, so code running there after a
  // kick must cope with null for both.
  EXPECT_EQ(a.Local(), nullptr);
  EXPECT_EQ(a.Registry(), nullptr);
  // A player without a record is still disconnected.
  host.In([&] { host.Lobby()->KickPlayer(net::PlayerRef(42)); });
  Frames(2);
  EXPECT_EQ(host.In([] { return PlayerRegistry::CountAll(); }), 2);
}

}  // namespace
}  // namespace roomtest
