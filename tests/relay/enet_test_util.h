#pragma once

// Helpers for tests that run ENet over 127.0.0.1 in one process.

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "net/transport.h"

namespace relay::test {

// Calls step until done() holds or `seconds` of real time pass. True when done.
inline bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& step,
                      double seconds = 3.0) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    step();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// Collects a link's events.
struct LinkEvents {
  net::ClientLink* link = nullptr;
  std::vector<net::TransportEvent> events;

  void Poll() {
    net::TransportEvent e;
    while (link && link->Poll(e)) events.push_back(std::move(e));
  }
  size_t Count(net::TransportEvent::Type type) const {
    size_t n = 0;
    for (auto& e : events) n += e.type == type;
    return n;
  }
  const net::TransportEvent* Last(net::TransportEvent::Type type) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->type == type) return &*it;
    return nullptr;
  }
  std::vector<std::vector<uint8_t>> Received(net::Channel channel) const {
    std::vector<std::vector<uint8_t>> out;
    for (auto& e : events)
      if (e.type == net::TransportEvent::Type::Received && e.channel == channel)
        out.push_back(e.data);
    return out;
  }
};

}  // namespace relay::test
