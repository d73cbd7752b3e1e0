#pragma once

// The HTTP/1.1 server of the token service and the judge service, on libmicrohttpd: an
// event-driven daemon with a small pool of threads, so no thread is held by a request whose
// head or body has not arrived. Its own options give the cap per address and the idle
// time-out; on top of them a request's head must arrive within a header time-out and the whole
// request within a read time-out (counted from the accept; past either the connection is
// answered 408 and closed), and the connections of all addresses together have a budget: a
// connection past it takes the place of the slowest one still sending its request, which is
// dropped. One request per connection. Each kind of refusal writes a few lines a window, then a
// summary.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "net/warning_limiter.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace tokensvc {

struct HttpRequest {
  std::string method;
  std::string target;
  std::string body;
  std::string remoteAddress;
  std::string authorization;
};

struct HttpResponse {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

struct HttpServerOptions {
  // Threads of the daemon's event loops (a handler runs on one).
  size_t workers = 8;
  // Connections one address may have open at once (the daemon refuses the rest).
  size_t maxConnectionsPerAddress = 4;
  // Connections of all addresses together; past it the slowest request still arriving is
  // dropped for the new one (or, when none is, the new one is refused).
  size_t maxConnections = 64;
  double headerTimeoutSeconds = 5;
  double readTimeoutSeconds = 10;
  size_t maxHeadBytes = 8 * 1024;
  size_t maxBodyBytes = 16 * 1024;
  // Where the server's refusal lines go (already limited); null: standard error.
  std::function<void(const std::string&)> log;
};

struct HttpServerStats {
  std::atomic<uint64_t> served{0};
  std::atomic<uint64_t> refusedForAddress{0};  // over the cap per address: closed at once
  std::atomic<uint64_t> refusedBusy{0};        // the budget was full of requests being served
  std::atomic<uint64_t> droppedSlowest{0};     // made room past the budget: 408
  std::atomic<uint64_t> timedOut{0};           // head or body too slow: 408
  std::atomic<uint64_t> badRequests{0};        // malformed or too large: 4xx
};

class HttpServer {
 public:
  HttpServer(HttpServerOptions options, HttpHandler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds an IPv4 address or host name and port (0 picks a free one) and starts serving.
  bool Start(const std::string& host, int port, std::string& error);
  void Stop();
  int Port() const { return port_; }
  const HttpServerStats& Stats() const { return stats_; }

  struct Request;  // one request's state, while its body arrives

  // The daemon's callbacks.
  bool Accept(const std::string& address);
  void Opened(MHD_Connection* connection);
  void Closed(MHD_Connection* connection);
  bool Answer(MHD_Connection* connection, const char* url, const char* method,
              const char* uploadData, size_t* uploadSize, void** requestState);
  void Finished(void* requestState);
  void DaemonSaid(const std::string& message);

 private:
  enum class Stage { Head, Body, Answered };
  struct Open {
    int fd = -1;
    std::string address;
    double acceptedAt = 0;
    Stage stage = Stage::Head;
    bool dropped = false;
  };

  // Answers 408 on a connection the daemon still reads and ends it (the daemon then closes it).
  void Drop(Open& open);
  void SweepLoop();
  void Refusal(const std::string& kind, const std::string& address, const std::string& line);

  HttpServerOptions options_;
  HttpHandler handler_;
  MHD_Daemon* daemon_ = nullptr;
  int port_ = 0;
  HttpServerStats stats_;

  std::mutex mutex_;
  std::map<MHD_Connection*, Open> open_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread sweeper_;
  std::mutex logMutex_;
  net::WarningLimiter refusals_;
};

}  // namespace tokensvc
