/*
 * Generates the triangles for images and decides whether a point hits their rounded shape.
 * BuildMesh picks a texture, fits the rectangle and emits quads or a fan through UiMesh, whose
 * helpers append to what is there until Clear. Every vertex of a rounded image also carries its
 * place within the whole shape, so the corners can be rounded per pixel however the shape was cut
 * up. HitTest applies the same radius limit through RoundedRectDistance.
 */
#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/scene_object.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

namespace {

// The position p may belong to a small piece, while shape is the full outline that gets rounded.
// With a radius of 0 the rounding fields keep their defaults.
UiVertex MakeVertex(glm::vec2 p, glm::vec2 uv, const glm::vec4& color, const Rect& shape,
                    float radius) {
  UiVertex v;
  v.position = glm::vec3(p, 0);
  v.uv = uv;
  v.color = color;
  if (radius > 0) {
    v.local = p - shape.Center();
    v.halfSize = shape.Size() * 0.5f;
    v.radius = radius;
  }
  return v;
}

float ClampRadius(float radius, const Rect& r) {
  // A radius can't exceed half the shorter side: 30 on a 100x40 rectangle becomes 20. The inner
  // max keeps the upper bound from going below 0, which std::clamp requires.
  return std::clamp(radius, 0.0f, std::max(0.0f, std::min(r.width, r.height) * 0.5f));
}

// Where a ray from the centre at `angle` (radians, 0 = +x) leaves the rectangle.
glm::vec2 RectEdgePoint(const Rect& r, float angle) {
  glm::vec2 c = r.Center();
  glm::vec2 d(std::cos(angle), std::sin(angle));
  float hx = r.width * 0.5f;
  float hy = r.height * 0.5f;
  // A ray parallel to a pair of sides never meets them, so a huge distance lets the other axis
  // win. For a 200x100 rectangle at 45 degrees, tx is about 141 and ty about 71, so the ray leaves
  // at (50, 50) from the centre.
  float tx = std::abs(d.x) > 1e-6f ? hx / std::abs(d.x) : 1e30f;
  float ty = std::abs(d.y) > 1e-6f ? hy / std::abs(d.y) : 1e30f;
  return c + d * std::min(tx, ty);
}

}  // namespace

void UiMesh::Clear() {
  vertices.clear();
  indices.clear();
  texture.reset();
  textAtlas = false;
}

// Here uv holds the low corner in x, y and the high corner in z, w, unlike uvRect, which holds a
// corner and a size.
void UiMesh::AddQuad(const Rect& r, const glm::vec4& uv, const glm::vec4& color, const Rect& shape,
                     float radius) {
  auto base = static_cast<uint32_t>(vertices.size());
  vertices.push_back(MakeVertex({r.x, r.y}, {uv.x, uv.y}, color, shape, radius));
  vertices.push_back(MakeVertex({r.x, r.YMax()}, {uv.x, uv.w}, color, shape, radius));
  vertices.push_back(MakeVertex({r.XMax(), r.YMax()}, {uv.z, uv.w}, color, shape, radius));
  vertices.push_back(MakeVertex({r.XMax(), r.y}, {uv.z, uv.y}, color, shape, radius));
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
}

void UiMesh::AddPolygon(const std::vector<glm::vec2>& points, const Rect& uvSpace,
                        const glm::vec4& uvRect, const glm::vec4& color, const Rect& shape,
                        float radius) {
  if (points.size() < 3) return;
  auto base = static_cast<uint32_t>(vertices.size());
  for (glm::vec2 p : points) {
    glm::vec2 t = uvSpace.width > 0 && uvSpace.height > 0 ? (p - uvSpace.Min()) / uvSpace.Size()
                                                          : glm::vec2(0);
    glm::vec2 uv(uvRect.x + (uvRect.z - uvRect.x) * t.x, uvRect.y + (uvRect.w - uvRect.y) * t.y);
    vertices.push_back(MakeVertex(p, uv, color, shape, radius));
  }
  // A fan around the first point, so the outline must be convex or wholly visible from that point.
  // Five points give the triangles 0-1-2, 0-2-3 and 0-3-4.
  for (uint32_t i = 1; i + 1 < points.size(); ++i) {
    indices.push_back(base);
    indices.push_back(base + i);
    indices.push_back(base + i + 1);
  }
}

