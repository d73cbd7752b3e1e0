/*
 * Runs HTTP requests without blocking on one curl multi handle. Send checks the options, sets up a
 * Transfer and adds it to the handle; Poll then moves the transfers on and writes the outcome into
 * each finished request, so it has to be called regularly. Callers own the requests and the client
 * keeps weak references. Detach is the one way out of a running transfer, used on completion,
 * cancelling and destruction of either side, so curl keeps no pointer to a request that is gone.
 */
#include "engine/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "engine/log.h"

namespace engine {

namespace {

// Once per process; later calls return the first result.
bool EnsureCurlGlobalInit() {
  // A function-local static is initialised once, even when several threads arrive together.
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  return code == CURLE_OK;
}

bool IsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminating null, so '\0' has to be ruled out first.
  return c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool IsToken(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), IsTokenChar);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // Folds ASCII letters only and does not depend on the locale.
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// Why the options cannot be sent; empty when they can. Never quotes header values.
std::string Refusal(const HttpRequestOptions& o) {
  if (o.url.empty()) return "empty URL";
  if (!IsToken(o.method)) return "invalid HTTP method";
  if (o.timeoutSeconds < 0) return "negative timeout";
  for (auto& [name, value] : o.headers) {
    if (!IsToken(name)) return "invalid header name";
    // A line break would let a value end its header and begin another, and a null would cut it
    // short in c_str(). The explicit length 3 makes the null part of the set.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      return "control character in the value of header " + name;
  }
  return {};
}

const char* ReasonPhrase(long status) {
  static constexpr std::pair<long, const char*> kPhrases[] = {
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {204, "No Content"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {413, "Payload Too Large"},
      {415, "Unsupported Media Type"},
      {422, "Unprocessable Entity"},
      {429, "Too Many Requests"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
  };
  for (auto& [code, text] : kPhrases)
    if (code == status) return text;
  return "";
}

// "HTTP/1.1 404 Not Found": the server's status line, completed with the
// usual phrase when it has none (HTTP/2 sends no phrase).
std::string StatusText(const std::string& statusLine, long status) {
  // "HTTP/2 404" has no second space, so the phrase comes from the table: "HTTP/2 404 Not Found".
  // With no status line at all the result is "HTTP 404 Not Found". The number comes from status,
  // not from the line.
  std::string version = "HTTP";
  std::string reason;
  size_t sp1 = statusLine.find(' ');
  if (sp1 != std::string::npos) {
    version = statusLine.substr(0, sp1);
    size_t sp2 = statusLine.find(' ', sp1 + 1);
    if (sp2 != std::string::npos) reason = statusLine.substr(sp2 + 1);
  } else if (!statusLine.empty()) {
    version = statusLine;
  }
  while (!reason.empty() && reason.back() == ' ') reason.pop_back();
  if (reason.empty()) reason = ReasonPhrase(status);
  std::string text = version + " " + std::to_string(status);
  if (!reason.empty()) text += " " + reason;
  return text;
}

std::string TrimmedCopy(const char* text) {
  std::string s(text);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

const char* HttpResultName(HttpResult result) {
  switch (result) {
    case HttpResult::InProgress:
      return "InProgress";
    case HttpResult::Success:
      return "Success";
    case HttpResult::ConnectionError:
      return "ConnectionError";
    case HttpResult::ProtocolError:
      return "ProtocolError";
    case HttpResult::DataProcessingError:
      return "DataProcessingError";
  }
  return "Unknown";
}

// curl state of a running transfer; gone once the transfer ends.
struct HttpRequest::Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  // curl writes here through a stored address, and the callbacks get the Transfer's own address,
  // so it must not move while the transfer runs. Hence no copying, and a unique_ptr to hold it.
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::string body;
  size_t maxBytes = 0;
  // Tells a body over the cap from other write errors, as curl reports both with the same code.
  bool overflow = false;
  std::string statusLine;

  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() {
    // The easy handle goes first: curl does not copy the header list, so the list has to outlive
    // the handle.
    if (easy) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }

  static size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // The body never exceeds maxBytes, so the subtraction cannot wrap, while adding n to the size
    // could. With a cap of 100 and 90 bytes stored, 11 more are refused. A cap of 0 accepts only
    // an empty body.
    if (n > t->maxBytes - t->body.size()) {
      t->overflow = true;
      return 0;  // aborts the transfer
    }
    t->body.append(data, n);
    return n;
  }

  // curl calls this with one complete header line at a time. Returning anything but n would abort
  // the transfer.
  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
      // Keep the last status line (after 100 Continue and the like), printable only.
      t->statusLine.clear();
      for (char c : line.substr(0, 200))
        if (c >= 0x20 && c < 0x7f) t->statusLine += c;
    }
    return n;
  }
};

HttpRequest::HttpRequest(HttpRequestOptions options) : options_(std::move(options)) {}

