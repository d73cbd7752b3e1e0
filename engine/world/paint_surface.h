#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/image.h"

namespace engine {

class Mesh;
class Texture;
struct Ray;

using PaintColor = glm::u8vec4;

// The colour a brush lays down: each channel rounded to 8 bits.
PaintColor ToPaintColor(const glm::vec4& color);

// Where a ray meets a mesh: the triangle, the distance along the ray, the hit on the mesh as
// drawn (world) and the same spot of the mesh at rest (in the mesh's own space).
struct MeshRayHit {
  int triangle = -1;
  float distance = 0;
  glm::vec3 barycentric{0};
  glm::vec3 worldPoint{0};
  glm::vec3 worldNormal{0, 1, 0};
  glm::vec3 restPoint{0};
  glm::vec2 uv{0};
};

// The paint of one UV-mapped mesh: a texture with one texel per point of the mesh's UV layout
// (the layout must not overlap), where each texel knows the point of the mesh surface at rest
// that it shows. A sphere brush paints the texels whose surface points lie within its radius,
// a line a swept sphere. Brush centres are snapped to a grid of kGrid metres in the mesh's
// space, so a stroke that reaches another peer through a different transform still paints the
// same texels there: the same strokes give bit-identical pictures on every peer.
class PaintSurface {
 public:
  static constexpr float kGrid = 1.0f / 1024.0f;

  // Texels of `mesh` at width x height, showing `base` (scaled to fit) or white.
  PaintSurface(const Mesh& mesh, int width, int height, const Image* base = nullptr);

  static glm::vec3 Snap(const glm::vec3& p);

  const std::shared_ptr<Texture>& GetTexture() const { return texture_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Texels that show a point of the mesh (seams padded included).
  size_t CoveredTexels() const { return texels_.size(); }

  // Paints every texel whose surface point lies within `radius` of `centre` (the mesh's space,
  // snapped); returns how many.
  int PaintSphere(const glm::vec3& centre, float radius, PaintColor color);
  // The swept sphere from `a` to `b`.
  int PaintLine(const glm::vec3& a, const glm::vec3& b, float radius, PaintColor color);
  // Back to the base picture.
  void Clear();

  // RGBA8, rows top to bottom (the texture's own bytes).
  const std::vector<uint8_t>& Pixels() const;
  // A hash of the pixels (FNV-1a), for comparing pictures.
  uint64_t PixelHash() const;

  // The nearest hit of `ray` (world) with the mesh drawn with its vertices at `worldPositions`
  // (one per vertex of the mesh, in the same order), within maxDistance; front faces only.
  bool Raycast(const Ray& ray, std::span<const glm::vec3> worldPositions, float maxDistance,
               MeshRayHit& hit) const;

 private:
  struct Texel {
    glm::vec3 point;
    uint32_t pixel;  // index into the picture
  };
  template <class Inside>
  int Stamp(const glm::vec3& lo, const glm::vec3& hi, PaintColor color, Inside inside);
  void BuildGrid();

  int width_;
  int height_;
  std::vector<glm::vec3> restPositions_;
  std::vector<glm::vec2> uvs_;
  std::vector<uint32_t> indices_;
  std::vector<Texel> texels_;
  std::vector<uint8_t> base_;
  std::shared_ptr<Texture> texture_;
  // Texels bucketed in a grid of cells over the mesh's bounds.
  glm::vec3 gridMin_{0};
  float cell_ = 0.1f;
  glm::ivec3 cells_{1};
  std::vector<uint32_t> cellStart_;
  std::vector<uint32_t> cellTexels_;
};

}  // namespace engine
