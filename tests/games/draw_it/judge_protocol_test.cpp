// The judge client's request body and its reading of answers, as a table of cases.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app.h"
#include "engine/text.h"
#include "games/draw_it/judge_protocol.h"
#include "games/draw_it/text_limits.h"

namespace game::DrawIt {
namespace {

namespace jt = judge_text;

// Player numbers start at 10 while positions start at 0, so a verdict that carried the position
// instead of the player would not match.
std::vector<JudgeSubmission> Submissions(int n) {
  std::vector<JudgeSubmission> out;
  for (int i = 0; i < n; ++i) out.push_back({10 + i, 'p' + std::to_string(i), {1, 2, 3}});
  return out;
}

// An answer envelope around a reply text.
std::string Envelope(const std::string& content) {
  nlohmann::json j;
  j["id"] = "x";
  // nlohmann reads a braced list of name and value pairs as an object, so this makes an array with
  // one choice whose text sits at choices[0].message.content.
  j["choices"] = nlohmann::json::array({{{"index", 0}, {"message", {{"content", content}}}}});
  return j.dump();
}

// The expected verdicts are compared as a list, so order counts: answered drawings come first, in
// the order of the answer, and those left out follow.
struct ParseCase {
  const char* name;
  int submissions;
  std::string body;
  std::vector<JudgeVerdict> expected;
};

TEST(JudgeParsing, AnswersBecomeOneVerdictPerDrawing) {
  const std::string fenced =
      "```json\n[{\"index\":0,\"score\":70,\"comment\":\"nice\"},"
      "{\"index\":1,\"score\":40,\"comment\":\" ok \"}]\n```";
  // An item takes the drawing it names if that is free, otherwise the lowest free one. With three
  // drawings and the indexes 7, 0, 2, 1: 7 does not exist and takes drawing 0; 0 is now taken and
  // moves to 1; 2 gets its own; the fourth item finds nothing free and is dropped.
  const ParseCase cases[] = {
      {"fenced array with a language tag", 2, Envelope(fenced), {{10, 70, "nice"}, {11, 40, "ok"}}},
      {"one object for two drawings",
       2,
       Envelope("Here you go: {\"index\":1,\"score\":88,\"comment\":\"wow\"}"),
       {{11, 88, "wow"}, {10, 0, jt::kMissingDrawing}}},
      {"a duplicate index takes the next free drawing",
       2,
       Envelope("[{\"index\":0,\"score\":60,\"comment\":\"a\"},"
                "{\"index\":0,\"score\":30,\"comment\":\"b\"}]"),
       {{10, 60, "a"}, {11, 30, "b"}}},
      {"an index out of range takes the lowest free drawing; extra items are dropped",
       3,
       Envelope(
           "[{\"index\":7,\"score\":20,\"comment\":\"a\"},{\"index\":0,\"score\":21,\"comment\":"
           "\"b\"},{\"index\":2,\"score\":22,\"comment\":\"c\"},{\"index\":1,\"score\":23,"
           "\"comment\":\"d\"}]"),
       {{10, 20, "a"}, {11, 21, "b"}, {12, 22, "c"}}},
      {"scores are clamped, blank comments replaced",
       2,
       Envelope("[{\"index\":0,\"score\":-5,\"comment\":\"\"},{\"index\":1,\"score\":140}]"),
       {{10, 0, jt::kNoComment}, {11, 100, jt::kNoComment}}},
      {"equal scores move down",
       3,
       Envelope("[{\"index\":0,\"score\":90,\"comment\":\"a\"},{\"index\":1,\"score\":90,"
                "\"comment\":\"b\"},{\"index\":2,\"score\":90,\"comment\":\"c\"}]"),
       {{10, 90, "a"}, {11, 89, "b"}, {12, 88, "c"}}},
      {"equal scores of 1 move up; zeros stay",
       4,
       Envelope("[{\"index\":0,\"score\":1,\"comment\":\"a\"},{\"index\":1,\"score\":1,"
                "\"comment\":\"b\"},{\"index\":2,\"score\":0,\"comment\":\"c\"},{\"index\":3,"
                "\"score\":0,\"comment\":\"d\"}]"),
       {{10, 1, "a"}, {11, 2, "b"}, {12, 0, "c"}, {13, 0, "d"}}},
      {"an array inside an object is read through the array",
       1,
       Envelope("{\"results\": [{\"index\":0,\"score\":55,\"comment\":\"fine\"}]}"),
       {{10, 55, "fine"}}},
      {"a body that is not JSON",
       2,
       "<html>oops</html>",
       {{10, 50, jt::kNotUnderstood}, {11, 50, jt::kNotUnderstood}}},
      {"a reply without JSON", 1, Envelope("I love them all!"), {{10, 50, jt::kNotUnderstood}}},
      {"broken JSON in the reply",
       1,
       Envelope("[{\"index\":0,\"score\":"),
       {{10, 50, jt::kNotUnderstood}}},
      {"no choices", 1, "{\"choices\":[]}", {{10, 50, jt::kNotUnderstood}}},
      {"an empty reply text", 1, Envelope("  "), {{10, 50, jt::kNotUnderstood}}},
  };
  for (const ParseCase& c : cases) {
    // A new App for each case gives it an empty log, so a parse error from one case cannot satisfy
    // the check of the next.
    engine::App app;
    engine::App::Scope scope(app);
    EXPECT_EQ(ParseAIResponse(c.body, Submissions(c.submissions)), c.expected) << c.name;
    // A parse error has to be logged exactly when the backup verdicts are used. Odd but readable
    // answers, such as one with a duplicate index, must not log one.
    bool fallback = c.expected.front().comment == jt::kNotUnderstood;
    EXPECT_EQ(app.GetLog().Contains("[DrawItAIEvaluator] Parse error: "), fallback) << c.name;
  }
}

// Scores are clamped first; then the first of several equal scores stays, and a later one moves
// down to a free value, or up if nothing above 0 is free below it. For {2, 1, 2, 1}: 2 and 1 stay,
// the second 2 finds 1 taken and goes up to 3, and the second 1 finds 2 and 3 taken and ends at 4.
// Zeros may repeat.
TEST(JudgeParsing, NormalisationRules) {
  struct Case {
    std::vector<int> in, out;
  } cases[] = {
      {{90, 90, 90}, {90, 89, 88}},
      {{1, 1}, {1, 2}},
      {{0, 0, 50}, {0, 0, 50}},
      {{85}, {85}},
      {{-3, 7}, {0, 7}},
      {{2, 1, 2, 1}, {2, 1, 3, 4}},
  };
  for (const Case& c : cases) {
    std::vector<JudgeVerdict> v;
    // The padded comment is there to show that the same call trims comments as well.
    for (int s : c.in) v.push_back({0, s, " x "});
    // Works in place and keeps the order of the list, so scores can be compared position by
    // position.
    NormalizeScores(v);
    std::vector<int> got;
    for (auto& x : v) got.push_back(x.score);
    EXPECT_EQ(got, c.out);
    if (c.in.size() > 1) {
      EXPECT_EQ(v.front().comment, "x");
    }
  }
}

// A time-out is recognised by the words of the error, in upper or lower case. Otherwise the status
// decides: 503 is a server problem, 404 a refusal, and 0 means that no answer came at all.
TEST(JudgeParsing, FailedRequestsNameTheirCause) {
  struct Case {
    const char* error;
    long status;
    std::string comment;
  } cases[] = {
      {"Operation timed out after 25001 milliseconds", 0,
       "The AI judge took longer than 25 seconds, so backup scores were used."},
      {"Connection TIMEOUT", 0,
       "The AI judge took longer than 25 seconds, so backup scores were used."},
      {"HTTP 503", 503, jt::kServerProblem},
      {"HTTP 404", 404, jt::kRejected},
      {"Couldn't connect to server", 0, jt::kUnreachable},
  };
  // The seconds in the text come from the limit passed here, 25, and not from the 25001
  // milliseconds in the error.
  for (const Case& c : cases) EXPECT_EQ(GetFallbackComment(c.error, c.status, 25), c.comment);
}

TEST(JudgeRequest, BodyCarriesThePromptNamesAndPictures) {
  // The second drawing has a blank name and no picture, to show what stands in for each.
  std::vector<JudgeSubmission> s = {{3, "  Ada ", {0x89, 'P', 'N', 'G'}}, {5, " ", {}}};
  // A prompt of spaces is blank after trimming and is replaced by a fixed phrase, so the judge is
  // never sent a blank word.
  nlohmann::json j = nlohmann::json::parse(BuildWorkerRequestJson(s, "   "));
  EXPECT_EQ(j["prompt"], "unknown object");
  ASSERT_EQ(j["submissions"].size(), 2u);
  // The index is the position in the list and not the player number 3; the judge's answer refers
  // back to drawings by this position.
  EXPECT_EQ(j["submissions"][0]["index"], 0);
  EXPECT_EQ(j["submissions"][0]["nickname"], "Ada");
  // Four bytes make one full group of three and one byte left over, hence eight characters ending
  // in two padding signs.
  EXPECT_EQ(j["submissions"][0]["imageBase64"], "iVBORw==");
  // Named by its place in the list, counted from 1, and not by its player number 5.
  EXPECT_EQ(j["submissions"][1]["nickname"], "Player 2");
  EXPECT_EQ(j["submissions"][1]["imageBase64"], "");
  // Keys in the order the service reads them, and no white space.
  EXPECT_EQ(BuildWorkerRequestJson({}, " cat ").rfind("{\"prompt\":\"cat\",\"submissions\":[]}", 0),
            0u);
}

TEST(JudgeText, LongCommentsAreCutOnACharacterBoundary) {
  // The repeated text has 10 characters but 12 bytes, so the loop stops at 34 repeats and 408
  // bytes, and a limit counted in bytes can fall inside a letter.
  std::string comment;
  while (comment.size() < 400) comment += "çok güzel ";
  std::string cut = SanitizeComment(comment);
  EXPECT_LE(cut.size(), kMaxCommentBytes);
  EXPECT_EQ(cut, CutUtf8(comment, kMaxCommentBytes));
  EXPECT_TRUE(engine::text::IsValidUtf8(cut));
  // The accented letter fills bytes 2 and 3. A limit of 2 would split it, so it is left out whole;
  // a limit of 3 keeps it.
  EXPECT_EQ(CutUtf8("aé", 2), "a");
  EXPECT_EQ(CutUtf8("aé", 3), "aé");
}

}  // namespace
}  // namespace game::DrawIt
