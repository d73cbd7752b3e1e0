/*
 * Converts sprite sizes to world units and holds the draws that code requests for one frame. Every
 * draw or read goes through Refresh first, so old requests are dropped on the first use in a new
 * frame.
 */
#include "engine/render/renderers.h"

#include <cmath>

#include "engine/app.h"

namespace engine {

glm::vec2 SpriteRenderer::WorldSize() const {
  if (!sprite) return glm::vec2(0);
  // A zero or negative scale falls back to 100, so 200 pixels span 2 units.
  float ppu = sprite->pixelsPerUnit > 0 ? sprite->pixelsPerUnit : 100;
  return sprite->size / ppu;
}

Graphics& Graphics::Of(App& app) {
  Graphics& g = app.State<Graphics>();
  g.app = &app;
  return g;
}

void Graphics::Refresh() {
  // Asked for between frames: for the next one.
  int64_t frame = app ? app->GetTime().frameCount + (app->InFrame() ? 0 : 1) : 0;
  // A request made between frames at count 7 is filed under 8, so it survives reads during frame
  // 8.
  if (frame == frame_) return;
  frame_ = frame;
  meshes_.clear();
  lines_.clear();
}

void Graphics::DrawMesh(std::shared_ptr<Mesh> mesh, const glm::mat4& matrix,
                        std::shared_ptr<RenderMaterial> material, bool castShadows) {
  DrawMeshInstanced(std::move(mesh), std::move(material), {matrix}, castShadows);
}

void Graphics::DrawMeshInstanced(std::shared_ptr<Mesh> mesh,
                                 std::shared_ptr<RenderMaterial> material,
                                 std::vector<glm::mat4> matrices, bool castShadows) {
  Refresh();
  if (!mesh || !material || matrices.empty()) return;
  meshes_.push_back({std::move(mesh), std::move(material), std::move(matrices), castShadows});
}

void Graphics::DrawLine(const glm::vec3& a, const glm::vec3& b, const glm::vec4& color,
                        float width) {
  Refresh();
  // NaN would pass the <= 0 test alone.
  if (!std::isfinite(width) || width <= 0) return;
  lines_.push_back({a, b, color, width});
}

const std::vector<Graphics::MeshDraw>& Graphics::Meshes() {
  // Without this, a frame with no requests would return the previous frame's lines.
  Refresh();
  return meshes_;
}

const std::vector<Graphics::LineDraw>& Graphics::Lines() {
  Refresh();
  return lines_;
}

}  // namespace engine
