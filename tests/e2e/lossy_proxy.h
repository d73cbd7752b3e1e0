#pragma once

// A UDP proxy on 127.0.0.1 that loses, duplicates and reorders datagrams, for soak tests.
// Each route is one client's path: the client sends to the route's front port, the proxy
// passes datagrams on to the relay from a socket of its own and brings the answers back.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace e2e {

class LossyProxy {
 public:
  struct Options {
    double loss = 0.05;       // each datagram, each way
    double duplicate = 0.02;  // sent twice
    double reorder = 0.03;    // held back a few milliseconds
    uint64_t seed = 1;
  };
  struct Stats {
    uint64_t forwarded = 0, lost = 0, duplicated = 0, delayed = 0;
  };

  explicit LossyProxy(Options options) : options_(options), rng_(options.seed) {}
  ~LossyProxy() {
    for (auto& r : routes_) {
      close(r.front);
      close(r.up);
    }
  }
  LossyProxy(const LossyProxy&) = delete;
  LossyProxy& operator=(const LossyProxy&) = delete;

  // A new route to the relay's port; returns the front port the client should use (0 on error).
  uint16_t AddRoute(uint16_t relayPort) {
    Route r;
    r.front = Bound();
    r.up = Bound();
    if (r.front < 0 || r.up < 0) return 0;
    r.relay = Loopback(relayPort);
    routes_.push_back(r);
    fds_.push_back({r.front, POLLIN, 0});
    fds_.push_back({r.up, POLLIN, 0});
    return PortOf(r.front);
  }

  // Moves every waiting datagram on; releases held-back ones that are due.
  void Pump() {
    auto now = Clock::now();
    while (!held_.empty() && held_.begin()->first.first <= now) {
      Held& h = held_.begin()->second;
      sendto(h.fd, h.data.data(), h.data.size(), 0, reinterpret_cast<sockaddr*>(&h.to),
             sizeof h.to);
      held_.erase(held_.begin());
    }
    if (::poll(fds_.data(), fds_.size(), 0) <= 0) return;
    uint8_t buf[2048];
    for (size_t i = 0; i < fds_.size(); ++i) {
      if (!(fds_[i].revents & POLLIN)) continue;
      Route& r = routes_[i / 2];
      bool fromClient = i % 2 == 0;
      while (true) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = recvfrom(fds_[i].fd, buf, sizeof buf, MSG_DONTWAIT,
                             reinterpret_cast<sockaddr*>(&from), &len);
        if (n <= 0) break;
        if (fromClient) {
          r.client = from;
          r.knowClient = true;
          Forward(r.up, r.relay, buf, static_cast<size_t>(n));
        } else if (r.knowClient) {
          Forward(r.front, r.client, buf, static_cast<size_t>(n));
        }
      }
    }
  }

  const Stats& GetStats() const { return stats_; }

 private:
  using Clock = std::chrono::steady_clock;
  struct Route {
    int front = -1, up = -1;
    sockaddr_in relay{}, client{};
    bool knowClient = false;
  };
  struct Held {
    int fd;
    sockaddr_in to;
    std::vector<uint8_t> data;
  };

  static sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }
  static int Bound() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return -1;
    sockaddr_in a = Loopback(0);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      return -1;
    }
    int size = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    return fd;
  }
  static uint16_t PortOf(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
  }
  void Forward(int fd, const sockaddr_in& to, const uint8_t* data, size_t size) {
    std::uniform_real_distribution<double> u(0, 1);
    if (u(rng_) < options_.loss) {
      stats_.lost++;
      return;
    }
    int copies = u(rng_) < options_.duplicate ? 2 : 1;
    if (copies == 2) stats_.duplicated++;
    for (int c = 0; c < copies; ++c) {
      if (u(rng_) < options_.reorder) {
        stats_.delayed++;
        auto due = Clock::now() + std::chrono::microseconds(1000 + rng_() % 15000);
        held_.emplace(std::make_pair(due, seq_++), Held{fd, to, {data, data + size}});
        continue;
      }
      stats_.forwarded++;
      sendto(fd, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
  }

  Options options_;
  std::mt19937_64 rng_;
  std::vector<Route> routes_;
  std::vector<pollfd> fds_;
  std::map<std::pair<Clock::time_point, uint64_t>, Held> held_;
  uint64_t seq_ = 0;
  Stats stats_;
};

}  // namespace e2e
