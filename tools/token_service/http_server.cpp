/*
 * Serves HTTP requests through a libmicrohttpd daemon and polices its connections from the side.
 * The daemon's callbacks lead a connection through Accept, Opened, repeated calls of Answer,
 * Finished and Closed, while a sweeper thread drops requests that arrive too slowly. The callbacks
 * and the sweeper meet in open_, the table of connections guarded by mutex_. logMutex_ guards the
 * limiter for log lines; where both locks are held, mutex_ is taken first. Start brings up the
 * daemon and then the sweeper, and Stop ends them in the reverse order.
 */
#include "tools/token_service/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tokensvc {

namespace {

// The steady clock keeps time-outs right when the system time is changed. Its zero point is
// arbitrary, so the values serve for differences only.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", s);
  return text;
}

// Gives "?" for a null or non-IPv4 address, so log lines and limiter keys have some text.
std::string AddressOf(const sockaddr* addr) {
  char ip[INET_ADDRSTRLEN] = {};
  if (addr && addr->sa_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr, ip, sizeof ip);
  return ip[0] ? ip : "?";
}

std::string AddressOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  return info ? AddressOf(info->client_addr) : "?";
}

std::string Header(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return value ? value : "";
}

bool Queue(MHD_Connection* connection, const HttpResponse& r) {
  // The daemon sends after this function has returned, when the handler's response may be gone, so
  // it needs its own copy of the body.
  MHD_Response* response = MHD_create_response_from_buffer(
      r.body.size(), const_cast<char*>(r.body.data()), MHD_RESPMEM_MUST_COPY);
  if (!response) return false;
  if (!r.body.empty()) MHD_add_response_header(response, "Content-Type", r.contentType.c_str());
  // One request per connection.
  MHD_add_response_header(response, "Connection", "close");
  MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(r.status), response);
  // Gives up this function's reference; a queued response is kept alive by the daemon until it is
  // sent. This runs when queuing fails too, so nothing leaks.
  MHD_destroy_response(response);
  return queued == MHD_YES;
}

// The daemon's C callbacks, each handing on to the server.
MHD_Result OnAccept(void* cls, const sockaddr* addr, socklen_t) {
  return static_cast<HttpServer*>(cls)->Accept(AddressOf(addr)) ? MHD_YES : MHD_NO;
}

void OnConnection(void* cls, MHD_Connection* connection, void**,
                  MHD_ConnectionNotificationCode code) {
  auto* server = static_cast<HttpServer*>(cls);
  if (code == MHD_CONNECTION_NOTIFY_STARTED)
    server->Opened(connection);
  else
    server->Closed(connection);
}

MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                     const char*, const char* uploadData, size_t* uploadSize, void** requestState) {
  // A false from Answer becomes MHD_NO, which makes the daemon close the connection without a
  // response.
  return static_cast<HttpServer*>(cls)->Answer(connection, url, method, uploadData, uploadSize,
                                               requestState)
             ? MHD_YES
             : MHD_NO;
}

void OnCompleted(void* cls, MHD_Connection*, void** requestState, MHD_RequestTerminationCode) {
  static_cast<HttpServer*>(cls)->Finished(*requestState);
  *requestState = nullptr;
}

void OnDaemonLog(void* cls, const char* format, va_list args) {
  char text[512];
  // Cuts a message longer than 511 characters; the text is terminated either way.
  std::vsnprintf(text, sizeof text, format, args);
  std::string line = text;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  static_cast<HttpServer*>(cls)->DaemonSaid(line);
}

}  // namespace

// Created on the first Answer call of a request, carried by the daemon in its per-request pointer
// and deleted in Finished. tooLarge remembers an oversized body until the answer can be queued.
struct HttpServer::Request {
  HttpRequest request;
  bool tooLarge = false;
};

HttpServer::HttpServer(HttpServerOptions options, HttpHandler handler)
    : options_(std::move(options)), handler_(std::move(handler)), refusals_({10, 5, 256, 20, 5}) {
  // At least one of each: with a budget of 0, Accept's test live >= maxConnections would hold even
  // with nothing open and refuse every connection.
  if (options_.workers == 0) options_.workers = 1;
  if (options_.maxConnections == 0) options_.maxConnections = 1;
}

