// The quiz's round on the loopback cloud, on the host's tick clock: the phase timings, the
// early cut once every seat has answered, the pause that lets the timer run on, the ten-question
// cap, scores that every peer agrees on, and players leaving in each phase.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/room/in_game_user_data_container.h"
#include "core/room/lobby_info.h"
#include "core/room/room_templates.h"
#include "engine/debug_keys.h"
#include "engine/input.h"
#include "engine/render/render_material.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "games/closest_answer/environment_manager.h"
#include "games/closest_answer/ground_manager.h"
#include "games/closest_answer/level_picker.h"
#include "games/closest_answer/player_name_indicator.h"
#include "games/closest_answer/table_player_part.h"
#include "tests/games/closest_answer/quiz_room.h"

namespace quiztest {
namespace {

using game::GamePhase;
using S = InLevelState;

constexpr int kTicksPerSecond = 60;

TEST_F(QuizRoomTest, PhasesRunOnTheHostsTicksAndAnsweringEndsHalfASecondAfterTheLastAnswer) {
  const std::vector<GameTheme> themes = {{{Bundle(3)}}};
  StartQuiz(2, &themes);
  roomtest::RoomPeer& host = HostPeer();
  roomtest::RoomPeer& guest = *peers_[1];

  // Question 1: nobody answers; answering runs its full ten seconds.
  ASSERT_TRUE(StepUntilState(S::ResultDisplay));
  EXPECT_EQ(TicksBetween(S::LevelStart, S::QuestionDisplay), 3 * kTicksPerSecond);
  EXPECT_EQ(TicksBetween(S::QuestionDisplay, S::Answering), 3 * kTicksPerSecond);
  EXPECT_EQ(TicksBetween(S::Answering, S::ResultDisplay), 10 * kTicksPerSecond);
  // The result phase waits for both players' ready notices, however long it takes.
  Seconds(20);
  EXPECT_EQ(HostState(), S::ResultDisplay);
  Ready(host);
  Seconds(2);
  EXPECT_EQ(HostState(), S::ResultDisplay);
  Ready(guest);
  ASSERT_TRUE(StepUntilState(S::NextQuestion, 2));
  ASSERT_TRUE(StepUntilState(S::QuestionDisplay, 3));

  // Question 2: both answer early; the phase ends half a second after the second answer.
  ASSERT_TRUE(StepUntilState(S::Answering));
  Seconds(1);
  Answer(guest, 150);
  Seconds(0.5);
  Answer(host, 210);
  const int answeredAt = HostTick();
  ASSERT_TRUE(StepUntilState(S::ResultDisplay, 2));
  EXPECT_NEAR(HostTick() - answeredAt, kTicksPerSecond / 2, 6);
  // NextQuestion lasts two seconds.
  Ready(host);
  Ready(guest);
  ASSERT_TRUE(StepUntilState(S::NextQuestion));
  const int next = HostTick();
  ASSERT_TRUE(StepUntilState(S::QuestionDisplay));
  EXPECT_NEAR(HostTick() - next, 2 * kTicksPerSecond, 2);

  // Every peer saw the same states in the same order.
  Frames(5);
  ASSERT_EQ(states_[&host].size(), states_[&guest].size());
  for (size_t i = 0; i < states_[&host].size(); ++i)
    EXPECT_EQ(states_[&host][i].state, states_[&guest][i].state) << i;
}

TEST_F(QuizRoomTest, TheAnvilKeyDropsAnvilsOnlyInDebugBuilds) {
  const std::vector<GameTheme> themes = {{{Bundle(2)}}};
  StartQuiz(1, &themes);
  roomtest::RoomPeer& host = HostPeer();
  const auto& seats = Logic(host)->spawnedPlayers;
  ASSERT_FALSE(seats.empty());
  auto anvils = [&] {
    int shown = 0;
    for (PlayerController* pc : seats)
      if (pc->anvilTransform && pc->anvilTransform->Owner().ActiveSelf()) ++shown;
    return shown;
  };
  ASSERT_EQ(anvils(), 0);
  host.app->GetInput().PushKeyDown(engine::Key::W);
  Frames(2);
  EXPECT_EQ(anvils(), engine::kDebugKeys ? static_cast<int>(seats.size()) : 0);
}

TEST_F(QuizRoomTest, APauseStopsThePhasesButNotTheTimer) {
  const std::vector<GameTheme> themes = {{{Bundle(2)}}};
  StartQuiz(2, &themes);
  roomtest::RoomPeer& host = HostPeer();
  ASSERT_TRUE(StepUntilState(S::Answering));
  host.In([&] { Logic(host)->IsPaused = true; });
  // The timer runs out while paused and nothing moves; no countdown is shown.
  Seconds(15);
  EXPECT_EQ(HostState(), S::Answering);
  int timerUpdates = 0;
  for (auto& p : peers_) Logic(*p)->OnTimerUpdated.Add([&timerUpdates](float) { ++timerUpdates; });
  Frames(10);
  EXPECT_EQ(timerUpdates, 0);
  // Answering ends on the first tick after the pause.
  host.In([&] { Logic(host)->IsPaused = false; });
  const int resumed = HostTick();
  ASSERT_TRUE(StepUntilState(S::ResultDisplay, 1));
  EXPECT_LE(HostTick() - resumed, 3);
}

TEST_F(QuizRoomTest, ALevelAsksAtMostTenQuestionsAndScoresTheClosestAnswerOnEveryPeer) {
  const struct {
    int bundle;
    int asked;
  } cases[] = {{4, 4}, {25, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bundle) + " questions");
    const std::vector<GameTheme> themes = {{{Bundle(c.bundle)}}};
    StartQuiz(3, &themes);
    for (auto& p : peers_) {
      GameLogic* logic = Logic(*p);
      logic->levelStartDelay = logic->questionDisplayTime = 0.1f;
      logic->answeringTime = 5;
    }
    int asked = 0;
    while (HostState() != S::LevelEnd) {
      ASSERT_TRUE(
          StepUntil([&] { return HostState() == S::Answering || HostState() == S::LevelEnd; }));
      if (HostState() == S::LevelEnd) break;
      ++asked;
      // Question k's answer is 100 k: the host is exact on odd questions, the first client on
      // even ones; the second client is always far off, and never answers the third.
      const float correct = 100.0f * static_cast<float>(asked);
      Answer(*peers_[static_cast<size_t>(asked % 2 == 1 ? 0 : 1)], correct);
      Answer(*peers_[static_cast<size_t>(asked % 2 == 1 ? 1 : 0)], correct + 40);
      if (asked != 3) Answer(*peers_[2], correct * 3);
      ASSERT_TRUE(StepUntilState(S::ResultDisplay));
      Frames(3);
      for (auto& p : peers_) Ready(*p);
      ASSERT_TRUE(StepUntil([&] { return HostState() != S::ResultDisplay; }));
    }
    EXPECT_EQ(asked, c.asked);
    Frames(10);
    // Records are in seat order on every peer: host, c1, c2.
    const std::vector<float> expected = {static_cast<float>((c.asked + 1) / 2),
                                         static_cast<float>(c.asked / 2), 0};
    for (auto& p : peers_) {
      SCOPED_TRACE(p->app->Options().name);
      EXPECT_EQ(p->Phase(), GamePhase::End);
      EXPECT_EQ(Scores(*p), expected);
      game::Ui_EndGame& screen = *p->app->Singleton<game::Ui_EndGame>();
      EXPECT_TRUE(screen.holder->ActiveSelf());
      EXPECT_EQ(screen.footerText->text, "host_nick Won!");
      EXPECT_EQ(screen.playerNames[1]->text, "c1_nick");
      EXPECT_EQ(screen.playerNames[2]->text, "c2_nick");
      // Every device stores that the theme's second level is reached.
      EXPECT_EQ(p->app->Prefs().GetInt("CA_Theme_0", 0), 1);
    }
    // The host keeps the room open for its next-level Continue.
    Seconds(3);
    for (auto& p : peers_) EXPECT_TRUE(p->runner && p->runner->IsRunning());
    for (auto& p : peers_)
      if (p->runner) Leave(*p);
    Frames(5);
    peers_.clear();
    states_.clear();
    host_ = nullptr;
  }
}

TEST_F(QuizRoomTest, TheHostRefusesBadAnswersAndCountsReadyNoticesBySender) {
  const std::vector<GameTheme> themes = {{{Bundle(2)}}};
  StartQuiz(3, &themes);
  roomtest::RoomPeer& host = HostPeer();
  roomtest::RoomPeer& c1 = *peers_[1];
  roomtest::RoomPeer& c2 = *peers_[2];
  auto stored = [&](roomtest::RoomPeer& p) -> std::optional<float> {
    for (const auto& [player, answer] : Logic(host)->SubmittedAnswers.Get())
      if (player == p.Me()) return answer;
    return std::nullopt;
  };
  // Who each peer shows as having answered.
  std::map<roomtest::RoomPeer*, std::set<int>> shown;
  for (roomtest::RoomPeer* p : {&host, &c1, &c2})
    Logic(*p)->OnAnswerSubmittedBy.Add(
        [&shown, p](net::PlayerRef who) { shown[p].insert(who.PlayerId()); });
  ASSERT_TRUE(StepUntilState(S::Answering));
  ASSERT_TRUE(StepUntil([&] {
    for (auto& p : peers_)
      if (Logic(*p)->NetworkedState.Get() != S::Answering) return false;
    return true;
  }));
  // Values no keypad makes are refused on the host; only the first answer of a seat counts.
  Answer(c1, std::numeric_limits<float>::quiet_NaN());
  Answer(c2, -5);
  Answer(host, 100);
  Frames(10);
  Answer(host, 300);
  Frames(10);
  EXPECT_FALSE(stored(c1));
  EXPECT_FALSE(stored(c2));
  EXPECT_EQ(stored(host), 100.0f);
  // What the host refused it did not send on: no other peer shows those answers as given.
  const int h = host.Me().PlayerId(), one = c1.Me().PlayerId(), two = c2.Me().PlayerId();
  EXPECT_EQ(shown[&host], (std::set<int>{h}));
  EXPECT_EQ(shown[&c1], (std::set<int>{h, one}));  // its own, acted out as it sent it
  EXPECT_EQ(shown[&c2], (std::set<int>{h, two}));
  EXPECT_EQ(host.runner->GetStats().refusedRpcs, 2u);
  // With two seats unanswered the phase runs its full time; they end without an answer.
  Seconds(5);
  EXPECT_EQ(HostState(), S::Answering);
  ASSERT_TRUE(StepUntilState(S::ResultDisplay, 8));
  EXPECT_EQ(stored(c1), -1.0f);
  EXPECT_EQ(Scores(host), (std::vector<float>{1, 0, 0}));

  // A notice counts once for the peer that sent it, whatever player it names.
  for (int i = 0; i < 3; ++i) c1.In([&] { Logic(c1)->RPC_PlayerReadyForNext(host.Me()); });
  Ready(c1);
  Seconds(2);
  EXPECT_EQ(HostState(), S::ResultDisplay);
  EXPECT_EQ(Logic(host)->ReadyForNextCount.Get(), 1);
  Ready(host);
  Seconds(2);
  EXPECT_EQ(HostState(), S::ResultDisplay);
  Ready(c2);
  EXPECT_TRUE(StepUntilState(S::NextQuestion, 2));
}

TEST_F(QuizRoomTest, APlayerAloneGetsThreeBotsThatAnswerEveryQuestionNearTheTruth) {
  const std::vector<GameTheme> themes = {{{Bundle(3)}}};
  StartQuiz(1, &themes);
  roomtest::RoomPeer& host = HostPeer();
  GameLogic& logic = *Logic(host);
  ASSERT_EQ(logic.spawnedPlayers.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    PlayerController& seat = *logic.spawnedPlayers[i];
    const game::InGameUserDataContainer& record = *logic.allPlayerInGameData[i];
    EXPECT_EQ(seat.PlayerInGameIndex.Get(), static_cast<int>(i));
    EXPECT_EQ(seat.isAi.Get(), i > 0);
    if (i == 0) {
      EXPECT_EQ(record.nickName, "host_nick");
      EXPECT_FALSE(record.isAi);
    } else {
      EXPECT_EQ(seat.Object()->InputAuthority().PlayerId(), 99 + static_cast<int>(i));
      EXPECT_EQ(record.nickName, "[Ai] " + std::to_string(i));
      EXPECT_EQ(record.avatarIndex, -1);
      EXPECT_TRUE(record.isAi);
    }
  }
  for (int q = 1; q <= 3; ++q) {
    ASSERT_TRUE(StepUntilState(S::ResultDisplay));
    // Each bot answered once, a whole number of 0 or more; only the human must be ready.
    int bots = 0;
    for (const auto& [player, answer] : logic.SubmittedAnswers.Get())
      if (player.PlayerId() >= 100) {
        ++bots;
        EXPECT_GE(answer, 0);
        EXPECT_EQ(answer, std::round(answer));
      }
    EXPECT_EQ(bots, 3) << "question " << q;
    Frames(3);
    Ready(host);
    ASSERT_TRUE(StepUntil([&] { return HostState() != S::ResultDisplay; }));
  }
  ASSERT_TRUE(StepUntilState(S::LevelEnd));
  float total = 0;
  for (float s : Scores(host)) total += s;
  EXPECT_EQ(total, 3) << "one point per question";
}

TEST_F(QuizRoomTest, EveryPeersStageFollowsTheHostsSeatIndex) {
  StartQuiz(3);
  roomtest::RoomPeer& host = HostPeer();
  for (auto& peer : peers_) {
    roomtest::RoomPeer& p = *peer;
    SCOPED_TRACE(p.app->Options().name);
    GameLogic& logic = *Logic(p);
    auto* stage = logic.environmentManager;
    ASSERT_NE(stage, nullptr);
    ASSERT_EQ(logic.spawnedPlayers.size(), 3u);
    for (PlayerController* seat : logic.spawnedPlayers) {
      const int index = seat->PlayerInGameIndex;
      const net::PlayerRef owner = seat->Object()->InputAuthority();
      EXPECT_EQ(stage->TablePart(index)->ownerPlayerRef, owner);
      // The seat stands where the host put it, and its label belongs to it.
      PlayerController* hostSeat = Logic(host)->GetPlayerController(owner);
      ASSERT_NE(hostSeat, nullptr);
      EXPECT_EQ(hostSeat->PlayerInGameIndex.Get(), index);
      ASSERT_NE(seat->nameIndicator, nullptr);
      EXPECT_EQ(seat->nameIndicator->seatIndex, index);
      const game::PlayerObject* record = p.Record(owner);
      ASSERT_NE(record, nullptr);
      const auto& colors = stage->groundManager->playerAvatarColors;
      EXPECT_EQ(stage->groundManager->Values()->GetVector("_Color" + std::to_string(index)),
                colors[static_cast<size_t>(record->AvatarIndex.Get()) % colors.size()]);
    }
    EXPECT_EQ(stage->groundManager->Values()->GetInt("_PlayerCount"), 3);
  }
}

// A client's app stalls while another player drops during the set-up: once it runs again it
// sets up with the seats still here (the leaver is not waited for), as the host does.
TEST_F(QuizRoomTest, TheSetUpGoesOnWithoutAPlayerWhoDropsDuringIt) {
  StartGame(game::ClosestAnswer::kGameKey, 3);
  roomtest::RoomPeer& host = HostPeer();
  roomtest::RoomPeer& slow = *peers_[1];
  roomtest::RoomPeer& leaver = *peers_[2];
  Pause(slow, true);
  ASSERT_TRUE(StepUntil([&] { return Logic(host) && Logic(host)->spawnedPlayers.size() == 3; }));
  const net::PlayerRef gone = leaver.Me();
  Leave(leaver);
  ASSERT_TRUE(StepUntil([&] { return host.Record(gone) == nullptr; }));
  Frames(10);
  Pause(slow, false);
  WaitUntilSetUp();
  for (roomtest::RoomPeer* p : {&host, &slow}) {
    SCOPED_TRACE(p->app->Options().name);
    GameLogic& logic = *Logic(*p);
    ASSERT_EQ(logic.spawnedPlayers.size(), 2u);
    // Each seat's record carries its player's name.
    for (PlayerController* seat : logic.spawnedPlayers) {
      const net::PlayerRef owner = seat->Object()->InputAuthority();
      int named = 0;
      for (const game::InGameUserDataContainer* record : logic.allPlayerInGameData)
        named +=
            record->playerRef == owner && record->nickName == p->Record(owner)->Nickname->Value();
      EXPECT_EQ(named, 1);
    }
    EXPECT_EQ(p->Logged("[ClosestAnswer] Set-up goes on after"), 0u);
  }
  // A seat that comes after the set-up gets its named record at its place.
  host.In([&] {
    host.runner->Spawn(Logic(host)->playerController, glm::vec3(0), glm::quat(1, 0, 0, 0),
                       net::PlayerRef(102), [](net::NetworkRunner&, net::NetworkObject& o) {
                         auto* seat = o.GetBehaviour<PlayerController>();
                         seat->PlayerInGameIndex = 3;
                         seat->isAi = true;
                       });
  });
  Frames(10);
  for (roomtest::RoomPeer* p : {&host, &slow}) {
    SCOPED_TRACE(p->app->Options().name);
    const game::InGameUserDataContainer* late = Logic(*p)->RecordOfSeat(3);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->nickName, "[Ai] 3");
    EXPECT_EQ(late, Logic(*p)->allPlayerInGameData.back());
  }
}

