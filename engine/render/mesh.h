#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

struct Submesh {
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

// Triangles on the CPU; the renderer uploads them when the version changes.
// A triangle's corners run so that (b - a) x (c - a) points out of its front.
class Mesh {
 public:
  std::string name;
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;  // one per position, or empty
  std::vector<glm::vec2> uvs;      // one per position, or empty
  std::vector<glm::vec4> colors;   // one per position, or empty (white)
  std::vector<uint32_t> indices;
  // Skinning: the bone each vertex follows, one per position, or empty.
  std::vector<uint8_t> boneIndices;
  // Index ranges drawn with the renderer's materials in order; empty: one for all.
  std::vector<Submesh> submeshes;

  // Call after editing; the renderer re-uploads.
  void MarkDirty() { ++version_; }
  uint64_t Version() const { return version_; }
  // Smooth normals from the triangles.
  void RecalculateNormals();
  // Flips triangles whose winding disagrees with their vertex normals.
  void FixWinding();
  // Drops indices that point outside the positions (with a warning) and
  // fills missing attributes; true when the mesh was already sound.
  bool Validate();
  glm::vec3 BoundsMin() const;
  glm::vec3 BoundsMax() const;
  size_t SubmeshCount() const { return submeshes.empty() ? 1 : submeshes.size(); }
  Submesh GetSubmesh(size_t i) const;

  // Primitives, centred on the origin (y up).
  static std::shared_ptr<Mesh> Box(glm::vec3 size = glm::vec3(1));
  static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
  // Total height, ends included.
  static std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2, int segments = 24,
                                       int rings = 8);
  static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2, int segments = 24);
  // In the xz plane facing up.
  static std::shared_ptr<Mesh> Plane(glm::vec2 size = glm::vec2(10), int subdivisions = 1);
  // In the xy plane facing -z (towards a camera looking along +z).
  static std::shared_ptr<Mesh> Quad(glm::vec2 size = glm::vec2(1));

 private:
  uint64_t version_ = 1;
};

}  // namespace engine
