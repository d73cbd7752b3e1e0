#pragma once

// A port for the embedded relay of one test's partygame processes (--relay-port), so tests that
// run side by side do not share a relay that the first one to end takes down. Ports are picked
// by process id below the ephemeral range, four apart (the relay tries the next three), and one
// that is bound already is passed over.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace testsupport {

inline bool UdpPortFree(uint16_t port) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

inline uint16_t EmbeddedRelayPortForTest() {
  constexpr int kFirst = 28000, kSlots = 1000, kStride = 4;
  int slot = static_cast<int>(getpid()) % kSlots;
  for (int tries = 0; tries < kSlots; ++tries, slot = (slot + 1) % kSlots) {
    auto port = static_cast<uint16_t>(kFirst + slot * kStride);
    if (UdpPortFree(port)) return port;
  }
  return static_cast<uint16_t>(kFirst);
}

}  // namespace testsupport
