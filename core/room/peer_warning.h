#pragma once

// A warning about what a peer's message asked that was refused, within the runner's limits (a
// few lines per sender and window, then a summary), so no peer, the host included, can fill
// another's log. `from` is the sender; none: the host.

#include <string>

#include "engine/log.h"
#include "net/network_behaviour.h"
#include "net/network_runner.h"

namespace game {

inline void WarnAboutPeer(const net::NetworkBehaviour& receiver, net::PlayerRef from,
                          const std::string& line) {
  if (net::NetworkRunner* runner = receiver.Runner())
    runner->WarnAboutPeer(from, line);
  else
    engine::LogWarning(line);
}

}  // namespace game