// The host's own settings button opens the settings popup on every peer at the next theme and
// pauses the round; a client has no such button, and its call does nothing.
TEST_F(QuizRoomTest, TheHostsSettingsButtonPausesTheRoundAndOpensTheSettingsAtTheNextTheme) {
  StartQuiz(2);
  roomtest::RoomPeer& host = HostPeer();
  roomtest::RoomPeer& guest = *peers_[1];
  ASSERT_TRUE(StepUntilState(S::QuestionDisplay));
  auto button = [](roomtest::RoomPeer& p) -> engine::ui::Button* {
    for (engine::ui::Button* b : p.app->FindObjectsOfType<engine::ui::Button>(true))
      if (b->GetObject().Name() == "SettingsButton") return b;
    return nullptr;
  };
  ASSERT_NE(button(host), nullptr);
  ASSERT_NE(button(guest), nullptr);
  EXPECT_TRUE(button(host)->GetObject().ActiveInHierarchy());
  EXPECT_FALSE(button(guest)->GetObject().ActiveInHierarchy());
  const int quiz = host.Lobby()->currentSelectedGameIndex;
  const std::string opened = "popup open " + std::to_string(quiz);

  guest.In([&] { Flow(guest)->OnClickInGameGameSettingsPopUp(); });
  Frames(10);
  EXPECT_FALSE(Logic(host)->IsPaused.Get());
  EXPECT_FALSE(host.screens.Has(opened));

  engine::ui::PointerEventData click;
  host.In([&] { button(host)->OnPointerClick(click); });
  Frames(10);
  for (roomtest::RoomPeer* p : {&host, &guest}) {
    SCOPED_TRACE(p->app->Options().name);
    EXPECT_TRUE(Logic(*p)->IsPaused.Get());
    EXPECT_TRUE(p->screens.Has(opened)) << testing::PrintToString(p->screens.lines);
    EXPECT_EQ(p->Lobby()->currentSelectedThemeIndex.Get(),
              std::min(1, game::LobbyInfo::ThemeCount(quiz) - 1));
  }
  // The round stands still while the popup is open.
  Seconds(5);
  EXPECT_EQ(HostState(), S::QuestionDisplay);
}

