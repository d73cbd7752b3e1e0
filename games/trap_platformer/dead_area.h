#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/physics/physics_types.h"

namespace engine {
class ParticleSystem;
}

namespace game::ZivuZazarave {

// A kill area: an alive player entering it dies (decided on the host).
class DeadArea : public engine::Component, public engine::ITriggerListener {
 public:
  // Placed along the area; entries may be null.
  std::vector<engine::ParticleSystem*> shineParticles;

  void OnTriggerEnter(engine::Collider& other) override;
  // The shine nearest to `position` (the first of equals), or null.
  engine::ParticleSystem* NearestShine(const glm::vec3& position) const;
};

}  // namespace game::ZivuZazarave
