/*
 * Writes refusal warnings to the log through a limiter keyed by the sending peer.
 */
#include "games/closest_answer/peer_refusals.h"

#include "engine/app.h"
#include "engine/log.h"

namespace game::ClosestAnswer {

void PeerRefusals::Warn(engine::App& app, net::PlayerRef from, const std::string& line) {
  const double now = app.GetTime().realtimeSinceStartup;
  // Flush runs before Allow, so whatever it writes comes ahead of the new warning.
  limiter_.Flush(now, "[ClosestAnswer] ", [](const std::string& l) { engine::LogWarning(l); });
  if (limiter_.Allow(from.ToString(), now)) engine::LogWarning("[ClosestAnswer] " + line);
}

}  // namespace game::ClosestAnswer
