// bare_enet_forwarder: the bare forwarder as a program of its own (it links ENet only), so its
// memory can be set beside partyrelay's. Prints "port N" and serves until it is stopped.

#include <cstdio>

#include "bench/bare_enet_forwarder.h"

int main() {
  bench::BareEnetForwarder forwarder(1024);
  if (!forwarder.Ok()) {
    std::fprintf(stderr, "bare_enet_forwarder: cannot bind 127.0.0.1\n");
    return 1;
  }
  std::printf("port %u\n", static_cast<unsigned>(forwarder.Port()));
  std::fflush(stdout);
  while (true) forwarder.Service(10);
}
