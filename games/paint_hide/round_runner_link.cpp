/*
 * Registers a set of callbacks on the round's runner; Join does nothing while a runner is held, so
 * it can be repeated until the round logic is valid.
 */
#include "games/paint_hide/round_runner_link.h"

#include "engine/app.h"
#include "games/paint_hide/game_logic.h"
#include "net/network_runner.h"

namespace game::PaintAndSeek {

void RoundRunnerLink::Join(net::INetworkRunnerCallbacks& callbacks) {
  if (runner_) return;
  GameLogic* logic = GameLogic::I();
  runner_ = logic && logic->IsValid() ? logic->Runner() : nullptr;
  if (runner_) runner_->AddCallbacks(&callbacks);
}

void RoundRunnerLink::Leave(engine::App& app, net::INetworkRunnerCallbacks& callbacks) {
  // The stored pointer is only compared here, never followed.
  if (runner_)
    for (net::NetworkRunner* r : app.FindObjectsOfType<net::NetworkRunner>(true))
      if (r == runner_) r->RemoveCallbacks(&callbacks);
  runner_ = nullptr;
}

}  // namespace game::PaintAndSeek
