#pragma once

// The token service's HTTP/1.1 server, made to stay up when clients misbehave. An acceptor
// thread takes connections and hands them to a small pool of workers; a worker reads one
// request (the head within a header time-out, the whole request within a read time-out, both
// counted from the accept), answers it and closes the connection. One address may hold only a
// few connections at once, fewer than there are workers, so one client cannot fill the pool;
// connections past the cap or past the queue are answered at once and closed.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
  size_t workers = 8;
  // Connections one address may have open (queued or being served); fewer than `workers`.
  size_t maxConnectionsPerAddress = 4;
  // Accepted connections waiting for a worker.
  size_t maxQueued = 64;
  double headerTimeoutSeconds = 5;
  double readTimeoutSeconds = 10;
  double writeTimeoutSeconds = 5;
  size_t maxHeadBytes = 8 * 1024;
  size_t maxBodyBytes = 16 * 1024;
};

struct HttpServerStats {
  std::atomic<uint64_t> served{0};
  std::atomic<uint64_t> refusedForAddress{0};  // over the cap per address: 429
  std::atomic<uint64_t> refusedBusy{0};        // the queue was full: 503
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

 private:
  struct Connection {
    int fd = -1;
    std::string address;
    double acceptedAt = 0;
  };

  void AcceptLoop();
  void WorkerLoop();
  void Serve(Connection& c);
  void Release(Connection& c);

  HttpServerOptions options_;
  HttpHandler handler_;
  int listenFd_ = -1;
  int wakeRead_ = -1, wakeWrite_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Connection> queue_;
  std::map<std::string, size_t> perAddress_;
  HttpServerStats stats_;
};

}  // namespace tokensvc
