/*
 * Turns drawings into the judge's request body and the judge's answer into verdicts. An answer
 * passes through TryParse, which takes the text of the first choice, strips a code fence, cuts out
 * the JSON, matches items to submissions by position, fills the gaps and makes the scores
 * distinct. Any failure on that path leaves a reason, and ParseAIResponse then logs it and returns
 * backup scores instead. The functions keep no state between calls.
 */
#include "games/draw_it/judge_protocol.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/base64.h"
#include "engine/json_util.h"
#include "engine/log.h"
#include "engine/text.h"
#include "games/draw_it/text_limits.h"

namespace game::DrawIt {

namespace {

using engine::text::Format;
using engine::text::IsNullOrWhiteSpace;
using engine::text::Trim;

// A JSON number as an int (fractions cut towards zero, out-of-range values clamped); 0 for
// anything else, as a missing number reads.
int NumberOrZero(const nlohmann::json& j, const char* key) {
  if (!j.is_object()) return 0;
  auto it = j.find(key);
  if (it == j.end()) return 0;
  if (it->is_number_integer()) {
    int64_t v = it->get<int64_t>();
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  }
  if (it->is_number_unsigned()) {
    uint64_t v = it->get<uint64_t>();
    return static_cast<int>(std::min<uint64_t>(v, INT32_MAX));
  }
  if (it->is_number_float()) {
    double d = it->get<double>();
    if (!std::isfinite(d)) return 0;
    // Clamping comes before the cast because converting a double beyond int's range is undefined.
    // A value of -3.9 becomes -3.
    return static_cast<int>(std::clamp(std::trunc(d), double(INT32_MIN), double(INT32_MAX)));
  }
  return 0;
}

// A value of another type, such as a number or null, reads as empty too; for a verdict's comment
// that leads to the no-comment text.
std::string StringOrEmpty(const nlohmann::json& j, const char* key) {
  if (!j.is_object()) return {};
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

// An empty failure marks success, so each early return in TryParse must set a reason first.
struct ParseOutcome {
  std::vector<JudgeVerdict> verdicts;
  std::string failure;
};

ParseOutcome TryParse(std::string_view body, const std::vector<JudgeSubmission>& submissions) {
  ParseOutcome out;
  std::optional<nlohmann::json> root = engine::ParseJson(body);
  // Points into root, as list below points into items, so both documents must outlive their use
  // here.
  const nlohmann::json* message = nullptr;
  if (root && root->is_object()) {
    auto choices = root->find("choices");
    if (choices != root->end() && choices->is_array() && !choices->empty()) {
      const nlohmann::json& first = (*choices)[0];
      if (first.is_object()) {
        auto m = first.find("message");
        if (m != first.end() && m->is_object()) message = &*m;
      }
    }
  }
  if (!root) {
    out.failure = "The answer is not JSON.";
    return out;
  }
  if (!message) {
    out.failure = "choices[0].message is empty or missing.";
    return out;
  }
  std::string content = StringOrEmpty(*message, "content");
  if (IsNullOrWhiteSpace(content)) {
    out.failure = "choices[0].message.content is empty or missing.";
    return out;
  }
  // The content is itself text that should hold JSON, so it is cleaned and parsed a second time.
  std::string cleaned = CleanupContent(content);
  std::string wrapped;
  if (!BuildWrappedJudgeJson(cleaned, wrapped, out.failure)) return out;
  std::optional<nlohmann::json> items = engine::ParseJson(wrapped);
  const nlohmann::json* list = nullptr;
  if (items && items->is_object()) {
    auto it = items->find("items");
    if (it != items->end() && it->is_array() && !it->empty()) list = &*it;
  }
  if (!list) {
    out.failure = "AI result could not be parsed. Wrapped JSON: " + wrapped;
    return out;
  }
  int count = static_cast<int>(submissions.size());
  std::set<int> used;
  for (const nlohmann::json& item : *list) {
    int position = NumberOrZero(item, "index");
    // A position that is out of range or already taken is replaced by the lowest free one. With
    // two submissions and items indexed 5 and 0, the first item gets position 0 and the second,
    // finding 0 taken, gets 1. A missing index reads as 0 and follows the same rule.
    if (position < 0 || position >= count || used.count(position))
      position = FindFirstUnusedSubmissionIndex(used, count);
    // All submissions have a verdict by now, so the surplus item is dropped.
    if (position < 0) continue;
    used.insert(position);
    JudgeVerdict v;
    v.id = submissions[static_cast<size_t>(position)].id;
    v.score = std::clamp(NumberOrZero(item, "score"), 0, 100);
    v.comment = SanitizeComment(StringOrEmpty(item, "comment"));
    out.verdicts.push_back(std::move(v));
  }
  // Must run before the scores are normalized. The added verdicts come after the judged ones, so
  // the list follows the answer's order, not the submissions'; callers match by id.
  AddMissingResults(out.verdicts, submissions, used);
  if (out.verdicts.empty()) {
    out.failure = "Result list is empty after parsing.";
    return out;
  }
  NormalizeScores(out.verdicts);
  return out;
}

}  // namespace

std::string BuildWorkerRequestJson(const std::vector<JudgeSubmission>& submissions,
                                   std::string_view prompt) {
  nlohmann::ordered_json j;
  j["prompt"] = IsNullOrWhiteSpace(prompt) ? std::string(judge_text::kUnknownPrompt) : Trim(prompt);
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (size_t i = 0; i < submissions.size(); ++i) {
    const JudgeSubmission& s = submissions[i];
    nlohmann::ordered_json e;
    // The zero-based position is what TryParse expects back as the item's index. The fallback name
    // counts from one, so position 0 is sent as "Player 1".
    e["index"] = static_cast<int>(i);
    e["nickname"] = IsNullOrWhiteSpace(s.nickname)
                        ? Format(judge_text::kPlayerFallbackName, static_cast<int>(i) + 1)
                        : Trim(s.nickname);
    e["imageBase64"] = s.image.empty() ? std::string() : engine::Base64Encode(s.image);
    list.push_back(std::move(e));
  }
  j["submissions"] = std::move(list);
  return engine::DumpCompact(j);
}

std::string CleanupContent(std::string_view content) {
  std::string text = Trim(content);
  if (text.rfind("```", 0) != 0) return text;
  size_t lf = text.find('\n');
  // The opening line goes whole, including a language word such as json after the fence. If
  // everything is on one line, only the three backticks are removed.
  text = lf == std::string::npos ? text.substr(3) : text.substr(lf + 1);
  size_t close = text.rfind("```");
  if (close != std::string::npos) text = text.substr(0, close);
  return Trim(text);
}

// An array is tried before an object, so a list inside an outer object is cut out alone. Text such
// as `Result: [{"index":0}] done` becomes `{"items":[{"index":0}]}`, while a lone object is put
// into a one-item list. Only the brackets are looked at here; whether the piece is valid JSON
// shows when the caller parses it.
bool BuildWrappedJudgeJson(std::string_view content, std::string& wrapped, std::string& failure) {
  if (IsNullOrWhiteSpace(content)) {
    failure = "AI content is empty.";
    return false;
  }
  std::string text = Trim(content);
  size_t open = text.find('['), close = text.rfind(']');
  if (open != std::string::npos && close != std::string::npos && close > open) {
    wrapped = "{\"items\":" + text.substr(open, close - open + 1) + "}";
    return true;
  }
  open = text.find('{');
  close = text.rfind('}');
  if (open != std::string::npos && close != std::string::npos && close > open) {
    wrapped = "{\"items\":[" + text.substr(open, close - open + 1) + "]}";
    return true;
  }
  failure = "Valid JSON object or JSON array not found. Content: " + text;
  return false;
}

int FindFirstUnusedSubmissionIndex(const std::set<int>& used, int count) {
  for (int i = 0; i < count; ++i)
    if (!used.count(i)) return i;
  return -1;
}

void AddMissingResults(std::vector<JudgeVerdict>& results,
                       const std::vector<JudgeSubmission>& submissions, const std::set<int>& used) {
  for (size_t i = 0; i < submissions.size(); ++i)
    if (!used.count(static_cast<int>(i)))
      results.push_back({submissions[i].id, 0, judge_text::kMissingDrawing});
}

// Earlier entries keep their score and later equal ones give way, so the order of the list
// matters: 80, 80, 80 becomes 80, 79, 78. Scores of 0 or less all become 0 and may repeat.
std::vector<JudgeVerdict>& NormalizeScores(std::vector<JudgeVerdict>& results) {
  if (results.size() < 2) return results;
  std::set<int> taken;
  for (size_t p = 0; p < results.size(); ++p) {
    JudgeVerdict& v = results[p];
    if (v.score <= 0) {
      v.score = 0;
    } else {
      int c = std::min(v.score, 100);
      int n = c;
      while (taken.count(n) && n >= 2) --n;
      // Every score from the wanted one down to 1 is taken, so the search goes up from the wanted
      // score. With 1 and 2 taken, another 2 becomes 3.
      if (taken.count(n)) {
        n = c;
        while (taken.count(n) && n <= 99) ++n;
      }
      // Reached with a taken n only when 1 to 100 are all used; the score then follows the
      // position and can repeat.
      v.score = taken.count(n) ? std::max(100 - static_cast<int>(p), 1) : n;
      taken.insert(v.score);
    }
    v.comment = SanitizeComment(v.comment);
  }
  return results;
}

std::vector<JudgeVerdict> BuildFallbackResults(const std::vector<JudgeSubmission>& submissions,
                                               const std::string& comment) {
  std::vector<JudgeVerdict> out;
  out.reserve(submissions.size());
  for (const JudgeSubmission& s : submissions) out.push_back({s.id, kBackupScore, comment});
  return out;
}

std::string SanitizeComment(std::string_view comment) {
  if (IsNullOrWhiteSpace(comment)) return judge_text::kNoComment;
  // The cut is made after trimming, so leading blanks do not use up the byte limit.
  return CutUtf8(Trim(comment), kMaxCommentBytes);
}

std::string GetFallbackComment(std::string_view errorText, long status, int timeoutSeconds) {
  std::string lower = engine::text::ToLowerInvariant(errorText);
  // The error text is tested before the status, so a timeout that also carries a 5xx status is
  // reported as a timeout. A status below 400 ends as unreachable.
  if (lower.find("timeout") != std::string::npos || lower.find("timed out") != std::string::npos)
    return Format(judge_text::kTookLongerPrefix, timeoutSeconds) + judge_text::kTookLongerSuffix;
  if (status >= 500) return judge_text::kServerProblem;
  if (status >= 400) return judge_text::kRejected;
  return judge_text::kUnreachable;
}

std::vector<JudgeVerdict> ParseAIResponse(std::string_view body,
                                          const std::vector<JudgeSubmission>& submissions) {
  ParseOutcome outcome = TryParse(body, submissions);
  if (outcome.failure.empty()) return std::move(outcome.verdicts);
  engine::LogError(
      "[DrawItAIEvaluator] Parse error: " + CutUtf8(outcome.failure, kMaxLoggedAnswerBytes) +
      "\nRaw response:\n" + CutUtf8(body, kMaxLoggedAnswerBytes));
  return BuildFallbackResults(submissions, judge_text::kNotUnderstood);
}

}  // namespace game::DrawIt
