#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/image.h"
#include "engine/ui/draw_list.h"

namespace engine {

class App;
class Camera;
class Mesh;
class Texture;
class RenderMaterial;
class MeshRenderer;
class SpriteRenderer;
class LineRenderer;
class Light;
class ParticleSystem;

// Draws one App's scene and UI with OpenGL 3.3 core (shaders kept to the
// GLSL ES 3.00 subset). Cameras draw in depth order, each with the main
// light's shadow map, opaque then blended surfaces, lines, sprites and the
// world-space and camera canvases; overlay canvases go on top. Needs the GL
// context current for its whole life; made by the window only.
class Renderer {
 public:
  explicit Renderer(App& app, bool gles = false);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // False when the shaders did not build (logged); then frames stay black.
  bool Ok() const { return ok_; }

  // One frame into the default framebuffer of this pixel size.
  void RenderFrame(int width, int height);
  // The default framebuffer's back buffer, rows top to bottom.
  Image ReadPixels(int width, int height) const;

  struct Stats {
    int cameras = 0;
    int drawCalls = 0;
    int uiBatches = 0;
    int64_t triangles = 0;
    // Pixels the screen's cameras drew into (the screen, or the scaled target).
    int sceneWidth = 0;
    int sceneHeight = 0;
  };
  const Stats& LastStats() const { return stats_; }

 private:
  struct Program {
    unsigned id = 0;
    std::unordered_map<std::string, int> locations;
    int Loc(const char* name);
  };
  struct GpuMesh {
    std::weak_ptr<Mesh> owner;
    uint64_t version = 0;
    unsigned vao = 0, vbo = 0, ibo = 0, boneVbo = 0;
  };
  struct GpuTexture {
    std::weak_ptr<Texture> owner;
    uint64_t version = 0;
    unsigned texture = 0, fbo = 0, depth = 0;
  };
  struct Item {
    const MeshRenderer* renderer = nullptr;
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<RenderMaterial> material;
    size_t submesh = 0;
    glm::mat4 model{1};
    const std::vector<glm::mat4>* instances = nullptr;
    const std::vector<glm::mat4>* bones = nullptr;
    bool castShadows = true;
    bool receiveShadows = true;
  };
  struct StreamVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
    glm::vec4 color;
  };
  struct StreamBuffers {
    unsigned vao = 0, vbo = 0, ibo = 0;
  };

  bool BuildPrograms();
  void Collect();
  std::vector<glm::mat4>& FrameMatrices();
  GpuMesh* Upload(const std::shared_ptr<Mesh>& mesh);
  GpuTexture* UploadTexture(const std::shared_ptr<Texture>& texture);
  unsigned TextureId(const std::shared_ptr<Texture>& texture);
  // Screen cameras draw into `screenFbo` with their viewport times `scale`.
  void RenderCamera(Camera& camera, unsigned screenFbo, float scale);
  // The off-screen target of the render scale, sized for this frame; false when incomplete.
  bool PrepareScaledTarget(int width, int height);
  bool RenderShadowMap(Camera& camera, Light& light);
  void DrawItem(Program& p, const Item& item, bool depthOnly);
  void SetMaterial(const RenderMaterial& m, bool receiveShadows);
  void DrawStream(const std::vector<StreamVertex>& vertices, const std::vector<uint32_t>& indices);
  void DrawSprites(Camera& camera);
  void DrawParticles(Camera& camera);
  void DrawLines(Camera& camera);
  void DrawUi(const ui::CanvasDrawList& list, const glm::mat4& matrix);
  void Purge();

  App& app_;
  bool gles_;
  bool ok_ = false;
  Program mesh_, depth_, ui_, particle_;
  struct GpuParticles {
    unsigned vao = 0, vbo = 0;
    uint64_t version = 0;
    size_t capacity = 0;
    int64_t lastFrame = 0;
  };
  std::unordered_map<int, GpuParticles> particleBuffers_;
  std::vector<const ParticleSystem*> particles_;
  unsigned quadVbo_ = 0;
  std::unordered_map<const Mesh*, GpuMesh> meshes_;
  std::unordered_map<const Texture*, GpuTexture> textures_;
  unsigned white_ = 0;
  unsigned instanceBuffer_ = 0;
  StreamBuffers stream_, uiStream_;
  unsigned shadowFbo_ = 0, shadowTexture_ = 0;
  int shadowSize_ = 0;
  glm::mat4 lightViewProj_{1};
  bool shadowReady_ = false;
  unsigned scaledFbo_ = 0, scaledColor_ = 0, scaledDepth_ = 0;
  int scaledWidth_ = 0, scaledHeight_ = 0;
  std::vector<Item> opaque_, transparent_;
  // Per-frame matrices that items point at (bone palettes, instance lists).
  std::deque<std::vector<glm::mat4>> frameMatrices_;
  size_t frameMatricesUsed_ = 0;
  std::vector<const SpriteRenderer*> sprites_;
  std::vector<const LineRenderer*> lines_;
  std::vector<ui::CanvasDrawList> uiLists_;
  Stats stats_;
  int64_t frames_ = 0;
  bool reportedError_ = false;
};

}  // namespace engine
