#include "tools/token_service/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>

#include "tools/token_service/http_request.h"

namespace tokensvc {

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int MillisUntil(double deadline) {
  double left = deadline - Now();
  return left <= 0 ? 0 : static_cast<int>(std::ceil(left * 1000));
}

const char* StatusText(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 411:
      return "Length Required";
    case 413:
      return "Content Too Large";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    default:
      return status < 300 ? "OK" : status < 500 ? "Client Error" : "Server Error";
  }
}

std::string ResponseText(const HttpResponse& r) {
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + StatusText(r.status) + "\r\n";
  if (!r.body.empty()) out += "Content-Type: " + r.contentType + "\r\n";
  out += "Content-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n\r\n";
  out += r.body;
  return out;
}

// Waits for `events` on fd until the deadline or until `wake` is readable (the server stops).
bool WaitFor(int fd, short events, int wake, double deadline) {
  pollfd p[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
  int wait = MillisUntil(deadline);
  return wait > 0 && ::poll(p, 2, wait) > 0 && !(p[1].revents & POLLIN) && p[0].revents;
}

// Writes all of `data` before the deadline; false when the peer is too slow or gone.
bool WriteAll(int fd, std::string_view data, int wake, double deadline) {
  size_t sent = 0;
  while (sent < data.size()) {
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    if (!WaitFor(fd, POLLOUT, wake, deadline)) return false;
  }
  return true;
}

// Reads what is there into `buffer`, waiting until the deadline. False on time-out, close or
// error.
bool ReadSome(int fd, std::string& buffer, size_t max, int wake, double deadline) {
  if (buffer.size() >= max || !WaitFor(fd, POLLIN, wake, deadline)) return false;
  char chunk[4096];
  ssize_t n = ::recv(fd, chunk, std::min(sizeof chunk, max - buffer.size()), MSG_DONTWAIT);
  if (n <= 0) return n < 0 && (errno == EAGAIN || errno == EINTR);
  buffer.append(chunk, static_cast<size_t>(n));
  return true;
}

void RefuseAtOnce(int fd, int status) {
  HttpResponse r;
  r.status = status;
  std::string text = ResponseText(r);
  (void)!::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  ::close(fd);
}

}  // namespace

HttpServer::HttpServer(HttpServerOptions options, HttpHandler handler)
    : options_(options), handler_(std::move(handler)) {
  if (options_.workers == 0) options_.workers = 1;
  if (options_.maxConnectionsPerAddress >= options_.workers)
    options_.maxConnectionsPerAddress = std::max<size_t>(1, options_.workers / 2);
}

HttpServer::~HttpServer() {
  Stop();
}

bool HttpServer::Start(const std::string& host, int port, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
    error = "cannot resolve " + host;
    return false;
  }
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  bool bound = listenFd_ >= 0 && ::bind(listenFd_, found->ai_addr, found->ai_addrlen) == 0 &&
               ::listen(listenFd_, 128) == 0;
  ::freeaddrinfo(found);
  if (!bound) {
    error = "cannot bind " + host + ":" + std::to_string(port);
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    return false;
  }
  sockaddr_in bound_addr{};
  socklen_t len = sizeof bound_addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound_addr), &len);
  port_ = ntohs(bound_addr.sin_port);
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = "cannot make a pipe";
    ::close(listenFd_);
    listenFd_ = -1;
    return false;
  }
  wakeRead_ = pipeFds[0];
  wakeWrite_ = pipeFds[1];
  stopping_ = false;
  for (size_t i = 0; i < options_.workers; ++i) workers_.emplace_back([this] { WorkerLoop(); });
  acceptor_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void HttpServer::Stop() {
  if (listenFd_ < 0) return;
  stopping_ = true;
  (void)!::write(wakeWrite_, "x", 1);
  ready_.notify_all();
  if (acceptor_.joinable()) acceptor_.join();
  for (auto& w : workers_) w.join();
  workers_.clear();
  for (auto& c : queue_) ::close(c.fd);
  queue_.clear();
  perAddress_.clear();
  ::close(listenFd_);
  ::close(wakeRead_);
  ::close(wakeWrite_);
  listenFd_ = wakeRead_ = wakeWrite_ = -1;
}

