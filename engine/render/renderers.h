#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/render/mesh.h"
#include "engine/render/render_material.h"
#include "engine/render/texture.h"

namespace engine {

class App;

// Draws a mesh at its object's transform; material i draws submesh i.
class MeshRenderer : public Component {
 public:
  std::shared_ptr<Mesh> sharedMesh;
  std::vector<std::shared_ptr<RenderMaterial>> sharedMaterials;
  bool castShadows = true;
  bool receiveShadows = true;

  RenderMaterial* GetMaterial() const {
    return sharedMaterials.empty() ? nullptr : sharedMaterials.front().get();
  }
  void SetMaterial(std::shared_ptr<RenderMaterial> material) {
    sharedMaterials.assign(1, std::move(material));
  }
};

// A strip of camera-facing quads through its points.
class LineRenderer : public Component {
 public:
  std::vector<glm::vec3> positions;
  // Off: the points are in the object's local space.
  bool useWorldSpace = true;
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  glm::vec4 startColor{1};
  glm::vec4 endColor{1};
  bool loop = false;
};

// A flat picture in its object's xy plane, facing -z, sized by its sprite's
// pixels per unit; drawn blended after opaque surfaces.
class SpriteRenderer : public Component {
 public:
  std::shared_ptr<Sprite> sprite;
  glm::vec4 color{1};
  bool flipX = false;
  bool flipY = false;
  int sortingOrder = 0;

  glm::vec2 WorldSize() const;
};

// A mesh whose vertices follow bones: vertex v is drawn with bones[boneIndices[v]]'s world
// matrix times that bone's bind pose (the inverse of its matrix in the mesh's space at rest).
// Without bones it draws as a plain mesh at its object.
class SkinnedMeshRenderer : public MeshRenderer {
 public:
  static constexpr size_t kMaxBones = 16;
  std::vector<Transform*> bones;
  std::vector<glm::mat4> bindPoses;
};

// One mesh drawn at many poses with one draw call (a grid of blocks); the matrices are in its
// object's space.
class InstancedMeshRenderer : public Component {
 public:
  std::shared_ptr<Mesh> sharedMesh;
  std::shared_ptr<RenderMaterial> material;
  std::vector<glm::mat4> matrices;
  bool castShadows = true;
  bool receiveShadows = true;
};

// Draws asked for by code for the current frame only (between frames: for
// the next one): meshes, instanced meshes and lines. Requests from an
// earlier frame are dropped.
class Graphics {
 public:
  static Graphics& Of(App& app);

  struct MeshDraw {
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<RenderMaterial> material;
    std::vector<glm::mat4> matrices;  // one per instance
    bool castShadows = true;
  };
  struct LineDraw {
    glm::vec3 a, b;
    glm::vec4 color;
    float width;
  };

  void DrawMesh(std::shared_ptr<Mesh> mesh, const glm::mat4& matrix,
                std::shared_ptr<RenderMaterial> material, bool castShadows = true);
  // One draw call for many copies of a mesh.
  void DrawMeshInstanced(std::shared_ptr<Mesh> mesh, std::shared_ptr<RenderMaterial> material,
                         std::vector<glm::mat4> matrices, bool castShadows = true);
  void DrawLine(const glm::vec3& a, const glm::vec3& b, const glm::vec4& color,
                float width = 0.02f);

  const std::vector<MeshDraw>& Meshes();
  const std::vector<LineDraw>& Lines();

  // Internal: the App this belongs to (set on first use).
  App* app = nullptr;

 private:
  void Refresh();
  int64_t frame_ = -1;
  std::vector<MeshDraw> meshes_;
  std::vector<LineDraw> lines_;
};

}  // namespace engine