// The daemon's threads and the sweeper use this object, so they have to end before its members are
// destroyed.
HttpServer::~HttpServer() {
  Stop();
}

// Uses the first IPv4 address the host resolves to. After a failure to resolve or bind, daemon_ is
// still null and no sweeper runs, so Start can be called again.
bool HttpServer::Start(const std::string& host, int port, std::string& error) {
  if (daemon_) {
    error = "already serving";
    return false;
  }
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
  sockaddr_in bind{};
  // Copied out because the list that getaddrinfo returned is freed next.
  std::memcpy(&bind, found->ai_addr, std::min(sizeof bind, static_cast<size_t>(found->ai_addrlen)));
  ::freeaddrinfo(found);

  // The daemon takes whole seconds, so the longer limit is rounded up: 5 and 10 give 10. Its
  // time-out counts from the last activity, so a client that keeps trickling bytes is left to
  // SweepLoop.
  const auto idle = static_cast<unsigned>(
      std::ceil(std::max(options_.headerTimeoutSeconds, options_.readTimeoutSeconds)));
  const size_t memory = std::max<size_t>(options_.maxHeadBytes * 2, 16 * 1024);
  // Well above the budget, 64 * 2 + 16 = 144 by default, so that newcomers past the budget still
  // reach Accept and dropped connections not yet closed by the daemon do not block them.
  const unsigned hardLimit = static_cast<unsigned>(options_.maxConnections * 2 + 16);
  stopping_ = false;
  // The options pass through C varargs, so each value must have the very type the daemon reads:
  // unsigned for counts and seconds, size_t for the memory limit. MHD_OPTION_END closes the list.
  daemon_ = MHD_start_daemon(
      MHD_USE_AUTO_INTERNAL_THREAD | MHD_USE_ERROR_LOG, static_cast<uint16_t>(port), &OnAccept,
      this, &OnRequest, this, MHD_OPTION_EXTERNAL_LOGGER, &OnDaemonLog, this, MHD_OPTION_SOCK_ADDR,
      reinterpret_cast<sockaddr*>(&bind), MHD_OPTION_THREAD_POOL_SIZE,
      static_cast<unsigned>(options_.workers), MHD_OPTION_PER_IP_CONNECTION_LIMIT,
      static_cast<unsigned>(options_.maxConnectionsPerAddress), MHD_OPTION_CONNECTION_LIMIT,
      hardLimit, MHD_OPTION_CONNECTION_TIMEOUT, idle, MHD_OPTION_CONNECTION_MEMORY_LIMIT, memory,
      MHD_OPTION_LISTEN_BACKLOG_SIZE, 128u, MHD_OPTION_NOTIFY_CONNECTION, &OnConnection, this,
      MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, this, MHD_OPTION_END);
  if (!daemon_) {
    error = "cannot bind " + host + ":" + std::to_string(port);
    return false;
  }
  // Port 0 lets the system choose, so the real port is read back from the daemon.
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  port_ = info ? info->port : port;
  sweeper_ = std::thread([this] { SweepLoop(); });
  return true;
}

