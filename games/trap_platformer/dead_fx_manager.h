#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class ParticleSystem;
}

namespace game::ZivuZazarave {

class CameraController;

// The death particles and the camera shake where a player died.
class DeadFXManager : public engine::Component {
 public:
  engine::ParticleSystem* deadParticle = nullptr;
  engine::ParticleSystem* splashParticle = nullptr;
  CameraController* camController = nullptr;
  float splashZ = -0.99f;

  void OnPlayerDead(const glm::vec3& worldPos);
};

}  // namespace game::ZivuZazarave
