// The game's request as the judge service reads it, and the local judge on what it holds.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base64.h"
#include "fuzz/fuzz_check.h"
#include "tools/judge_service/judge_service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  judgesvc::JudgeRequest request;
  std::string error;
  if (judgesvc::ParseJudgeRequest(text, request, error)) {
    FUZZ_CHECK(request.drawings.size() <= judgesvc::kMaxDrawings);
    for (const auto& d : request.drawings) {
      auto v = judgesvc::ScoreLocally(d, request.prompt);
      FUZZ_CHECK(v.score >= 0 && v.score <= 100);
      FUZZ_CHECK(!v.comment.empty() && v.comment.size() < 200);
    }
  } else {
    FUZZ_CHECK(!error.empty());
  }
  // Text that decodes may spell its last bits more than one way; the bytes must come back whole.
  if (auto bytes = engine::Base64Decode(text)) {
    auto again = engine::Base64Decode(engine::Base64Encode(*bytes));
    FUZZ_CHECK(again && *again == *bytes);
  }
  return 0;
}
