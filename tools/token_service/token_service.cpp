#include "tools/token_service/token_service.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <nlohmann/json.hpp>

#include "relay/auth_token.h"

namespace tokensvc {

namespace {

using Json = nlohmann::ordered_json;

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
  for (char c : s.substr(0, 64))
    if (c >= 0x20 && c < 0x7f) out += c;
  return out;
}

int64_t NowUnix() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool ParseAnswer(const std::string& text, Answer& out) {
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
  auto request = nlohmann::json::parse(body, nullptr, false);
  std::string package, appVersion, platform;
  int64_t versionCode = 0;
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

  if (!o.refuseCode.empty()) return Refusal(o.refuseStatus, o.refuseCode, o.refuseMessage);
  if (!o.package.empty() && package != o.package)
    return Refusal(403, "INVALID_PACKAGE", "This app is not known to the service.");
  if (versionCode < o.minVersionCode)
    return Refusal(403, "CLIENT_VERSION_UNSUPPORTED", "Please update the app.");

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
  if (o.answer == Answer::Huge) j["padding"] = std::string(70 * 1024, 'x');
  return {200, Dump(j)};
}

bool TokenService::Start(const std::string& host, int port) {
  if (server_) {
    error_ = "already started";
    return false;
  }
  if (GetOptions().secret.empty()) {
    error_ = "no secret: a token must be signed with the relay's secret";
    return false;
  }
  server_ = std::make_unique<httplib::Server>();
  server_->set_payload_max_length(16 * 1024);
  server_->Post("/token", [this](const httplib::Request& req, httplib::Response& res) {
    Reply reply = Handle(req.body, NowUnix());
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType);
    std::fprintf(stdout, "[token_service] POST /token -> %d\n", reply.status);
    std::fflush(stdout);
  });
  server_->Post("/control", [this](const httplib::Request& req, httplib::Response& res) {
    if (!control_) {
      res.status = 404;
      return;
    }
    auto j = nlohmann::json::parse(req.body, nullptr, false);
    Options o = GetOptions();
    Answer answer = o.answer;
    if (!j.is_object() ||
        (j.contains("answer") && (!j["answer"].is_string() || !ParseAnswer(j["answer"], answer)))) {
      res.status = 400;
      res.set_content("{\"ok\":false}", "application/json");
      return;
    }
    o.answer = answer;
    o.refuseCode = j.value("refuse", std::string());
    o.refuseStatus = j.value("status", 403);
    o.refuseMessage = j.value("message", std::string());
    SetOptions(o);
    res.set_content("{\"ok\":true}", "application/json");
  });
  host_ = host;
  if (port == 0) {
    port_ = server_->bind_to_any_port(host);
  } else {
    port_ = server_->bind_to_port(host, port) ? port : -1;
  }
  if (port_ <= 0) {
    error_ = "cannot bind " + host + ":" + std::to_string(port);
    server_.reset();
    port_ = 0;
    return false;
  }
  listenEnded_ = false;
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    listenEnded_ = true;
  });
  while (!server_->is_running() && !listenEnded_)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!server_->is_running()) {
    error_ = "the server did not start listening";
    thread_.join();
    server_.reset();
    return false;
  }
  return true;
}

void TokenService::Stop() {
  if (!server_) return;
  server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

}  // namespace tokensvc
