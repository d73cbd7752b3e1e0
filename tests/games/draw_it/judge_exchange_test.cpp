// The judge client's exchange against a scripted judge on 127.0.0.1: each kind of answer ends
// in one verdict per drawing with the comment of its cause, and what reaches the log is capped.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app.h"
#include "engine/base64.h"
#include "engine/scene_object.h"
#include "games/draw_it/draw_it_ai_evaluator.h"

namespace game::DrawIt {
namespace {

namespace jt = judge_text;

// A judge whose answer each test sets: status, body, and an optional stall.
class ScriptedJudge {
 public:
  ScriptedJudge() {
    server_.Post("/judge", [this](const httplib::Request& req, httplib::Response& res) {
      // The answer is copied out under the lock and run after it is released. A stalling answer
      // therefore does not block a test that calls LastBody() or Answer() in the meantime.
      std::function<void(httplib::Response&)> answer;
      {
        std::lock_guard lock(mutex_);
        lastBody_ = req.body;
        lastAuthorization_ = req.get_header_value("Authorization");
        answer = answer_;
      }
      answer(res);
    });
    // The system picks a free port, and it is known before the thread starts, so Url() can be used
    // as soon as the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ScriptedJudge() {
    // The order matters: the thread sits in listen_after_bind() until stop() ends it, so joining
    // first would hang.
    server_.stop();
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/judge"; }
  void Answer(std::function<void(httplib::Response&)> answer) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
  }
  void Answer(int status, std::string body) {
    // Status and body are captured by value, because the lambda runs later on a server thread,
    // after the arguments of this call are gone.
    Answer([status, body](httplib::Response& res) {
      res.status = status;
      res.set_content(body, "application/json");
    });
  }
  std::string LastBody() {
    std::lock_guard lock(mutex_);
    return lastBody_;
  }
  std::string LastAuthorization() {
    std::lock_guard lock(mutex_);
    return lastAuthorization_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  // Empty until Answer() is called. Calling an empty std::function throws, so a test has to set an
  // answer before it lets a request through.
  std::function<void(httplib::Response&)> answer_;
  std::string lastBody_, lastAuthorization_;
};

class JudgeExchange : public ::testing::Test {
 protected:
  // The scope is opened on the App before the body creates the component. Members are destroyed in
  // reverse order, so the scope closes first, then the App goes, and the judge's server outlives
  // both.
  JudgeExchange() : scope_(app_) {
    // The App owns the object and its component; evaluator_ is a plain pointer that is valid only
    // while that object exists.
    evaluator_ = &app_.CreateObject("Judge").AddComponent<DrawItAIEvaluator>();
    evaluator_->workerUrl = judge_.Url();
  }

