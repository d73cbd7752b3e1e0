/*
 * Answers judging requests over HTTP, from the local scorer or by passing on an upstream
 * endpoint's answer. A POST to /judge goes through Handle, which charges the address's rate
 * bucket, checks the token and the size, parses the body and only then scores; a refusal at one
 * step skips the rest. The server's callbacks share the buckets and the log under one mutex, and
 * the counters are atomic. Url and Port are useful only after Start has succeeded.
 */
#include "tools/judge_service/judge_service.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/http_client.h"
#include "engine/json_util.h"
#include "relay/auth_token.h"
#include "tools/token_service/http_server.h"

namespace judgesvc {

namespace {

constexpr size_t kMaxTrackedAddresses = 4096;
constexpr size_t kMaxKeptLogLines = 1000;

JudgeService::Reply Refusal(int status, const std::string& message) {
  nlohmann::ordered_json j;
  j["error"] = message;
  return {status, engine::DumpCompact(j)};
}

int64_t NowUnix() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Printable ASCII only, capped: outside values that reach a log line.
std::string Printable(const std::string& s, size_t max = 64) {
  // The cut comes before the filter, so dropped characters count towards `max` too.
  std::string out;
  for (char c : s.substr(0, max))
    if (c >= 0x20 && c < 0x7f) out += c;
  return out;
}

}  // namespace

// A URL that cannot be parsed leaves `upstream_` empty; the constructor reports nothing, and Start
// turns that state into an error.
JudgeService::JudgeService(Options options) : options_(std::move(options)) {
  if (!options_.upstreamUrl.empty()) upstream_ = ParseEndpoint(options_.upstreamUrl);
}

// The server's callbacks use the mutex and the log, which are declared after `server_` and so
// destroyed before it. Stopping here ends the server while they still exist.
JudgeService::~JudgeService() {
  Stop();
}

std::string JudgeService::Url() const {
  return "http://" + host_ + ":" + std::to_string(port_) + "/judge";
}

void JudgeService::Note(const std::string& line) {
  std::lock_guard lock(mutex_);
  // The oldest line goes first. Printing happens under the same lock, so the output has the same
  // order as `log_`.
  if (log_.size() >= kMaxKeptLogLines) log_.erase(log_.begin());
  log_.push_back(line);
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
}

std::vector<std::string> JudgeService::LogLines() const {
  std::lock_guard lock(mutex_);
  return log_;
}

// A token bucket per address, refilled by elapsed time when it is next used. With the defaults
// (burst 12, 30 a minute) a token returns every 2000 ms: twelve requests in one second pass, the
// thirteenth is refused, and two seconds later one more passes.
bool JudgeService::TakeRateToken(const std::string& address, int64_t nowMillis) {
  std::lock_guard lock(mutex_);
  auto it = buckets_.find(address);
  if (it == buckets_.end()) {
    if (buckets_.size() >= kMaxTrackedAddresses) {
      // Forget the addresses that have been quiet long enough to be full again.
      double refill = options_.ratePerMinute / 60000.0;
      // Forgetting a full bucket loses nothing, since a returning address starts full anyway. If
      // none can go, the new address is refused while the tracked ones are still served.
      for (auto b = buckets_.begin(); b != buckets_.end();)
        b = b->second.tokens + (nowMillis - b->second.lastMillis) * refill >= options_.rateBurst
                ? buckets_.erase(b)
                : std::next(b);
      if (buckets_.size() >= kMaxTrackedAddresses) return false;
    }
    it =
        buckets_.emplace(address, Bucket{static_cast<double>(options_.rateBurst), nowMillis}).first;
  }
  Bucket& b = it->second;
  // A clock that stands still or steps back adds nothing and leaves `lastMillis` alone, so no
  // stretch of time is credited twice.
  if (nowMillis > b.lastMillis) {
    b.tokens =
        std::min<double>(options_.rateBurst,
                         b.tokens + (nowMillis - b.lastMillis) * options_.ratePerMinute / 60000.0);
    b.lastMillis = nowMillis;
  }
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

JudgeService::Reply JudgeService::Handle(const std::string& body, const std::string& remoteAddress,
                                         const std::string& authorization, int64_t nowUnix) {
  ++requests_;
  // Charged before the other checks, so requests with a bad token or body use up the allowance
  // too.
  if (!TakeRateToken(remoteAddress, nowUnix * 1000)) return Refusal(429, "too many requests");
  if (options_.secret) {
    const std::string prefix = "Bearer ";
    if (authorization.rfind(prefix, 0) != 0) return Refusal(401, "a login token is required");
    relay::TokenCheck check =
        relay::VerifyToken(*options_.secret, authorization.substr(prefix.size()), nowUnix);
    if (!check.Ok())
      return Refusal(401,
                     std::string("the login token is ") + relay::TokenStatusName(check.status));
  }
  if (body.size() > options_.maxRequestBytes) return Refusal(413, "the request is too large");
  JudgeRequest request;
  std::string error;
  if (!ParseJudgeRequest(body, request, error)) return Refusal(400, error);
  if (upstream_) return AskUpstream(request);
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const Drawing& d : request.drawings) {
    LocalVerdict v = ScoreLocally(d, request.prompt);
    items.push_back({{"index", v.index}, {"score", v.score}, {"comment", v.comment}});
  }
  return {200, WrapAsChatCompletion(engine::DumpCompact(items))};
}

// Blocks the calling thread until the upstream call is done. Both kinds of failure become a 502
// with a general message; the detail goes only to the log.
JudgeService::Reply JudgeService::AskUpstream(const JudgeRequest& request) {
  ++upstreamCalls_;
  // The engine's client checks certificates and stops reading past the answer cap.
  engine::HttpClient client;
  engine::HttpRequestOptions o;
  o.url = upstream_->origin + upstream_->path;
  o.body = BuildUpstreamRequest(request, options_.upstreamModel);
  o.headers = {{"Content-Type", "application/json"},
               {"Authorization", "Bearer " + options_.upstreamKey}};
  o.timeoutSeconds = options_.upstreamTimeoutSeconds;
  o.maxResponseBytes = options_.maxUpstreamAnswerBytes;
  std::shared_ptr<engine::HttpRequest> call = client.Send(std::move(o));
  // Poll is called until the request is done. The second IsDone check skips the sleep once it has
  // finished.
  while (!call->IsDone()) {
    client.Poll();
    if (!call->IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (call->Result() == engine::HttpResult::ConnectionError) {
    Note("[judge_service] upstream unreachable: " + Printable(call->Error(), 200));
    return Refusal(502, "the upstream judge could not be reached");
  }
  if (call->Result() != engine::HttpResult::Success || call->Status() != 200) {
    Note("[judge_service] upstream answered " + std::to_string(call->Status()) +
         (call->Result() == engine::HttpResult::DataProcessingError
              ? " with an answer over the size limit"
              : ""));
    return Refusal(502, "the upstream judge failed");
  }
  return {200, call->Body()};
}

bool JudgeService::Start(const std::string& host, int port) {
  if (server_) {
    error_ = "already started";
    return false;
  }
  // The upstream settings are checked before the server exists, so a bad set-up never opens the
  // port.
  if (!options_.upstreamUrl.empty()) {
    if (!upstream_) {
      error_ = "the upstream address is not an http(s) URL";
      return false;
    }
    if (!upstream_->https && !upstream_->loopback) {
      error_ = "the upstream address must use https (the key would travel in the clear)";
      return false;
    }
    if (options_.upstreamKey.empty()) {
      error_ = "an upstream judge needs a key";
      return false;
    }
  }
  tokensvc::HttpServerOptions http;
  http.workers = 6;
  http.maxConnectionsPerAddress = 4;
  http.maxBodyBytes = options_.maxRequestBytes;
  http.readTimeoutSeconds = 20;
  // Both callbacks hold `this`, so the service must outlive the running server.
  http.log = [this](const std::string& line) { Note("[judge_service] " + line); };
  server_ = std::make_unique<tokensvc::HttpServer>(
      http, [this](const tokensvc::HttpRequest& req) -> tokensvc::HttpResponse {
        if (req.method != "POST" || req.target != "/judge")
          return {404, engine::DumpCompact(nlohmann::ordered_json{{"error", "not found"}})};
        Reply reply = Handle(req.body, req.remoteAddress, req.authorization, NowUnix());
        Note("[judge_service] POST /judge from " + Printable(req.remoteAddress) + " -> " +
             std::to_string(reply.status) + (upstream_ ? " (upstream)" : " (local)"));
        return {reply.status, std::move(reply.body)};
      });
  host_ = host;
  if (!server_->Start(host, port, error_)) {
    // Dropping the server lets Start be called again after a failure, for instance with another
    // port.
    server_.reset();
    return false;
  }
  // Read back from the server because a requested port of 0 is replaced by the one it was given.
  port_ = server_->Port();
  return true;
}

void JudgeService::Stop() {
  // Makes a second call harmless, such as the destructor's after an explicit Stop.
  if (!server_) return;
  server_->Stop();
  server_.reset();
}

}  // namespace judgesvc
