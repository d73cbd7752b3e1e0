#pragma once

#include <string>

#include "net/player_ref.h"
#include "net/warning_limiter.h"

namespace engine {
class App;
}

namespace game::ClosestAnswer {

// Warnings about what a peer sent that was refused, a few per peer and window: no peer can fill
// another's log.
class PeerRefusals {
 public:
  void Warn(engine::App& app, net::PlayerRef from, const std::string& line);

 private:
  net::WarningLimiter limiter_;
};

}  // namespace game::ClosestAnswer
