#pragma once

#include "engine/physics/physics_types.h"
#include "net/network_behaviour.h"

namespace engine {
class Rigidbody;
}

namespace game::ZivuZazarave {

// A box that a player inside its trigger pushes away from them, a little at every step.
class PushableObject : public net::NetworkBehaviour, public engine::ITriggerListener {
 public:
  engine::Rigidbody* rb = nullptr;
  float interactRadius = 0.5f;

  void OnTriggerStay(engine::Collider& other) override;

 protected:
  void Spawned() override;
};

}  // namespace game::ZivuZazarave
