#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

enum class HttpResult { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

// Name of a result kind ("Success", "ConnectionError", ...).
const char* HttpResultName(HttpResult result);

struct HttpRequestOptions {
  std::string method = "POST";
  std::string url;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  int timeoutSeconds = 0;  // 0 = none
  size_t maxResponseBytes = 1 << 20;
};

class HttpClient;

// One transfer. The caller owns it; dropping the last handle ends the
// transfer at once. Fields change only inside HttpClient::Poll().
class HttpRequest {
 public:
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;
  ~HttpRequest();

  bool IsDone() const { return result_ != HttpResult::InProgress; }
  HttpResult Result() const { return result_; }
  // HTTP status of the answer, 0 when none arrived.
  long Status() const { return status_; }
  // Empty on success; curl's text, the status line or the refusal reason otherwise.
  const std::string& Error() const { return error_; }
  const std::string& Body() const { return body_; }
  // Stops a running transfer; it ends as a connection error.
  void Cancel();

 private:
  friend class HttpClient;
  struct Transfer;

  explicit HttpRequest(HttpRequestOptions options);
  void Finish(HttpResult result, std::string error);

  HttpRequestOptions options_;
  HttpClient* client_ = nullptr;  // set while the transfer is in the client's multi handle
  std::unique_ptr<Transfer> transfer_;
  HttpResult result_ = HttpResult::InProgress;
  long status_ = 0;
  std::string error_;
  std::string body_;
};

// HTTP client on libcurl's multi interface, polled once per frame.
class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Drives transfers; the App calls it once per frame.
  void Poll();

  // Starts a transfer; it makes progress only in Poll(). Bad options give a
  // request that is already done with an error.
  std::shared_ptr<HttpRequest> Send(HttpRequestOptions options);
  std::shared_ptr<HttpRequest> Post(std::string url, std::string body,
                                    std::vector<std::pair<std::string, std::string>> headers = {},
                                    int timeoutSeconds = 0);

  // Transfers still running.
  size_t ActiveCount() const;

 private:
  friend class HttpRequest;
  struct Impl;

  void Detach(HttpRequest& request);

  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
