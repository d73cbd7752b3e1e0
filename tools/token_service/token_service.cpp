/*
 * Turns token requests into signed JSON answers or refusals and runs the HTTP server that carries
 * them. Each HTTP request enters Route, which passes /token bodies to Handle and lets /control
 * rewrite the shared options. Handle works on a copy taken under mutex_, so a change reaches later
 * requests and never alters one half way. The counters are atomic, and the log limiter has a mutex
 * of its own. Start must succeed before Url gives a usable address.
 */
#include "tools/token_service/token_service.h"

#include <chrono>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "relay/auth_token.h"

namespace tokensvc {

namespace {

using Json = nlohmann::ordered_json;

// The replace handler swaps invalid UTF-8 for a substitute character; the strict default would
// throw, for example on a refusal message with stray bytes.
std::string Dump(const Json& j) {
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TokenService::Reply Refusal(int status, const std::string& code, const std::string& message) {
  Json j;
  j["success"] = false;
  j["errorCode"] = code;
  if (!message.empty()) j["message"] = message;
  return {status, Dump(j)};
}

// Printable ASCII only, capped: request fields go into the service's own log lines.
std::string Printable(const std::string& s) {
  std::string out;
  // The cut comes before the filter, so 64 bytes with 10 control characters give 54. Bytes above
  // ASCII fail one of the two comparisons whether char is signed or not.
  for (char c : s.substr(0, 64))
    if (c >= 0x20 && c < 0x7f) out += c;
  return out;
}

double NowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int64_t NowUnix() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool ParseAnswer(const std::string& text, Answer& out) {
  // Names match exactly, case included, and out keeps its value when none does.
  static const std::pair<const char*, Answer> kNames[] = {
      {"token", Answer::Token},
      {"token-field", Answer::TokenField},
      {"missing-token", Answer::MissingToken},
      {"empty", Answer::Empty},
      {"not-json", Answer::NotJson},
      {"huge", Answer::Huge},
  };
  for (auto& [name, answer] : kNames) {
    if (text == name) {
      out = answer;
      return true;
    }
  }
  return false;
}

TokenService::TokenService(Options options) : options_(std::move(options)) {}

// Stopping comes first because the handler uses this, and the log members, declared after server_,
// would otherwise be destroyed before it.
TokenService::~TokenService() {
  Stop();
}

void TokenService::SetOptions(Options options) {
  std::lock_guard lock(mutex_);
  options_ = std::move(options);
}

Options TokenService::GetOptions() const {
  std::lock_guard lock(mutex_);
  return options_;
}

std::string TokenService::Url() const {
  return "http://" + host_ + ":" + std::to_string(port_) + "/token";
}

TokenService::Reply TokenService::Handle(const std::string& body, int64_t nowUnix) {
  ++requests_;
  Options o = GetOptions();
  // With exceptions off, bad JSON yields a discarded value that is not an object, so it ends in
  // the 400 below.
  auto request = nlohmann::json::parse(body, nullptr, false);
  std::string package, appVersion, platform;
  int64_t versionCode = 0;
  // Each contains() must precede its lookup, since operator[] on a non-const object would insert a
  // missing key.
  bool wellFormed = request.is_object() && request.contains("packageName") &&
                    request["packageName"].is_string() && request.contains("versionCode") &&
                    request["versionCode"].is_number_integer() && request.contains("appVersion") &&
                    request["appVersion"].is_string() && request.contains("platform") &&
                    request["platform"].is_string();
  if (!wellFormed)
    return Refusal(400, "BAD_REQUEST",
                   "The request needs packageName, versionCode, appVersion "
                   "and platform.");
  package = request["packageName"].get<std::string>();
  versionCode = request["versionCode"].get<int64_t>();
  appVersion = request["appVersion"].get<std::string>();

  // A set refusal outranks the package and version checks, but a malformed body has already
  // received its 400.
  if (!o.refuseCode.empty()) return Refusal(o.refuseStatus, o.refuseCode, o.refuseMessage);
  if (!o.package.empty() && package != o.package)
    return Refusal(403, "INVALID_PACKAGE", "This app is not known to the service.");
  // The minimum itself passes: with 12, version 11 is refused and 12 is served.
  if (versionCode < o.minVersionCode)
    return Refusal(403, "CLIENT_VERSION_UNSUPPORTED", "Please update the app.");

  // These three answers return before signing, so they leave issued_ unchanged; the other kinds go
  // on to a real token.
  switch (o.answer) {
    case Answer::Empty:
      return {200, "", "application/json"};
    case Answer::NotJson:
      return {200, "<html>not a token</html>", "text/html"};
    case Answer::MissingToken:
      return {200, Dump(Json{{"success", true}})};
    default:
      break;
  }
  // The token and expiresAt share this value: at 1000 with a lifetime of 600, both get 1600.
  int64_t expiry = nowUnix + o.lifetimeSeconds;
  std::string token = relay::SignToken(
      o.secret,
      Printable(package) + "/" + std::to_string(versionCode) + "/" + Printable(appVersion), expiry);
  ++issued_;
  Json j;
  j["success"] = true;
  j["authToken"] = o.answer == Answer::TokenField ? "" : token;
  if (o.answer == Answer::TokenField) j["token"] = token;
  j["expiresAt"] = expiry;
  // 70 * 1024 is 71680 bytes, which puts the body past 65536 whatever the other fields add.
  if (o.answer == Answer::Huge) j["padding"] = std::string(70 * 1024, 'x');
  return {200, Dump(j)};
}

HttpResponse TokenService::Route(const HttpRequest& req) {
  HttpResponse res;
  // The path is checked before the method, so an unknown path gives 404 for any method and a GET
  // on /token gives 405.
  if (req.target != "/token" && req.target != "/control") {
    res.status = 404;
  } else if (req.method != "POST") {
    res.status = 405;
  } else if (req.target == "/token") {
    Reply reply = Handle(req.body, NowUnix());
    res = {reply.status, reply.body, reply.contentType};
  } else if (!control_) {
    res.status = 404;
  } else {
    auto j = nlohmann::json::parse(req.body, nullptr, false);
    Options o = GetOptions();
    // Starts from the current answer, so a body without "answer" keeps it.
    Answer answer = o.answer;
    bool ok = j.is_object() && (!j.contains("answer") ||
                                (j["answer"].is_string() && ParseAnswer(j["answer"], answer)));
    ok = ok && (!j.contains("refuse") || j["refuse"].is_string()) &&
         (!j.contains("status") || j["status"].is_number_integer()) &&
         (!j.contains("message") || j["message"].is_string());
    if (!ok) {
      res = {400, "{\"ok\":false}", "application/json"};
    } else {
      o.answer = answer;
      // Missing refusal keys fall back to defaults instead of keeping their old values: {} lifts a
      // refusal.
      o.refuseCode = j.value("refuse", std::string());
      o.refuseStatus = j.value("status", 403);
      o.refuseMessage = j.value("message", std::string());
      SetOptions(o);
      res = {200, "{\"ok\":true}", "application/json"};
    }
  }
  LogRequest(req, res.status);
  return res;
}

void TokenService::LogRequest(const HttpRequest& req, int status) {
  // Requests may be logged from several server threads, and the limiter is shared between them.
  std::lock_guard lock(logMutex_);
  double now = NowSeconds();
  auto write = [](const std::string& line) {
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
  };
  requestLines_.Flush(now, "[token_service] ", write);
  if (requestLines_.Allow(req.remoteAddress, now))
    write("[token_service] " + Printable(req.method) + " " + Printable(req.target) + " from " +
          req.remoteAddress + " -> " + std::to_string(status));
}

bool TokenService::Start(const std::string& host, int port, HttpServerOptions http) {
  if (server_) {
    error_ = "already started";
    return false;
  }
  if (GetOptions().secret.empty()) {
    error_ = "no secret: a token must be signed with the relay's secret";
    return false;
  }
  if (!http.log)
    http.log = [](const std::string& line) {
      std::fprintf(stdout, "[token_service] %s\n", line.c_str());
      std::fflush(stdout);
    };
  server_ =
      std::make_unique<HttpServer>(http, [this](const HttpRequest& req) { return Route(req); });
  std::string error;
  if (!server_->Start(host, port, error)) {
    error_ = error;
    // Dropping the failed server lets Start be tried again and keeps ServerStats null.
    server_.reset();
    return false;
  }
  host_ = host;
  // Asks the server for the port, because a requested 0 is replaced by a free one.
  port_ = server_->Port();
  return true;
}

void TokenService::Stop() {
  // Makes a second call harmless, such as the destructor's after an explicit Stop.
  if (!server_) return;
  server_->Stop();
  server_.reset();
}

}  // namespace tokensvc
