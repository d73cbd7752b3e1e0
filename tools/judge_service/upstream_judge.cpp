// The upstream judge: the chat-completion request with the drawings as image parts.

#include <nlohmann/json.hpp>

#include "engine/base64.h"
#include "engine/json_util.h"
#include "tools/judge_service/judge_service.h"

namespace judgesvc {

namespace {

// The reply shape is set here in words alone. The "index" it asks for is the number that
// BuildUpstreamRequest writes just before the matching drawing, so the two wordings must stay in
// step.
constexpr const char* kInstruction =
    "You judge a party drawing game. Each player had 45 seconds to draw the same prompt on a "
    "small white board, with a finger. Score every drawing from 0 to 100 for how well and how "
    "charmingly it shows the prompt, and give each a short, friendly comment of one sentence "
    "(at most 20 words). Answer with only a JSON array of objects {\"index\": number, "
    "\"score\": number, \"comment\": string}, one per drawing.";

}  // namespace

// Packs the round into one user message whose content is a flat list of parts: the intro, then a
// label and an image per drawing. Two drawn boards give 1 + 2 * 2 = 5 parts. The ordered JSON type
// keeps keys in the order they are added.
std::string BuildUpstreamRequest(const JudgeRequest& request, const std::string& model) {
  nlohmann::ordered_json parts = nlohmann::ordered_json::array();
  std::string intro = "The prompt was: \"" + request.prompt + "\". There are " +
                      std::to_string(request.drawings.size()) +
                      " drawings; each image below is preceded by its index.";
  parts.push_back({{"type", "text"}, {"text", intro}});
  for (const Drawing& d : request.drawings) {
    parts.push_back({{"type", "text"}, {"text", "Drawing index " + std::to_string(d.index) + ":"}});
    // An empty board still gets its label and a text part in place of the image, so the count in
    // the intro matches the indexes that follow.
    if (d.png.empty()) {
      parts.push_back({{"type", "text"}, {"text", "(an empty board)"}});
      continue;
    }
    nlohmann::ordered_json image;
    image["url"] = "data:image/png;base64," + engine::Base64Encode(d.png);
    image["detail"] = "low";
    parts.push_back({{"type", "image_url"}, {"image_url", std::move(image)}});
  }
  nlohmann::ordered_json j;
  j["model"] = model;
  j["temperature"] = 0.7;
  j["messages"] = nlohmann::ordered_json::array(
      {{{"role", "system"}, {"content", kInstruction}}, {{"role", "user"}, {"content", parts}}});
  return engine::DumpCompact(j);
}

std::optional<Endpoint> ParseEndpoint(const std::string& url) {
  Endpoint e;
  size_t scheme = url.find("://");
  if (scheme == std::string::npos) return std::nullopt;
  std::string s = url.substr(0, scheme);
  if (s != "http" && s != "https") return std::nullopt;
  e.https = s == "https";
  size_t hostStart = scheme + 3;
  size_t pathStart = url.find('/', hostStart);
  std::string authority = url.substr(
      hostStart, pathStart == std::string::npos ? std::string::npos : pathStart - hostStart);
  if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
  e.origin = s + "://" + authority;
  e.path = pathStart == std::string::npos ? "/" : url.substr(pathStart);
  std::string host = authority;
  // An IPv6 host has colons of its own, so the brackets mark its end: "[::1]:8080" becomes "::1".
  // Otherwise the last colon starts the port.
  if (host.front() == '[') {
    host = host.substr(1, host.find(']') - 1);
  } else if (size_t colon = host.rfind(':'); colon != std::string::npos) {
    host = host.substr(0, colon);
  }
  e.loopback = host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
  return e;
}

}  // namespace judgesvc
