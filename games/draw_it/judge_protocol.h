#pragma once

// The exchange with the AI judge service, as pure functions: the request body, the reading of
// the chat-completion answer, and the backup scores. Each function works on its arguments only.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace game::DrawIt {

// One drawing to judge: the caller's id for the drawer, the nickname and the PNG bytes.
struct JudgeSubmission {
  int id = 0;
  std::string nickname;
  std::vector<uint8_t> image;
};

// The judge's word on one drawing: the submission's id, 0..100, never an empty comment.
struct JudgeVerdict {
  int id = 0;
  int score = 0;
  std::string comment;
  bool operator==(const JudgeVerdict&) const = default;
};

namespace judge_text {
inline constexpr const char* kUnknownPrompt = "unknown object";
inline constexpr const char* kPlayerFallbackName = "Player {0}";
inline constexpr const char* kUnavailable =
    "The AI judge is unavailable, so backup scores were used.";
inline constexpr const char* kTookLongerPrefix = "The AI judge took longer than {0} seconds, ";
inline constexpr const char* kTookLongerSuffix = "so backup scores were used.";
inline constexpr const char* kServerProblem =
    "The AI judge server had a problem, so backup scores were used.";
inline constexpr const char* kRejected =
    "The AI judge rejected the request, so backup scores were used.";
inline constexpr const char* kUnreachable =
    "The AI judge could not be reached, so backup scores were used.";
inline constexpr const char* kEmptyAnswer =
    "The AI judge returned an empty answer, so backup scores were used.";
inline constexpr const char* kNotUnderstood =
    "The AI response could not be understood, so backup scores were used.";
inline constexpr const char* kMissingDrawing = "This drawing was missing from the AI response.";
inline constexpr const char* kNoComment =
    "The AI stared at this one for a while and still had questions.";
}  // namespace judge_text

inline constexpr int kBackupScore = 50;

// {"prompt": ..., "submissions": [{"index", "nickname", "imageBase64"}, ...]}, compact.
std::string BuildWorkerRequestJson(const std::vector<JudgeSubmission>& submissions,
                                   std::string_view prompt);

// Trims; drops a leading code fence line and the text from the last closing fence on.
std::string CleanupContent(std::string_view content);

// The verdict items wrapped as {"items": [...]}. False with `failure` set when the text holds
// neither a JSON array nor an object.
bool BuildWrappedJudgeJson(std::string_view content, std::string& wrapped, std::string& failure);

// The lowest position below `count` not in `used`, or -1.
int FindFirstUnusedSubmissionIndex(const std::set<int>& used, int count);

// A verdict of 0 with the missing-drawing comment for every position not used, in order.
void AddMissingResults(std::vector<JudgeVerdict>& results,
                       const std::vector<JudgeSubmission>& submissions, const std::set<int>& used);

// Makes the positive scores distinct (later equal scores move down, then up) and sanitises
// every comment.
std::vector<JudgeVerdict>& NormalizeScores(std::vector<JudgeVerdict>& results);

// One verdict per submission, in order: its id, 50 and `comment`.
std::vector<JudgeVerdict> BuildFallbackResults(const std::vector<JudgeSubmission>& submissions,
                                               const std::string& comment);

// The comment trimmed, or the no-comment text when it is blank; at most kMaxCommentBytes.
std::string SanitizeComment(std::string_view comment);

// The comment of a failed request, by its error text and HTTP status.
std::string GetFallbackComment(std::string_view errorText, long status, int timeoutSeconds);

// The answer body read into one verdict per submission. On an unreadable answer, logs the parse
// error (the body cut to 2 KB) and returns the backup scores.
std::vector<JudgeVerdict> ParseAIResponse(std::string_view body,
                                          const std::vector<JudgeSubmission>& submissions);

}  // namespace game::DrawIt
