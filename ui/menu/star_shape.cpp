/*
 * Draws the star as an inner pentagon plus five triangles, sized by the shorter side of the
 * rectangle.
 */
#include "ui/menu/star_shape.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/constants.hpp>

namespace game {

void StarShape::BuildMesh(engine::ui::UiMesh& mesh, const engine::ui::Rect& rect) const {
  const glm::vec2 centre = rect.Center();
  const float outer = std::min(rect.width, rect.height) * 0.5f;
  const float inner = outer * innerRatio;
  // Corners are 36 degrees apart from straight up: even `i` are points, odd `i` inner corners.
  auto at = [&](int i, float radius) {
    float angle = glm::half_pi<float>() + glm::two_pi<float>() * static_cast<float>(i) / 10.0f;
    return centre + glm::vec2(std::cos(angle), std::sin(angle)) * radius;
  };
  // The inner pentagon, then one triangle per point.
  std::vector<glm::vec2> pentagon;
  for (int i = 1; i < 10; i += 2) pentagon.push_back(at(i, inner));
  const glm::vec4 uv{0, 0, 1, 1};
  mesh.AddPolygon(pentagon, rect, uv, color);
  // `i + 9` is the corner before `i`, one turn on, which avoids a negative index.
  for (int i = 0; i < 10; i += 2)
    mesh.AddPolygon({at(i, outer), at(i + 1, inner), at(i + 9, inner)}, rect, uv, color);
}

}  // namespace game