// Does nothing when not serving, so a second call, such as the destructor's, is harmless. The
// sweeper is joined first because it works on sockets the daemon owns.
void HttpServer::Stop() {
  if (!daemon_) return;
  {
    // The lock is released again before the daemon stops: stopping closes the open connections,
    // and Closed needs mutex_, so holding it there would deadlock.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (sweeper_.joinable()) sweeper_.join();
  MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
  std::lock_guard lock(mutex_);
  open_.clear();
}

// Limits lines by kind and address together, so one noisy address does not use up another's share.
// Accept and SweepLoop call this with mutex_ held, so neither this method nor the log function may
// take that lock; a log function that calls Stop would deadlock.
void HttpServer::Refusal(const std::string& kind, const std::string& address,
                         const std::string& line) {
  std::lock_guard lock(logMutex_);
  if (!refusals_.Allow(kind + " " + address, Now())) return;
  if (options_.log)
    options_.log(line);
  else
    std::fprintf(stderr, "%s\n", line.c_str());
}

void HttpServer::Drop(Open& open) {
  static const char kTimeout[] =
      "HTTP/1.1 408 Request Timeout\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  // Called with mutex_ held. The mark takes the connection out of the budget at once, though its
  // entry stays until Closed. The send below does not wait, so a full socket cannot stall the
  // lock, and MSG_NOSIGNAL keeps a broken connection from raising SIGPIPE.
  open.dropped = true;
  if (open.fd < 0) return;
  // The daemon is still reading this request and writes nothing on it yet; it closes the
  // connection once it sees it shut.
  (void)!::send(open.fd, kTimeout, sizeof kTimeout - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  ::shutdown(open.fd, SHUT_RDWR);
}

// Runs before the newcomer is in open_, so 64 live connections already fill a budget of 64.
// Dropping one brings it to 63, and Opened then adds the newcomer.
bool HttpServer::Accept(const std::string& address) {
  bool refused = false;
  {
    std::lock_guard lock(mutex_);
    size_t live = 0;
    Open* slowest = nullptr;
    for (auto& [connection, open] : open_) {
      if (open.dropped) continue;
      ++live;
      // The slowest is the one still sending its head the longest, then its body.
      if (open.stage == Stage::Answered) continue;
      // A connection still in its head goes before one in its body whatever their ages: a head
      // open for 1 s is chosen over a body open for 8 s. Within one stage the earliest accept
      // loses.
      if (!slowest || (open.stage == Stage::Head && slowest->stage != Stage::Head) ||
          (open.stage == slowest->stage && open.acceptedAt < slowest->acceptedAt))
        slowest = &open;
    }
    const std::string budget = std::to_string(options_.maxConnections);
    if (live >= options_.maxConnections) {
      if (slowest) {
        stats_.droppedSlowest++;
        Refusal("budget", slowest->address,
                "dropped the slowest request, from " + slowest->address + ": " + budget +
                    " connections are open");
        Drop(*slowest);
      } else {
        // Everything open is being answered: the newcomer goes.
        stats_.refusedBusy++;
        refused = true;
        Refusal("busy", address,
                "refused a connection from " + address + ": " + budget +
                    " connections are being answered");
      }
    }
  }
  return !refused;
}

// Records the socket for Drop and the address for later log lines. The daemon is asked before the
// lock is taken, which keeps the locked part to the insertion.
void HttpServer::Opened(MHD_Connection* connection) {
  Open open;
  const MHD_ConnectionInfo* fd =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  open.fd = fd ? fd->connect_fd : -1;
  open.address = AddressOf(connection);
  open.acceptedAt = Now();
  std::lock_guard lock(mutex_);
  open_[connection] = open;
}

void HttpServer::Closed(MHD_Connection* connection) {
  std::lock_guard lock(mutex_);
  open_.erase(connection);
}

// Called several times per request: first with no state, when the head has been read, then with
// pieces of the body, and last with an upload size of 0, when the answer is queued. A body in
// three pieces makes five calls.
bool HttpServer::Answer(MHD_Connection* connection, const char* url, const char* method,
                        const char* uploadData, size_t* uploadSize, void** requestState) {
  auto* state = static_cast<Request*>(*requestState);
  if (!state) {
    // The head is in.
    state = new Request;
    *requestState = state;
    state->request.method = method ? method : "";
    state->request.target = url ? url : "";
    state->request.authorization = Header(connection, "Authorization");
    std::string address;
    {
      std::lock_guard lock(mutex_);
      auto it = open_.find(connection);
      if (it != open_.end()) {
        it->second.stage = Stage::Body;
        address = it->second.address;
      }
    }
    state->request.remoteAddress = address.empty() ? AddressOf(connection) : address;
    std::string length = Header(connection, "Content-Length");
    // A declared length over the limit just sets the flag here; the 413 follows in the last call.
    if (!length.empty() && std::strtoull(length.c_str(), nullptr, 10) > options_.maxBodyBytes)
      state->tooLarge = true;
    return true;
  }
  if (*uploadSize > 0) {
    // Tests the size before appending, so the stored body stays within maxBodyBytes even when no
    // length was declared. Setting the size to 0 afterwards tells the daemon that the piece was
    // taken.
    if (state->request.body.size() + *uploadSize > options_.maxBodyBytes)
      state->tooLarge = true;
    else
      state->request.body.append(uploadData, *uploadSize);
    *uploadSize = 0;
    return true;
  }
  {
    // Dropping and answering are settled under one lock. If Drop came first, a 408 may already be
    // on the socket and no second answer may follow; otherwise the Answered stage keeps Accept and
    // the sweeper away. The lock is gone before the handler runs, so a slow handler does not hold
    // up other connections.
    std::lock_guard lock(mutex_);
    auto it = open_.find(connection);
    if (it != open_.end()) {
      if (it->second.dropped) return false;
      it->second.stage = Stage::Answered;
    }
  }
  if (state->tooLarge) {
    stats_.badRequests++;
    Refusal("too large", state->request.remoteAddress,
            "refused a request from " + state->request.remoteAddress + ": its body is over " +
                std::to_string(options_.maxBodyBytes) + " bytes");
    return Queue(connection, HttpResponse{413, "", "text/plain"});
  }
  HttpResponse response;
  // An exception must not travel up through the daemon's C code, so it becomes a 500, which still
  // counts as served.
  try {
    response = handler_(state->request);
  } catch (...) {
    response = HttpResponse{500, "", "text/plain"};
  }
  stats_.served++;
  return Queue(connection, response);
}

void HttpServer::Finished(void* requestState) {
  delete static_cast<Request*>(requestState);
}

// The daemon reports its own refusals as log text, so they are recognised by their wording. No
// address comes with them, so the limiter key has none and such refusals share one allowance.
void HttpServer::DaemonSaid(const std::string& message) {
  // The daemon's own refusal: the cap per address (or its hard limit) was reached.
  if (message.find("connection limit") != std::string::npos) {
    stats_.refusedForAddress++;
    Refusal("limit", "",
            "refused a connection: its address has " +
                std::to_string(options_.maxConnectionsPerAddress) +
                " open already (or the daemon is full)");
    return;
  }
  Refusal("daemon", "", "the HTTP daemon says: " + message.substr(0, 200));
}

void HttpServer::SweepLoop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Gives up the lock while waiting, and wakes at least about every 100 ms, so a time-out can be
    // noticed that much late. An early wake costs one extra pass.
    wake_.wait_for(lock, std::chrono::milliseconds(100));
    if (stopping_) break;
    const double now = Now();
    for (auto& [connection, open] : open_) {
      if (open.dropped || open.stage == Stage::Answered) continue;
      bool head = open.stage == Stage::Head;
      double limit = head ? options_.headerTimeoutSeconds : options_.readTimeoutSeconds;
      // Both limits run from the accept, not from the start of the stage: with 5 and 10 s, a head
      // that took 4 s leaves 6 s for the body.
      if (now - open.acceptedAt < limit) continue;
      stats_.timedOut++;
      Refusal("slow", open.address,
              "dropped a request from " + open.address + ": its " + (head ? "head" : "body") +
                  " took over " + Seconds(limit) + " s");
      Drop(open);
    }
    // Log lines are flushed without mutex_, so a slow log does not block the daemon's callbacks.
    // It is taken again before the loop tests stopping_.
    lock.unlock();
    {
      std::lock_guard logLock(logMutex_);
      refusals_.Flush(now, "", [this](const std::string& line) {
        if (options_.log)
          options_.log(line);
        else
          std::fprintf(stderr, "%s\n", line.c_str());
      });
    }
    lock.lock();
  }
}

}  // namespace tokensvc