TEST_F(QuizRoomTest, APlayerWhoLeavesInAnyPhaseTakesOnlyTheirSeat) {
  const struct {
    S phase;
    bool othersAct;  // the others answer (or tap ready) before the leave
  } cases[] = {{S::LevelStart, false},
               {S::QuestionDisplay, false},
               {S::Answering, true},
               {S::ResultDisplay, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(game::ClosestAnswer::InLevelStateName(c.phase));
    const std::vector<GameTheme> themes = {{{Bundle(2)}}};
    StartQuiz(3, &themes);
    roomtest::RoomPeer& host = HostPeer();
    roomtest::RoomPeer& stays = *peers_[1];
    roomtest::RoomPeer& leaves = *peers_[2];
    ASSERT_TRUE(StepUntilState(c.phase));
    if (c.othersAct && c.phase == S::Answering) {
      Answer(host, 100);
      Answer(stays, 120);
    }
    if (c.othersAct && c.phase == S::ResultDisplay) {
      Ready(host);
      Ready(stays);
    }
    const net::PlayerRef gone = leaves.Me();
    Frames(5);
    Leave(leaves);
    // Without the leaver the phase moves on as if it had never sat down.
    if (c.phase == S::Answering) {
      ASSERT_TRUE(StepUntilState(S::ResultDisplay, 1.5));
    } else if (c.phase == S::ResultDisplay) {
      ASSERT_TRUE(StepUntilState(S::NextQuestion, 1.5));
    } else {
      ASSERT_TRUE(StepUntilState(S::Answering, 8));
    }
    for (roomtest::RoomPeer* p : {&host, &stays}) {
      GameLogic& logic = *Logic(*p);
      EXPECT_EQ(logic.spawnedPlayers.size(), 2u);
      EXPECT_EQ(logic.GetPlayerController(gone), nullptr);
      // The leaver's record stays for the podium; its label goes.
      EXPECT_EQ(logic.allPlayerInGameData.size(), 3u);
      auto* labels = p->app->FindObjectOfType<game::ClosestAnswer::PlayerNameIndicatorManager>();
      ASSERT_NE(labels, nullptr);
      EXPECT_EQ(labels->labels.size(), 2u);
      EXPECT_EQ(labels->LabelOfSeat(2), nullptr);
    }
    for (auto& p : peers_)
      if (p->runner) Leave(*p);
    Frames(5);
    peers_.clear();
    states_.clear();
    host_ = nullptr;
  }
}

}  // namespace
}  // namespace quiztest

