// End to end: the closest-answer quiz played by headless partygame processes through the
// embedded relay, answered from standard input. A host and a client play a level to its end and
// the host's Continue starts the next one; a host alone plays a level with three bots.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/e2e_game/game_processes.h"
#include "tests/support/child_process.h"

namespace e2equiz {
namespace {

using testsupport::ChildProcess;

constexpr int kQuizIndex = 3;
constexpr int kQuestionsPerLevel = 10;

// Waits until `n` lines start with `prefix`.
bool WaitForCount(ChildProcess& p, const std::string& prefix, size_t n, double seconds = 30) {
  for (int i = 0; i < static_cast<int>(seconds * 10); ++i) {
    if (p.LinesStartingWith(prefix).size() >= n) return true;
    p.WaitFor("partygame: never printed", 0.1);
  }
  return false;
}

class QuizEndToEnd : public e2egame::GameProcesses {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    // Two sanitized apps answering ten questions outlast the waits; the in-process quiz tests
    // cover the game under the sanitizer.
    GTEST_SKIP() << "a whole level takes too long under AddressSanitizer";
#endif
    GameProcesses::SetUp();
  }
  testsupport::ChildProcess& Game(const std::string& name, std::vector<std::string> session) {
    return GameProcesses::Game(name, std::move(session), 220);
  }

  // The host picks the quiz and starts theme 0, level 0 once everyone is ready.
  static void StartQuiz(ChildProcess& host, int players) {
    ASSERT_TRUE(host.WaitForLast("game: ready ", "game: ready " + std::to_string(players) + " of " +
                                                     std::to_string(players)))
        << host.Output();
    // Start takes presses once the lobby has seen everyone ready, a frame on.
    host.WaitFor("partygame: never printed", 1.0);
    host.Send("start");
    host.Send("theme 0");
    host.Send("level 0");
  }

  // Every question of a level: each process answers its number once answering opens, then asks
  // for the next question once the result is shown. The end line, the same on every process.
  static std::string PlayLevel(const std::vector<ChildProcess*>& players,
                               const std::vector<std::string>& answers) {
    for (int q = 1; q <= kQuestionsPerLevel; ++q) {
      SCOPED_TRACE("question " + std::to_string(q));
      const std::string at = "game: quiz question " + std::to_string(q) + " ";
      for (size_t i = 0; i < players.size(); ++i) {
        EXPECT_TRUE(players[i]->WaitForLast(at.substr(0, at.size() - 1), at + "Answering", 40))
            << players[i]->Output();
        players[i]->Send("answer " + answers[i]);
      }
      for (ChildProcess* p : players) {
        EXPECT_TRUE(p->WaitForLast(at.substr(0, at.size() - 1), at + "ResultDisplay", 20))
            << p->Output();
        // The next-question button comes up a moment after the answer: ask until it is there.
        const size_t asked = p->LinesStartingWith("game: next question asked for").size();
        for (int tries = 0; tries < 30; ++tries) {
          const size_t refused = p->LinesStartingWith("game: no next question").size();
          p->Send("next");
          if (WaitForCount(*p, "game: next question asked for", asked + 1, 0.5)) break;
          WaitForCount(*p, "game: no next question", refused + 1, 5);
        }
        EXPECT_EQ(p->LinesStartingWith("game: next question asked for").size(), asked + 1)
            << p->Output();
      }
    }
    std::string end;
    for (ChildProcess* p : players) {
      EXPECT_NE(p->WaitFor("game: quiz LevelEnd", 20), "") << p->Output();
      EXPECT_TRUE(p->WaitForLast("session: phase ", "session: phase End")) << p->Output();
      const std::string line = p->WaitFor("game: end 1st ");
      if (end.empty()) end = line;
      EXPECT_EQ(line, end) << "every process ranks the same records";
    }
    return end;
  }
};

// The scores of an end line "game: end 1st A 6, 2nd B 4, ...".
std::vector<int> Scores(const std::string& end) {
  std::vector<int> out;
  static const std::regex score(R"((\d+)(?:,|$))");
  for (std::sregex_iterator it(end.begin(), end.end(), score), stop; it != stop; ++it)
    out.push_back(std::stoi((*it)[1]));
  return out;
}

TEST_F(QuizEndToEnd, HostAndClientPlayALevelAndTheHostsContinueStartsTheNext) {
  ChildProcess& host = Game("host", {"--host", "--nickname", "Hoster"});
  std::string room = host.WaitFor("session: room ", 40);
  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(room, m, std::regex(R"(session: room ([A-Z1-9]{5}) in \w+ as host)")))
      << host.Output();
  ASSERT_NE(host.WaitFor("session: phase Lobby", 30), "") << host.Output();
  host.Send("game " + std::to_string(kQuizIndex));
  ASSERT_NE(host.WaitFor("game: selected 3 Closest Answer"), "") << host.Output();

