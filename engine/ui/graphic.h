#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/render/texture.h"
#include "engine/ui/rect.h"

namespace engine::ui {

class RectTransform;

// A UI vertex. `local`, `halfSize` and `radius` describe the rounded
// rectangle a fragment is cut to (radius 0: no cut).
struct UiVertex {
  glm::vec3 position{0};
  glm::vec2 uv{0};
  glm::vec4 color{1};
  glm::vec2 local{0};
  glm::vec2 halfSize{0};
  float radius = 0;
  float flags = 0;  // kUiTextFlag
};
inline constexpr float kUiTextFlag = 1;   // texture holds alpha only
inline constexpr float kUiPlainFlag = 2;  // no texture: joins any batch

// Geometry of one graphic in its local space.
struct UiMesh {
  std::vector<UiVertex> vertices;
  std::vector<uint32_t> indices;
  std::shared_ptr<Texture> texture;  // none: plain colour
  bool textAtlas = false;

  void Clear();
  // A quad with texture coordinates u0, v0, u1, v1, cut to a rounded shape.
  void AddQuad(const Rect& r, const glm::vec4& uv, const glm::vec4& color, const Rect& shape = {},
               float radius = 0);
  // A convex polygon (a fan from the first point).
  void AddPolygon(const std::vector<glm::vec2>& points, const Rect& uvSpace,
                  const glm::vec4& uvRect, const glm::vec4& color, const Rect& shape = {},
                  float radius = 0);
};

// Something drawn on a canvas: a colour, pointer hits, geometry.
class Graphic : public Component, public LifeToken {
 public:
  glm::vec4 color{1};
  // Catches pointers.
  bool raycastTarget = true;
  // Multiplies the colour when drawn; a selectable's colour transition sets it.
  glm::vec4 tint{1};

  void SetAlpha(float a) { color.a = a; }
  RectTransform* GetRectTransform() const;

  // Adds geometry for `rect` (local space); colours are not yet tinted.
  virtual void BuildMesh(UiMesh& mesh, const Rect& rect) const = 0;
  // Preferred size along an axis for layout; negative when it has none.
  virtual float PreferredSize(int /*axis*/) const { return -1; }
  // Whether a local point hits it.
  virtual bool HitTest(glm::vec2 local, const Rect& rect) const { return rect.Contains(local); }
};

// A sprite, or a flat or rounded placeholder shape when there is none.
class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  // Fill origins: Horizontal left 0 / right 1; Vertical bottom 0 / top 1;
  // Radial360 bottom 0, right 1, top 2, left 3.

  std::shared_ptr<Sprite> sprite;
  Type type = Type::Simple;
  bool preserveAspect = false;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;
  float fillAmount = 1;
  bool fillClockwise = true;
  // Rounded corners in canvas units; a radius of half the short side makes a pill or circle.
  float cornerRadius = 0;

  // Size the node to the sprite's pixel size.
  void SetNativeSize();
  void BuildMesh(UiMesh& mesh, const Rect& rect) const override;
  float PreferredSize(int axis) const override;
  bool HitTest(glm::vec2 local, const Rect& rect) const override;
};

// Any texture: a picture or a render target.
class RawImage : public Graphic {
 public:
  std::shared_ptr<Texture> texture;
  glm::vec4 uvRect{0, 0, 1, 1};  // x, y, width, height

  void BuildMesh(UiMesh& mesh, const Rect& rect) const override;
  float PreferredSize(int axis) const override;
};

// Signed distance from a point to a rounded rectangle (negative inside).
float RoundedRectDistance(glm::vec2 p, glm::vec2 center, glm::vec2 halfSize, float radius);

}  // namespace engine::ui