HttpRequest::~HttpRequest() {
  // Dropping the last reference aborts a running transfer. Without this curl would go on with a
  // pointer to a dead request.
  if (client_) client_->Detach(*this);
}

void HttpRequest::Cancel() {
  // A request that has finished or was refused has no client, so its result is not overwritten.
  if (!client_) return;
  client_->Detach(*this);
  Finish(HttpResult::ConnectionError, "Request cancelled");
}

void HttpRequest::Finish(HttpResult result, std::string error) {
  result_ = result;
  error_ = std::move(error);
}

struct HttpClient::Impl {
  CURLM* multi = nullptr;
  std::vector<std::weak_ptr<HttpRequest>> requests;  // the callers own them
  // Transfers now attached to multi. It can differ from requests.size(), since finished and
  // expired entries stay there until Prune.
  size_t active = 0;

  void Prune() {
    std::erase_if(requests, [](const std::weak_ptr<HttpRequest>& w) {
      auto r = w.lock();
      return !r || !r->client_;
    });
  }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
  // On failure multi stays null; Send then refuses requests and Poll returns at once.
  if (!EnsureCurlGlobalInit()) {
    LogError("[Http] curl_global_init failed; HTTP requests will fail.");
    return;
  }
  impl_->multi = curl_multi_init();
  if (!impl_->multi) LogError("[Http] curl_multi_init failed; HTTP requests will fail.");
}

HttpClient::~HttpClient() {
  // Callers may keep requests longer than the client. Detaching clears their client_, so their
  // destructors do not reach back here, and it empties the multi handle before its cleanup.
  for (auto& w : impl_->requests) {
    if (auto r = w.lock(); r && r->client_) {
      Detach(*r);
      r->Finish(HttpResult::ConnectionError, "HTTP client shut down");
    }
  }
  impl_->requests.clear();
  if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

size_t HttpClient::ActiveCount() const {
  return impl_->active;
}

std::shared_ptr<HttpRequest> HttpClient::Post(
    std::string url, std::string body, std::vector<std::pair<std::string, std::string>> headers,
    int timeoutSeconds) {
  HttpRequestOptions o;
  o.url = std::move(url);
  o.body = std::move(body);
  o.headers = std::move(headers);
  o.timeoutSeconds = timeoutSeconds;
  return Send(std::move(o));
}

std::shared_ptr<HttpRequest> HttpClient::Send(HttpRequestOptions options) {
  std::shared_ptr<HttpRequest> request(new HttpRequest(std::move(options)));
  // Read the options from the request from here on: the parameter has been moved from, and the
  // request's copy lasts as long as the transfer.
  const HttpRequestOptions& o = request->options_;

  // A refusal returns a finished request and not null, so callers handle it like any other
  // failure. A Transfer built so far is freed by its unique_ptr.
  auto refuse = [&](const std::string& why) {
    LogWarning("[Http] Request refused: " + why);
    request->Finish(HttpResult::ConnectionError, "Request refused: " + why);
    return request;
  };
  if (std::string why = Refusal(o); !why.empty()) return refuse(why);
  if (!impl_->multi) return refuse("HTTP client unavailable");

  auto t = std::make_unique<HttpRequest::Transfer>();
  t->easy = curl_easy_init();
  if (!t->easy) return refuse("curl_easy_init failed");
  t->maxBytes = o.maxResponseBytes;

  bool hasExpect = false;
  for (auto& [name, value] : o.headers) {
    hasExpect = hasExpect || EqualsIgnoreCase(name, "Expect");
    // "Name;" is curl's way to send a header with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    // On failure curl returns null and leaves the old list as it was. Keeping the result in next
    // means that list is still owned and freed by the Transfer.
    curl_slist* next = curl_slist_append(t->headers, line.c_str());
    if (!next) return refuse("out of memory");
    t->headers = next;
  }
  if (!hasExpect) {
    // No "Expect: 100-continue" round trip for larger bodies.
    curl_slist* next = curl_slist_append(t->headers, "Expect:");
    if (!next) return refuse("out of memory");
    t->headers = next;
  }

  CURL* e = t->easy;
  CURLcode rc = CURLE_OK;
  // Keeps the first error, so the options can be set in a row and tested once at the end.
  auto check = [&rc](CURLcode c) {
    if (rc == CURLE_OK) rc = c;
  };
  check(curl_easy_setopt(e, CURLOPT_URL, o.url.c_str()));
  check(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"));
  // Keeps curl from using signals for its timeouts, which would affect the whole process.
  check(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
  check(curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
  check(curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
  // Redirects are not followed: a 302 reaches the caller as a ProtocolError with that status.
  check(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L));
  // The way back from curl's handle to the request, read in Poll. The raw pointer holds because
  // the request detaches itself before it dies.
  check(curl_easy_setopt(e, CURLOPT_PRIVATE, request.get()));
  check(curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer));
  check(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpRequest::Transfer::OnData));
  check(curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get()));
  check(curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpRequest::Transfer::OnHeader));
  check(curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get()));
  check(curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers));
  // With 0 the option is left alone, and curl sets no limit on the total time.
  if (o.timeoutSeconds > 0)
    check(curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(o.timeoutSeconds)));
  // Refuses early when the announced length is over the cap; OnData checks the rest.
  if (o.maxResponseBytes > 0 &&
      o.maxResponseBytes < static_cast<size_t>(std::numeric_limits<curl_off_t>::max()))
    check(curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE,
                           static_cast<curl_off_t>(o.maxResponseBytes)));
  // A body given with HEAD is not sent. GET with a body takes the last branch, where the custom
  // method replaces the POST that the body fields imply.
  if (o.method == "HEAD") {
    check(curl_easy_setopt(e, CURLOPT_NOBODY, 1L));
  } else if (o.method == "GET" && o.body.empty()) {
    check(curl_easy_setopt(e, CURLOPT_HTTPGET, 1L));
  } else {
    // The body lives in the request's options for the whole transfer.
    check(curl_easy_setopt(e, CURLOPT_POSTFIELDS, o.body.data()));
    // The explicit size lets the body contain null bytes, and makes an empty POST send zero bytes.
    check(curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(o.body.size())));
    if (o.method != "POST") check(curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, o.method.c_str()));
  }
  if (rc != CURLE_OK) return refuse(std::string("curl option failed: ") + curl_easy_strerror(rc));

  // This only queues the transfer; its work is done in Poll.
  if (CURLMcode mc = curl_multi_add_handle(impl_->multi, e); mc != CURLM_OK)
    return refuse(std::string("curl_multi_add_handle failed: ") + curl_multi_strerror(mc));

  // Attached only now that nothing can fail any more. A refused request therefore never has a
  // client and is never counted as active.
  request->transfer_ = std::move(t);
  request->client_ = this;
  ++impl_->active;
  impl_->requests.push_back(request);
  return request;
}