  // Runs one exchange to its end on the App's frames (real time passes for the server).
  std::optional<std::vector<JudgeVerdict>> Evaluate(std::vector<JudgeSubmission> submissions,
                                                    const std::string& prompt = "cat") {
    // Stays empty until the callback runs, which keeps "no answer came" apart from "an answer with
    // no verdicts".
    std::optional<std::vector<JudgeVerdict>> got;
    int calls = 0;
    evaluator_->EvaluateAll(std::move(submissions), prompt,
                            [&](const std::vector<JudgeVerdict>& v) {
                              got = v;
                              ++calls;
                            });
    // At most 3000 turns, which is 50 seconds of App time and at least 6 seconds of real time. If
    // the callback never comes, the result stays empty and the caller's ASSERT_TRUE reports it.
    for (int i = 0; i < 3000 && !got; ++i) {
      app_.Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One frame more after the answer, so that a second callback has a chance to show up in the
    // count.
    app_.Step(1.0 / 60);
    EXPECT_LE(calls, 1);
    return got;
  }

  // The player numbers 4 and 6 differ from the positions 0 and 1, so mixing up the two in a
  // verdict is noticed.
  static std::vector<JudgeSubmission> Two() { return {{4, "amy", {1, 2, 3}}, {6, "bob", {4, 5}}}; }

  static std::vector<std::string> Comments(const std::vector<JudgeVerdict>& v) {
    std::vector<std::string> out;
    for (auto& x : v) out.push_back(x.comment);
    return out;
  }

  ScriptedJudge judge_;
  engine::App app_;
  engine::App::Scope scope_;
  DrawItAIEvaluator* evaluator_ = nullptr;
};

// The answer names index 1 only, so position 1, player 6, gets the 80. Player 4 was left out and
// follows with 0 points and the comment for a missing drawing.
TEST_F(JudgeExchange, ASuccessfulAnswerIsReadAndTheRequestIsTheGames) {
  judge_.Answer(200, nlohmann::json{{"choices",
                                     {{{"message",
                                        {{"content",
                                          "[{\"index\":1,\"score\":80,"
                                          "\"comment\":\"good\"}]"}}}}}}}
                         .dump());
  auto v = Evaluate(Two(), " dog ");
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (std::vector<JudgeVerdict>{{6, 80, "good"}, {4, 0, jt::kMissingDrawing}}));
  nlohmann::json sent = nlohmann::json::parse(judge_.LastBody());
  // The prompt was passed as " dog " and must be trimmed before it is sent.
  EXPECT_EQ(sent["prompt"], "dog");
  EXPECT_EQ(sent["submissions"][1]["imageBase64"],
            engine::Base64Encode(std::vector<uint8_t>{4, 5}));
  EXPECT_EQ(judge_.LastAuthorization(), "");
}

// Whatever the cause, each drawing gets 50 and only the comment differs. The two equal 50s are
// kept as they are, while equal scores in an answer that could be read are moved apart.
TEST_F(JudgeExchange, FailuresGiveBackupScoresWithTheirCause) {
  struct Case {
    const char* name;
    std::function<void(httplib::Response&)> answer;
    std::string comment;
  };
  // 70 KB is 71,680 bytes, just past the 65,536 of the limit.
  const std::string huge(70 * 1024, 'x');
  const Case cases[] = {
      {"server error",
       [](httplib::Response& r) {
         r.status = 503;
         r.set_content("busy", "text/plain");
       },
       jt::kServerProblem},
      {"refused",
       [](httplib::Response& r) {
         r.status = 404;
         r.set_content("no", "text/plain");
       },
       jt::kRejected},
      {"empty answer", [](httplib::Response& r) { r.status = 200; }, jt::kEmptyAnswer},
      {"unreadable answer",
       [](httplib::Response& r) {
         r.status = 200;
         // The envelope is valid JSON, but the reply text inside it holds none, so the failure
         // comes from reading the reply.
         r.set_content("{\"choices\":[{\"message\":{\"content\":\"so cute\"}}]}",
                       "application/json");
       },
       jt::kNotUnderstood},
      {"an answer over 64 KB",
       [huge](httplib::Response& r) {
         // The status is a success, so size alone causes the failure. The oversized answer counts
         // as a failed transfer and not as one that was read and not understood.
         r.status = 200;
         r.set_content(huge, "application/json");
       },
       jt::kUnreachable},
  };
  for (const Case& c : cases) {
    // One evaluator goes through all the cases, which also shows that a failed exchange leaves it
    // ready for the next.
    judge_.Answer(c.answer);
    auto v = Evaluate(Two());
    ASSERT_TRUE(v) << c.name;
    EXPECT_EQ(*v, (std::vector<JudgeVerdict>{{4, 50, c.comment}, {6, 50, c.comment}})) << c.name;
  }
}

TEST_F(JudgeExchange, ATimeoutQuotesItsSeconds) {
  evaluator_->timeoutSeconds = 1;
  judge_.Answer([](httplib::Response& r) {
    // Half a second longer than the limit set above, so the client gives up before the answer is
    // written.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    r.status = 200;
  });
  auto v = Evaluate(Two());
  ASSERT_TRUE(v);
  EXPECT_EQ(Comments(*v),
            (std::vector<std::string>(
                2, "The AI judge took longer than 1 seconds, so backup scores were used.")));
}

TEST_F(JudgeExchange, NoAddressNoDrawingsAndRefusedAddresses) {
  // With no drawings the callback still comes, with an empty list; a caller waiting for it is not
  // left hanging.
  EXPECT_EQ(Evaluate({}), std::vector<JudgeVerdict>{});
  EXPECT_EQ(judge_.LastBody(), "");  // nothing was sent

  struct Case {
    std::string url;
    const char* log;
  } cases[] = {
      {"  ", "[DrawItAIEvaluator] Worker URL is empty."},
      {"http://judge.example.com/judge", "[DrawItAIEvaluator] Worker URL refused: "},
  };
  for (const Case& c : cases) {
    evaluator_->workerUrl = c.url;
    auto v = Evaluate(Two());
    ASSERT_TRUE(v);
    // Both addresses end in the same comment for the players; only the log line tells a blank
    // address from a refused one.
    EXPECT_EQ(Comments(*v), std::vector<std::string>(2, jt::kUnavailable));
    EXPECT_TRUE(app_.GetLog().Contains(c.log)) << c.url;
  }
  // Nobody listening.
  evaluator_->workerUrl = "http://127.0.0.1:1/judge";
  // This address is allowed, so the request is really tried and fails on the connection. That is
  // why the comment says unreachable and not unavailable.
  auto v = Evaluate(Two());
  ASSERT_TRUE(v);
  EXPECT_EQ(Comments(*v), std::vector<std::string>(2, jt::kUnreachable));
}

TEST_F(JudgeExchange, LoggedAnswersAreCutAndPicturesNeverLogged) {
  // This body and the 9000-character reply below are both longer than the 4296 bytes allowed per
  // line, so either one logged uncut would fail the test.
  std::string body(10000, 'e');
  judge_.Answer(500, body);
  std::vector<JudgeSubmission> s = {{1, "amy", std::vector<uint8_t>(3000, 0xAB)}};
  ASSERT_TRUE(Evaluate(s));
  judge_.Answer(200,
                "{\"choices\":[{\"message\":{\"content\":\"" + std::string(9000, 'n') + "\"}}]}");
  ASSERT_TRUE(Evaluate(s));
  // The first 64 characters are enough to find a picture in the log even if the line had been cut.
  std::string picture = engine::Base64Encode(s[0].image).substr(0, 64);
  size_t failures = 0;
  for (const engine::LogLine& line : app_.GetLog().Lines()) {
    EXPECT_EQ(line.text.find(picture), std::string::npos);
    // The picture is looked for in all log lines, while the length limit applies to the
    // evaluator's own lines.
    if (line.text.find("[DrawItAIEvaluator]") == std::string::npos) continue;
    ++failures;
    EXPECT_LT(line.text.size(), 2 * 2048 + 200) << line.text.substr(0, 80);
  }
  // Two failed exchanges, one line each. The count also keeps the test from passing because
  // nothing was logged.
  EXPECT_EQ(failures, 2u);
}

TEST_F(JudgeExchange, ARemovedEvaluatorNeverCallsBack) {
  judge_.Answer([](httplib::Response& r) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    r.status = 200;
  });
  int calls = 0;
  evaluator_->EvaluateAll(Two(), "cat", [&](const std::vector<JudgeVerdict>&) { ++calls; });
  // The request is still waiting on the server at this point. evaluator_ must not be used after
  // this call.
  app_.Destroy(evaluator_->GetObject());
  // At least 600 ms pass here, twice the server's stall, so the late answer has had time to arrive
  // and be dropped.
  for (int i = 0; i < 60; ++i) {
    app_.Step(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace game::DrawIt
