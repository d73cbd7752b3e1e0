#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/render/texture.h"
#include "engine/shader_values.h"

namespace engine {

// How a surface looks: a colour, an optional texture (tiled and offset),
// lit by the main light or unlit, opaque or blended. The named shader values
// of Material stay available for game code.
class RenderMaterial : public Material {
 public:
  explicit RenderMaterial(std::string name = {}) : Material(std::move(name)) {}

  glm::vec4 color{1};
  std::shared_ptr<Texture> texture;
  glm::vec2 textureScale{1};
  glm::vec2 textureOffset{0};
  bool lit = true;
  // Blended over what is behind, drawn after opaque surfaces, back to front.
  bool transparent = false;
  bool doubleSided = false;
  bool receiveShadows = true;
  bool useFog = true;

  static std::shared_ptr<RenderMaterial> Lit(const glm::vec4& color, std::string name = {}) {
    auto m = std::make_shared<RenderMaterial>(std::move(name));
    m->color = color;
    return m;
  }
  static std::shared_ptr<RenderMaterial> Unlit(const glm::vec4& color, std::string name = {}) {
    auto m = Lit(color, std::move(name));
    m->lit = false;
    return m;
  }
};

}  // namespace engine