void HttpServer::AcceptLoop() {
  while (!stopping_) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    if (::poll(fds, 2, 1000) <= 0 || !(fds[0].revents & POLLIN)) continue;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&from), &len, SOCK_CLOEXEC);
    if (fd < 0) continue;
    char ip[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
    std::unique_lock lock(mutex_);
    size_t& open = perAddress_[ip];
    if (open >= options_.maxConnectionsPerAddress) {
      if (open == 0) perAddress_.erase(ip);
      lock.unlock();
      stats_.refusedForAddress++;
      RefuseAtOnce(fd, 429);
      continue;
    }
    if (queue_.size() >= options_.maxQueued) {
      if (open == 0) perAddress_.erase(ip);
      lock.unlock();
      stats_.refusedBusy++;
      RefuseAtOnce(fd, 503);
      continue;
    }
    ++open;
    queue_.push_back({fd, ip, Now()});
    lock.unlock();
    ready_.notify_one();
  }
}

void HttpServer::WorkerLoop() {
  while (true) {
    Connection c;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      c = queue_.front();
      queue_.pop_front();
    }
    Serve(c);
    Release(c);
  }
}

void HttpServer::Release(Connection& c) {
  ::close(c.fd);
  std::lock_guard lock(mutex_);
  auto it = perAddress_.find(c.address);
  if (it != perAddress_.end() && --it->second == 0) perAddress_.erase(it);
}

void HttpServer::Serve(Connection& c) {
  double headDeadline = c.acceptedAt + options_.headerTimeoutSeconds;
  double readDeadline = c.acceptedAt + options_.readTimeoutSeconds;
  auto answer = [&](const HttpResponse& r) {
    WriteAll(c.fd, ResponseText(r), wakeRead_, Now() + options_.writeTimeoutSeconds);
  };
  auto fail = [&](int status) {
    stats_.badRequests++;
    HttpResponse r;
    r.status = status;
    answer(r);
  };

  std::string buffer;
  RequestHead head;
  size_t limit = options_.maxHeadBytes + options_.maxBodyBytes;
  HeadParse parsed = HeadParse::Incomplete;
  while ((parsed = ParseRequestHead(buffer, options_.maxHeadBytes, head)) ==
         HeadParse::Incomplete) {
    if (stopping_ ||
        !ReadSome(c.fd, buffer, limit, wakeRead_, std::min(headDeadline, readDeadline))) {
      if (Now() >= headDeadline) {
        stats_.timedOut++;
        HttpResponse r;
        r.status = 408;
        answer(r);
      }
      return;
    }
  }
  switch (parsed) {
    case HeadParse::Ok:
      break;
    case HeadParse::TooLarge:
      return fail(431);
    case HeadParse::LengthRequired:
      return fail(411);
    case HeadParse::Unsupported:
      return fail(501);
    default:
      return fail(400);
  }
  if (head.contentLength > options_.maxBodyBytes) return fail(413);
  if (head.expectContinue && buffer.size() == head.headBytes)
    WriteAll(c.fd, "HTTP/1.1 100 Continue\r\n\r\n", wakeRead_,
             Now() + options_.writeTimeoutSeconds);
  size_t total = head.headBytes + head.contentLength;
  while (buffer.size() < total) {
    if (stopping_ || !ReadSome(c.fd, buffer, total, wakeRead_, readDeadline)) {
      if (Now() >= readDeadline) {
        stats_.timedOut++;
        HttpResponse r;
        r.status = 408;
        answer(r);
      }
      return;
    }
  }
  HttpRequest request;
  request.method = head.method;
  request.target = head.target;
  request.body = buffer.substr(head.headBytes, head.contentLength);
  request.remoteAddress = c.address;
  request.authorization = head.authorization;
  HttpResponse response;
  try {
    response = handler_(request);
  } catch (...) {
    response = HttpResponse{500, "", "text/plain"};
  }
  stats_.served++;
  answer(response);
}

}  // namespace tokensvc
