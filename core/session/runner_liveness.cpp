#include "core/session/runner_liveness.h"

#include "engine/app.h"
#include "net/network_runner.h"

namespace game {

bool IsLiveRunner(engine::App& app, const net::NetworkRunner* runner) {
  if (!runner) return false;
  for (net::NetworkRunner* r : app.FindObjectsOfType<net::NetworkRunner>(true))
    if (r == runner) return !r->IsDestroyed() && !r->GetObject().IsDestroyed();
  return false;
}

}  // namespace game