void HttpClient::Detach(HttpRequest& request) {
  // Makes a second call harmless, as transfer_ is gone after the first. The easy handle must leave
  // the multi handle before the reset destroys it.
  if (request.client_ != this) return;
  curl_multi_remove_handle(impl_->multi, request.transfer_->easy);
  request.transfer_.reset();
  request.client_ = nullptr;
  --impl_->active;
}

void HttpClient::Poll() {
  if (!impl_->multi) return;
  // Nothing is running, so curl is not called; entries left by cancelled or dropped requests are
  // still cleared.
  if (impl_->active == 0) {
    if (!impl_->requests.empty()) impl_->Prune();
    return;
  }
  int running = 0;
  // Does what can be done without waiting and returns. OnData and OnHeader run inside this call,
  // on the polling thread.
  if (CURLMcode mc = curl_multi_perform(impl_->multi, &running); mc != CURLM_OK)
    LogError(std::string("[Http] curl_multi_perform failed: ") + curl_multi_strerror(mc));

  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(impl_->multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    char* priv = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
    auto* request = reinterpret_cast<HttpRequest*>(priv);
    if (!request || request->client_ != this) continue;
    CURLcode code = msg->data.result;

    HttpRequest::Transfer& t = *request->transfer_;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    // Two ways to go over the cap: OnData stopped the body, or curl refused the announced length.
    bool overflow = t.overflow || code == CURLE_FILESIZE_EXCEEDED;
    // Error text, status line and body are taken out now, because Detach destroys the Transfer
    // that holds them.
    std::string curlText = t.errorBuffer[0] ? TrimmedCopy(t.errorBuffer) : curl_easy_strerror(code);
    std::string statusLine = std::move(t.statusLine);
    std::string body = std::move(t.body);
    Detach(*request);  // msg is not used past this point

    request->status_ = status;
    if (overflow) {
      request->Finish(HttpResult::DataProcessingError,
                      "Response larger than the limit of " +
                          std::to_string(request->options_.maxResponseBytes) + " bytes");
      // The partial body is dropped, so body_ is left unset, though the status is known.
      continue;
    }
    // Kept for failures too, so an error page sent with a 404, or the part received before a
    // broken connection, can be read.
    request->body_ = std::move(body);
    if (code == CURLE_OK) {
      if (status >= 200 && status <= 299)
        request->Finish(HttpResult::Success, {});
      else if (status == 0)
        request->Finish(HttpResult::ConnectionError, "No HTTP answer");
      else
        request->Finish(HttpResult::ProtocolError, StatusText(statusLine, status));
    } else if (code == CURLE_WRITE_ERROR || code == CURLE_BAD_CONTENT_ENCODING) {
      request->Finish(HttpResult::DataProcessingError, curlText);
    } else {
      request->Finish(HttpResult::ConnectionError, curlText);
    }
  }
  // Requests finished above have no client now, so this drops them from the list.
  impl_->Prune();
}

}  // namespace engine