RectTransform* Graphic::GetRectTransform() const {
  return RectOf(GetObject());
}

// Signed distance to the outline: negative inside, 0 on the edge, positive outside. With half size
// (50, 50) and radius 10, the point (50, 50) from the centre gives q = (10, 10) and 14.14 - 10 =
// 4.14, so the square corner lies outside.
float RoundedRectDistance(glm::vec2 p, glm::vec2 center, glm::vec2 halfSize, float radius) {
  glm::vec2 q = glm::abs(p - center) - halfSize + glm::vec2(radius);
  return glm::length(glm::max(q, glm::vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

void Image::SetNativeSize() {
  RectTransform* rt = GetRectTransform();
  if (!rt || !sprite) return;
  rt->SetSizeWithCurrentAnchors(Axis::Horizontal, sprite->size.x);
  rt->SetSizeWithCurrentAnchors(Axis::Vertical, sprite->size.y);
}

float Image::PreferredSize(int axis) const {
  if (!sprite) return -1;
  return sprite->size[axis];
}

bool Image::HitTest(glm::vec2 local, const Rect& rect) const {
  if (!rect.Contains(local)) return false;
  float r = ClampRadius(cornerRadius, rect);
  if (r <= 0) return true;
  return RoundedRectDistance(local, rect.Center(), rect.Size() * 0.5f, r) <= 0;
}

void Image::BuildMesh(UiMesh& mesh, const Rect& rectIn) const {
  mesh.texture = sprite ? sprite->texture : nullptr;
  glm::vec4 uvr = sprite ? sprite->uvRect : glm::vec4(0, 0, 1, 1);
  glm::vec4 uv(uvr.x, uvr.y, uvr.x + uvr.z, uvr.y + uvr.w);
  Rect rect = rectIn;
  if (preserveAspect && sprite && sprite->size.x > 0 && sprite->size.y > 0 && rect.width > 0 &&
      rect.height > 0) {
    // Shrinks one side and centres the result. A 200x100 sprite in a 300x300 rectangle has aspect
    // 2, so the height becomes 150 and y moves up by 75.
    float aspect = sprite->size.x / sprite->size.y;
    if (rect.width / rect.height > aspect) {
      float w = rect.height * aspect;
      rect.x += (rect.width - w) * 0.5f;
      rect.width = w;
    } else {
      float h = rect.width / aspect;
      rect.y += (rect.height - h) * 0.5f;
      rect.height = h;
    }
  }
  const float radius = ClampRadius(cornerRadius, rect);

  if (type == Type::Sliced && sprite && sprite->border != glm::vec4(0) && sprite->size.x > 0 &&
      sprite->size.y > 0) {
    glm::vec4 b = sprite->border;  // left, bottom, right, top in pixels
    // Borders wider than the rectangle are squeezed in proportion so they don't overlap. Borders
    // of 20 and 20 in a width of 30 scale by 0.75 to 15 each, leaving no middle column.
    float sx = rect.width < b.x + b.z ? rect.width / std::max(b.x + b.z, 1e-3f) : 1;
    float sy = rect.height < b.y + b.w ? rect.height / std::max(b.y + b.w, 1e-3f) : 1;
    float xs[4] = {rect.x, rect.x + b.x * sx, rect.XMax() - b.z * sx, rect.XMax()};
    float ys[4] = {rect.y, rect.y + b.y * sy, rect.YMax() - b.w * sy, rect.YMax()};
    // Texture cuts use the unsqueezed borders, so a squeezed corner still shows its whole piece of
    // the sprite.
    float us[4] = {uv.x, uv.x + (uv.z - uv.x) * b.x / sprite->size.x,
                   uv.z - (uv.z - uv.x) * b.z / sprite->size.x, uv.z};
    float vs[4] = {uv.y, uv.y + (uv.w - uv.y) * b.y / sprite->size.y,
                   uv.w - (uv.w - uv.y) * b.w / sprite->size.y, uv.w};
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) {
        Rect cell = Rect::MinMax({xs[x], ys[y]}, {xs[x + 1], ys[y + 1]});
        if (cell.width <= 0 || cell.height <= 0) continue;
        // Passing the whole rect as the shape rounds the image's outer corners, not those of each
        // cell.
        mesh.AddQuad(cell, {us[x], vs[y], us[x + 1], vs[y + 1]}, color, rect, radius);
      }
    return;
  }

  if (type == Type::Filled) {
    float f = std::clamp(fillAmount, 0.0f, 1.0f);
    if (f <= 0) return;
    if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
      int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
      glm::vec2 mn = rect.Min(), mx = rect.Max();
      glm::vec2 uvMin(uv.x, uv.y), uvMax(uv.z, uv.w);
      // Origin 0 keeps the low edge and other values keep the high one. Position and texture are
      // cut by the same fraction, so the picture is uncovered rather than squashed: 0.25 of a
      // width of 200 shows a quarter of the image in 50 units.
      if (fillOrigin == 0) {
        mx[axis] = mn[axis] + (mx[axis] - mn[axis]) * f;
        uvMax[axis] = uvMin[axis] + (uvMax[axis] - uvMin[axis]) * f;
      } else {
        mn[axis] = mx[axis] - (mx[axis] - mn[axis]) * f;
        uvMin[axis] = uvMax[axis] - (uvMax[axis] - uvMin[axis]) * f;
      }
      mesh.AddQuad(Rect::MinMax(mn, mx), {uvMin.x, uvMin.y, uvMax.x, uvMax.y}, color, rect, radius);
      return;
    }
    // A full turn would start and end the fan at the same edge point, so a plain quad covers it.
    if (f >= 1) {
      mesh.AddQuad(rect, uv, color, rect, radius);
      return;
    }
    // Radial: a fan from the centre over the swept part of the rectangle.
    constexpr float kPi = 3.14159265358979f;
    // Origins 0 to 3 start at the bottom, right, top and left. Angles grow anticlockwise with y
    // up, hence the negative sweep for clockwise.
    float start = (-90.0f + 90.0f * static_cast<float>(std::clamp(fillOrigin, 0, 3))) * kPi / 180;
    float sweep = f * 2 * kPi * (fillClockwise ? -1.0f : 1.0f);
    // The outline runs from the centre to the start point, the corners passed, and the end point.
    // On a square, an anticlockwise quarter from the bottom visits the bottom middle, the
    // lower-right corner and the right middle.
    std::vector<glm::vec2> pts{rect.Center(), RectEdgePoint(rect, start)};
    // Corners in sweep order.
    float cornerAngles[4];
    glm::vec2 c = rect.Center();
    glm::vec2 corners[4] = {
        {rect.XMax(), rect.YMax()}, {rect.x, rect.YMax()}, {rect.x, rect.y}, {rect.XMax(), rect.y}};
    struct Hit {
      float t;
      glm::vec2 p;
    };
    std::vector<Hit> hits;
    for (int i = 0; i < 4; ++i) {
      cornerAngles[i] = std::atan2(corners[i].y - c.y, corners[i].x - c.x);
      float d = cornerAngles[i] - start;
      // Distance along the sweep direction, in [0, 2pi).
      float along = fillClockwise ? -d : d;
      // fmod keeps the sign, so negative results get a full turn added. Clockwise from -90
      // degrees, a corner at 45 gives -135, which becomes 225.
      along = std::fmod(along, 2 * kPi);
      if (along < 0) along += 2 * kPi;
      if (along > 1e-5f && along < std::abs(sweep)) hits.push_back({along, corners[i]});
    }
    // The corners are listed from the upper right, not from the start angle. Unsorted, the fan's
    // triangles could overlap or cross.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.t < b.t; });
    for (const Hit& h : hits) pts.push_back(h.p);
    pts.push_back(RectEdgePoint(rect, start + sweep));
    mesh.AddPolygon(pts, rect, uv, color, rect, radius);
    return;
  }
  mesh.AddQuad(rect, uv, color, rect, radius);
}

void RawImage::BuildMesh(UiMesh& mesh, const Rect& rect) const {
  mesh.texture = texture;
  mesh.AddQuad(rect, {uvRect.x, uvRect.y, uvRect.x + uvRect.z, uvRect.y + uvRect.w}, color);
}

float RawImage::PreferredSize(int axis) const {
  // A negative size stands for having no texture to measure, as in Image::PreferredSize.
  if (!texture) return -1;
  return static_cast<float>(axis == 0 ? texture->Width() : texture->Height());
}

}  // namespace engine::ui