namespace quiztest {
namespace {

TEST_F(QuizRoomTest, TheLevelPickerTakesTheHostsTapsOnEveryPeerAndNoClients) {
  StartQuiz(2);
  roomtest::RoomPeer& host = HostPeer();
  roomtest::RoomPeer& guest = *peers_[1];
  host.In([&] {
    host.runner->Spawn(game::TemplateIdOfName(game::ClosestAnswer::kLevelPickerTemplate));
  });
  using Picker = game::ClosestAnswer::Ui_LevelSelection;
  auto picker = [](roomtest::RoomPeer& p) { return p.app->FindObjectOfType<Picker>(); };
  ASSERT_TRUE(StepUntil([&] { return picker(host) && picker(guest); }));
  // Five levels done: the sixth is selected, and the host may pick up to it.
  host.In([&] { picker(host)->OpenLevelSelectionUI(5, 5, game::ViewerType::Host); });
  guest.In([&] { picker(guest)->OpenLevelSelectionUI(5, 5, game::ViewerType::Client); });
  auto selected = [&](roomtest::RoomPeer& p) { return picker(p)->panel->currentSelectedLevel; };
  const struct {
    roomtest::RoomPeer* by;
    int level;
    int expected;
  } taps[] = {{&guest, 2, 5}, {&host, 3, 3}, {&host, 9, 3}, {&host, 5, 5}};
  for (const auto& t : taps) {
    SCOPED_TRACE(t.level);
    t.by->In([&] { picker(*t.by)->OnClickLevel(t.level); });
    Frames(10);
    EXPECT_EQ(selected(host), t.expected);
    EXPECT_EQ(selected(guest), t.expected);
  }
  // Back in the lobby the picker is closed everywhere.
  host.In([&] { host.Loader()->RPC_ReturnAllToLobby(); });
  ASSERT_TRUE(StepUntil([&] { return guest.Phase() == GamePhase::Lobby; }));
  Frames(5);
  for (roomtest::RoomPeer* p : {&host, &guest}) {
    if (Picker* left = picker(*p)) {
      EXPECT_FALSE(left->panel->isOpen);
    }
  }
}

}  // namespace
}  // namespace quiztest
