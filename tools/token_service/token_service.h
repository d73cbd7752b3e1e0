#pragma once

// A reference token service for tests and local play: answers the app's token request (JSON
// POST with packageName, versionCode, appVersion, platform) with a token signed with the
// relay's secret, or refuses it with an error code. It is a stand-in for the outside service,
// not part of the app. The server runs on threads of its own (HttpServer: time-outs, a cap per
// address, a pool one client cannot fill); Options can be changed while it runs.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "net/warning_limiter.h"
#include "tools/token_service/http_server.h"

namespace tokensvc {

// What a token request gets while no refusal is set.
enum class Answer {
  Token,         // {"success": true, "authToken": ...}
  TokenField,    // the token under "token", "authToken" empty
  MissingToken,  // {"success": true} with no token
  Empty,         // status 200, no body
  NotJson,       // status 200, a body that is not JSON
  Huge,          // status 200, a valid answer padded beyond 64 KiB
};
bool ParseAnswer(const std::string& text, Answer& out);

struct Options {
  std::string secret;  // the relay's secret; required
  int64_t lifetimeSeconds = 600;
  // When set, other package names are refused with INVALID_PACKAGE.
  std::string package;
  // Version codes below this are refused with CLIENT_VERSION_UNSUPPORTED.
  int64_t minVersionCode = 0;
  // When set, every request is refused with this error code, status and message.
  std::string refuseCode;
  int refuseStatus = 403;
  std::string refuseMessage;
  Answer answer = Answer::Token;
};

class TokenService {
 public:
  explicit TokenService(Options options);
  ~TokenService();
  TokenService(const TokenService&) = delete;
  TokenService& operator=(const TokenService&) = delete;

  // Binds host:port (0 picks a free port) and serves. False with Error() on failure.
  bool Start(const std::string& host = "127.0.0.1", int port = 0, HttpServerOptions http = {});
  void Stop();
  int Port() const { return port_; }
  // "http://127.0.0.1:PORT/token".
  std::string Url() const;
  const std::string& Error() const { return error_; }

  void SetOptions(Options options);
  Options GetOptions() const;
  // Lets POST /control change the refusal and answer at run time (JSON with the keys
  // "refuse", "status", "message", "answer").
  void EnableControl(bool enable) { control_ = enable; }

  int Requests() const { return requests_; }
  int TokensIssued() const { return issued_; }
  // The server's own counters (refusals, time-outs); null while stopped.
  const HttpServerStats* ServerStats() const { return server_ ? &server_->Stats() : nullptr; }

  // The answer to one request body: status and JSON text. Used by the server and by tests.
  struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
  };
  Reply Handle(const std::string& body, int64_t nowUnix);
  // The answer to one HTTP request (routes /token and /control).
  HttpResponse Route(const HttpRequest& request);

 private:
  void LogRequest(const HttpRequest& request, int status);

  mutable std::mutex mutex_;
  Options options_;
  std::unique_ptr<HttpServer> server_;
  std::string host_;
  int port_ = 0;
  std::string error_;
  std::atomic<bool> control_{false};
  std::atomic<int> requests_{0};
  std::atomic<int> issued_{0};
  // One line per request, a few per address and window, then a summary.
  std::mutex logMutex_;
  net::WarningLimiter requestLines_;
};

}  // namespace tokensvc