  ChildProcess& guest = Game("guest", {"--join", std::string(m[1]), "--nickname", "Guesser"});
  ASSERT_NE(guest.WaitFor("session: phase Lobby", 40), "") << guest.Output();
  // Answers outside the quiz are refused.
  guest.Send("answer 12");
  ASSERT_NE(guest.WaitFor("game: no quiz is running"), "") << guest.Output();
  guest.Send("answer 1,000");
  ASSERT_NE(guest.WaitFor("game: answer needs a number"), "") << guest.Output();
  ASSERT_TRUE(guest.WaitForLast("game: ready ", "game: ready 1 of 2")) << guest.Output();
  guest.Send("ready on");
  StartQuiz(host, 2);
  for (ChildProcess* p : {&host, &guest}) {
    ASSERT_NE(p->WaitFor("game: quiz ready with 2 seats", 40), "") << p->Output();
    ASSERT_TRUE(p->WaitForLast("session: phase ", "session: phase Game", 30)) << p->Output();
  }

  // The host always says 1, the guest a million: one point per question, ten in all.
  const std::string end = PlayLevel({&host, &guest}, {"1", "1000000"});
  ASSERT_TRUE(std::regex_match(end, std::regex(R"(game: end 1st (Hoster|Guesser) \d+, 2nd )"
                                               R"((Hoster|Guesser) \d+)")))
      << end;
  const std::vector<int> scores = Scores(end);
  ASSERT_EQ(scores.size(), 2u) << end;
  EXPECT_EQ(scores[0] + scores[1], kQuestionsPerLevel) << end;
  EXPECT_NE(host.WaitFor("game: quiz level 1 of theme 1 done"), "") << host.Output();

  // The room stays open; only the host goes on, to the next level.
  guest.Send("continue");
  ASSERT_NE(guest.WaitFor("game: waiting for the host to go on"), "") << guest.Output();
  host.Send("continue");
  for (ChildProcess* p : {&host, &guest}) {
    ASSERT_TRUE(p->WaitForLast("session: phase ", "session: phase Game")) << p->Output();
    EXPECT_TRUE(WaitForCount(*p, "game: quiz LevelStart", 2)) << p->Output();
    EXPECT_EQ(p->LinesStartingWith("session: no room").size(), 0u) << p->Output();
  }
  host.Send("lobby");
  for (ChildProcess* p : {&host, &guest})
    ASSERT_TRUE(p->WaitForLast("session: phase ", "session: phase Lobby")) << p->Output();
  for (ChildProcess* p : {&host, &guest}) {
    p->Send("quit");
    EXPECT_TRUE(p->Wait(15)) << p->Output();
    EXPECT_EQ(p->ExitCode(), 0);
  }
}

TEST_F(QuizEndToEnd, AHostAlonePlaysALevelWithThreeBots) {
  ChildProcess& host = Game("solo", {"--host", "--nickname", "Solo"});
  ASSERT_NE(host.WaitFor("session: phase Lobby", 40), "") << host.Output();
  host.Send("game " + std::to_string(kQuizIndex));
  ASSERT_NE(host.WaitFor("game: selected 3 Closest Answer"), "") << host.Output();
  StartQuiz(host, 1);
  ASSERT_NE(host.WaitFor("game: quiz ready with 4 seats", 40), "") << host.Output();
  // Only the human's next is waited for; the bots answer by themselves.
  const std::string end = PlayLevel({&host}, {"0"});
  ASSERT_TRUE(std::regex_match(
      end, std::regex(R"(game: end 1st \S+( \d)? \d+, 2nd \S+( \d)? \d+, 3rd \S+( \d)? \d+)")))
      << end;
  EXPECT_NE(host.WaitFor("game: quiz level 1 of theme 1 done"), "") << host.Output();
  host.Send("continue");
  EXPECT_TRUE(WaitForCount(host, "game: quiz LevelStart", 2)) << host.Output();
  host.Send("quit");
  EXPECT_TRUE(host.Wait(15)) << host.Output();
  EXPECT_EQ(host.ExitCode(), 0);
}

}  // namespace
}  // namespace e2equiz
