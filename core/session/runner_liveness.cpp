#include "core/session/runner_liveness.h"

#include "engine/app.h"
#include "net/network_runner.h"

namespace game {

bool IsLiveRunner(engine::App& app, const net::NetworkRunner* runner) {
  if (!runner) return false;
  // Runners sit on root objects of their own: the roots first, without walking the scene (the
  // screens ask every frame), then everything below them.
  for (const auto& root : app.Roots())
    if (root->GetComponent<net::NetworkRunner>() == runner)
      return !runner->IsDestroyed() && !root->IsDestroyed();
  for (net::NetworkRunner* r : app.FindObjectsOfType<net::NetworkRunner>(true))
    if (r == runner) return !r->IsDestroyed() && !r->GetObject().IsDestroyed();
  return false;
}

}  // namespace game
