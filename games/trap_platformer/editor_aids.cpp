/*
 * Turns jump physics and portal positions into plain line segments, and eases a test camera after
 * the local player. The gizmos draw nothing themselves: they return lists that a caller such as
 * the debug overlay draws. Spheres, capsules and rings are all built from AddCircle.
 */
#include "games/trap_platformer/editor_aids.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/world/smooth_damp.h"
#include "games/trap_platformer/game_logic.h"
#include "games/trap_platformer/player_controller.h"

namespace game::ZivuZazarave {

namespace {
const glm::vec3 kUp(0, 1, 0);

// Crosses n with an axis that isn't nearly parallel to it, as a parallel one would give a zero
// vector. For n = (0, 1, 0) the x axis is used and the result is (0, 0, -1). Expects a unit n.
glm::vec3 AnyPerpendicular(const glm::vec3& n) {
  const glm::vec3 t = std::abs(n.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  return glm::normalize(glm::cross(n, t));
}

void WireSphere(std::vector<AidLine>& out, const glm::vec3& c, float r, const glm::vec4& color) {
  AddCircle(out, c, r, {1, 0, 0}, 16, color);
  AddCircle(out, c, r, {0, 1, 0}, 16, color);
  AddCircle(out, c, r, {0, 0, 1}, 16, color);
}
}  // namespace

void AddCircle(std::vector<AidLine>& out, const glm::vec3& centre, float radius,
               const glm::vec3& normal, int segments, const glm::vec4& color) {
  const glm::vec3 n = glm::normalize(normal);
  // u and v span the circle's plane. Each segment ends at the angle where the next begins, 22.5
  // degrees apart for 16 segments, so the ring closes. The normal must not be zero.
  const glm::vec3 u = AnyPerpendicular(n);
  const glm::vec3 v = glm::cross(n, u);
  for (int i = 0; i < segments; ++i) {
    const float a0 = 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = 6.2831853f * static_cast<float>(i + 1) / static_cast<float>(segments);
    out.push_back({centre + (u * std::cos(a0) + v * std::sin(a0)) * radius,
                   centre + (u * std::cos(a1) + v * std::sin(a1)) * radius, color});
  }
}

// --- Jump reach

glm::vec3 PlayerJumpRangeGizmo::TopPoint(const glm::vec3& o, const glm::vec3& right,
                                         float gravityY) const {
  const float g = std::abs(gravityY * gravityMultiplier);
  // The rise ends when gravity has used up the jump speed. With speed 5 and g = 10 * 4 = 40 that
  // takes 0.125 s and reaches 5 * 0.125 - 40 * 0.125² / 2 = 0.3125. Without gravity the point
  // stays at the start.
  const float tUp = g > 0 ? jumpForce / g : 0;
  return o + right * moveSpeed * tUp + kUp * (jumpForce * tUp - g * tUp * tUp / 2);
}

glm::vec3 PlayerJumpRangeGizmo::LandingPoint(const glm::vec3& o, const glm::vec3& right,
                                             float gravityY) const {
  const float g = std::abs(gravityY * gravityMultiplier);
  // Falling back to the starting height takes as long as rising, hence the 2. The figures above
  // give 0.25 s, or 1.25 units at move speed 5; ground at another height is not considered.
  const float t = g > 0 ? 2 * jumpForce / g : 0;
  return o + right * moveSpeed * t;
}

std::vector<AidLine> PlayerJumpRangeGizmo::Lines(const glm::vec3& o, const glm::vec3& right,
                                                 float gravityY) const {
  std::vector<AidLine> out;
  const float g = std::abs(gravityY * gravityMultiplier);
  const float total = g > 0 ? 2 * jumpForce / g : 0;
  glm::vec3 previous = o;
  // At least one step, which keeps the division below valid.
  const int steps = std::max(trajectoryResolution, 1);
  for (int i = 1; i <= steps; ++i) {
    const float t = total * static_cast<float>(i) / static_cast<float>(steps);
    const glm::vec3 p = o + right * moveSpeed * t + kUp * (jumpForce * t - g * t * t / 2);
    out.push_back({previous, p, trajectoryColor});
    previous = p;
  }
  // The capsule standing where the jump lands.
  const glm::vec3 land = LandingPoint(o, right, gravityY);
  // Distance between the centres of the two end spheres: height 2 with radius 0.5 leaves 1. A
  // capsule shorter than its two caps becomes a sphere.
  const float straight = std::max(capsuleHeight - 2 * capsuleRadius, 0.0f);
  const glm::vec3 bottom = land + kUp * capsuleRadius;
  const glm::vec3 top = bottom + kUp * straight;
  WireSphere(out, bottom, capsuleRadius, capsuleColor);
  WireSphere(out, top, capsuleRadius, capsuleColor);
  // A zero direction can't be normalised, so the x axis stands in for the capsule's sides.
  const glm::vec3 r = glm::length(right) > 1e-6f ? glm::normalize(right) : glm::vec3(1, 0, 0);
  const glm::vec3 f = glm::normalize(glm::cross(r, kUp));
  for (glm::vec3 side : {f, -f, r, -r})
    out.push_back({bottom + side * capsuleRadius, top + side * capsuleRadius, capsuleColor});
  AddCircle(out, bottom, capsuleRadius, kUp, 16, capsuleColor);
  AddCircle(out, top, capsuleRadius, kUp, 16, capsuleColor);
  WireSphere(out, TopPoint(o, right, gravityY), 0.15f, {1, 0, 0, 1});
  WireSphere(out, o, 0.15f, {0, 0, 1, 1});
  return out;
}

// --- Portal link

std::vector<AidLine> PortalConnectionGizmo::Dashes(const glm::vec3& a, const glm::vec3& b) const {
  std::vector<AidLine> out;
  const int n = std::max(dashCount, 1);
  // Each dash fills the first half of its slot: with 20 dashes the first spans 0 to 0.025 of the
  // way and the second starts at 0.05. The colour blends from A to B by where the dash starts.
  for (int i = 0; i < n; ++i) {
    const float f0 = static_cast<float>(i) / static_cast<float>(n);
    const float f1 = (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
    out.push_back(
        {glm::mix(a, b, f0), glm::mix(a, b, f1), glm::mix(portalAColor, portalBColor, f0)});
  }
  return out;
}

std::vector<AidLine> PortalConnectionGizmo::Lines(const glm::vec3& a, const glm::vec3& b,
                                                  bool selected) const {
  std::vector<AidLine> out;
  WireSphere(out, a, portalSphereRadius, portalAColor);
  WireSphere(out, b, portalSphereRadius, portalBColor);
  out.push_back({a, a + kUp, portalAColor});
  out.push_back({b, b + kUp, portalBColor});
  for (const AidLine& dash : Dashes(a, b)) out.push_back(dash);
  const glm::vec3 d = b - a;
  // Portals at the same spot have no direction between them, so the arrow heads are left out.
  if (glm::length(d) > 1e-5f) {
    const glm::vec3 dir = glm::normalize(d);
    const glm::vec3 side = AnyPerpendicular(dir);
    const glm::vec3 up = glm::cross(dir, side);
    auto head = [&](const glm::vec3& portal, const glm::vec3& towards, const glm::vec4& color) {
      // The tip stops 0.1 outside the portal's sphere. Turning the backward direction about four
      // axes then gives four barbs spread round the line.
      const glm::vec3 tip = portal - towards * (portalSphereRadius + 0.1f);
      const glm::vec3 back = -towards;
      for (glm::vec3 axis : {up, -up, side, -side}) {
        const glm::quat turn = glm::angleAxis(glm::radians(arrowHeadAngle), axis);
        out.push_back({tip, tip + (turn * back) * arrowHeadLength, color});
      }
    };
    head(b, dir, portalBColor);
    // The reversed direction makes this head point at A, so the link reads both ways.
    head(a, -dir, portalAColor);
  }
  if (selected) {
    AddCircle(out, a, portalSphereRadius + 0.15f, kUp, 32, portalAColor);
    AddCircle(out, b, portalSphereRadius + 0.15f, kUp, 32, portalBColor);
  }
  return out;
}

// --- Follow camera

void CamFollow::LateUpdate() {
  if (!gl || !gl->localPlayerController) return;
  const float dt = GetApp().GetTime().deltaTime;
  const glm::vec3 target = gl->localPlayerController->GetTransform().Position();
  engine::Transform& t = GetTransform();
  glm::vec3 p = t.Position();
  // The velocities carry over between frames as the smoothing's state, one per axis, so each axis
  // can have its own smoothing time.
  p.x = engine::SmoothDamp(p.x, target.x + offset.x, velocityX_, smoothTimeX, dt);
  p.y = engine::SmoothDamp(p.y, target.y + offset.y, velocityY_, smoothTimeY, dt);
  // Depth is set outright and never eased.
  p.z = z;
  t.SetPosition(p);
}

}  // namespace game::ZivuZazarave
