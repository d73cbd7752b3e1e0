// The judge's answer as the host's judge client reads it: always one verdict per drawing, scores
// within 0..100, comments present and capped.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/app.h"
#include "fuzz/fuzz_check.h"
#include "games/draw_it/judge_protocol.h"
#include "games/draw_it/text_limits.h"

// Splits the input into a drawing count and an answer text, parses the answer against that many
// made-up submissions, and checks the verdicts and then the log. The app is kept between inputs,
// so its log is emptied first and the last check sees this run's lines only.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static engine::App app;
  engine::App::Scope scope(app);
  app.GetLog().Clear();
  // The first byte gives 1 to 8 drawings: 10 gives 1 + 10 % 8 = 3, with ids 100 to 102.
  int drawings = 1 + data[0] % 8;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<game::DrawIt::JudgeSubmission> submissions;
  for (int i = 0; i < drawings; ++i) submissions.push_back({100 + i, "p", {1}});
  auto verdicts = game::DrawIt::ParseAIResponse(text, submissions);
  FUZZ_CHECK(verdicts.size() == submissions.size());
  for (const auto& v : verdicts) {
    FUZZ_CHECK(v.score >= 0 && v.score <= 100);
    FUZZ_CHECK(v.id >= 100 && v.id < 100 + drawings);
    FUZZ_CHECK(!v.comment.empty() && v.comment.size() <= game::DrawIt::kMaxCommentBytes);
  }
  for (const auto& line : app.GetLog().Lines()) FUZZ_CHECK(line.text.size() < 3 * 2048 + 256);
  return 0;
}
