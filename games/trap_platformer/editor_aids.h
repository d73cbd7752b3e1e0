#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace game::ZivuZazarave {

class GameLogic;

// A coloured segment of a level-designer drawing.
struct AidLine {
  glm::vec3 a{0};
  glm::vec3 b{0};
  glm::vec4 color{1};
};

// The reach of a jump: its arc, the capsule where it lands, its top and its start.
struct PlayerJumpRangeGizmo {
  float moveSpeed = 5;
  float jumpForce = 5;
  float gravityMultiplier = 4;
  float capsuleRadius = 0.5f;
  float capsuleHeight = 2;
  glm::vec4 trajectoryColor{1, 0.92156863f, 0.015686275f, 1};
  glm::vec4 capsuleColor{0, 1, 0, 1};
  int trajectoryResolution = 30;

  // From `origin` along `right`, under the world's gravity `gravityY`.
  std::vector<AidLine> Lines(const glm::vec3& origin, const glm::vec3& right, float gravityY) const;
  glm::vec3 LandingPoint(const glm::vec3& origin, const glm::vec3& right, float gravityY) const;
  glm::vec3 TopPoint(const glm::vec3& origin, const glm::vec3& right, float gravityY) const;
};

// The link between the two ends of a portal pair.
struct PortalConnectionGizmo {
  glm::vec4 portalAColor{1, 0.5f, 0, 0.9f};
  glm::vec4 portalBColor{0, 0.8f, 1, 0.9f};
  float portalSphereRadius = 0.4f;
  float arrowHeadLength = 0.4f;
  float arrowHeadAngle = 25;
  int dashCount = 20;

  std::vector<AidLine> Lines(const glm::vec3& a, const glm::vec3& b, bool selected) const;
  // The dashes of the line from a to b only.
  std::vector<AidLine> Dashes(const glm::vec3& a, const glm::vec3& b) const;
};

// A wire circle of `segments` lines round `centre` in the plane across `normal`.
void AddCircle(std::vector<AidLine>& out, const glm::vec3& centre, float radius,
               const glm::vec3& normal, int segments, const glm::vec4& color);

// A simple follow camera for tests: eases towards the local player plus an offset.
class CamFollow : public engine::Component {
 public:
  GameLogic* gl = nullptr;
  glm::vec2 offset{0, 1.2f};
  float smoothTimeX = 0.18f;
  float smoothTimeY = 0.22f;
  float z = -10;

 protected:
  void LateUpdate() override;

 private:
  float velocityX_ = 0;
  float velocityY_ = 0;
};

}  // namespace game::ZivuZazarave
