/*
 * Turns a request body into a JudgeRequest, stopping at the first malformed part with a message
 * that Handle puts in its 400 reply. The result is built in a local and moved to `out` only at the
 * end, so a failed parse leaves `out` as it was.
 */
#include <nlohmann/json.hpp>

#include "engine/base64.h"
#include "engine/json_util.h"
#include "tools/judge_service/judge_service.h"

namespace judgesvc {

bool ParseJudgeRequest(const std::string& body, JudgeRequest& out, std::string& error) {
  std::optional<nlohmann::json> j = engine::ParseJson(body);
  if (!j || !j->is_object()) {
    error = "the body is not a JSON object";
    return false;
  }
  JudgeRequest r;
  if (!engine::ReadString(*j, "prompt", r.prompt)) {
    error = "no \"prompt\" string";
    return false;
  }
  auto it = j->find("submissions");
  if (it == j->end() || !it->is_array()) {
    error = "no \"submissions\" array";
    return false;
  }
  if (it->size() > kMaxDrawings) {
    error = "too many submissions";
    return false;
  }
  for (const auto& s : *it) {
    Drawing d;
    std::string image;
    if (!engine::ReadInt(s, "index", d.index) || !engine::ReadString(s, "imageBase64", image)) {
      error = "a submission needs \"index\" and \"imageBase64\"";
      return false;
    }
    // An empty image string is accepted: `png` stays empty, and the local judge then reports a
    // picture it could not open.
    if (!image.empty()) {
      std::optional<std::vector<uint8_t>> bytes = engine::Base64Decode(image);
      if (!bytes) {
        error = "a submission's image is not Base64";
        return false;
      }
      d.png = std::move(*bytes);
    }
    r.drawings.push_back(std::move(d));
  }
  out = std::move(r);
  return true;
}

}  // namespace judgesvc
