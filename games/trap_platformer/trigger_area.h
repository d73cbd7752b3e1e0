#pragma once

#include "engine/event.h"
#include "engine/physics/physics_types.h"
#include "engine/routine.h"
#include "net/network_behaviour.h"
#include "net/rpc.h"

namespace game::ZivuZazarave {

// Runs its designer events when the first player walks in (decided on the host), and again
// after its reset when it resets.
class TriggerArea : public net::NetworkBehaviour, public engine::ITriggerListener {
 public:
  engine::Event<> OnTriggered;
  engine::Event<> OnReset;
  float ResetTime = 1;
  bool ResetAfterTrigger = false;
  bool triggered = false;

  net::Rpc<> RPC_OnTriggered{this, "RPC_OnTriggered", net::RpcSources::StateAuthority,
                             net::RpcTargets::All, [this] { Triggered(); }};

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerStay(engine::Collider& other) override;

 private:
  void Consider(engine::Collider& other);
  void Triggered();
  engine::Routine ResetLater();
};

}  // namespace game::ZivuZazarave
