#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect.h"

namespace engine::ui {

class UiSystem;

// A run of triangles with one texture and one clip.
struct UiBatch {
  std::shared_ptr<Texture> texture;  // none: plain colour
  bool textAtlas = false;
  bool clipped = false;
  Rect clipRect;  // canvas space
  float clipRadius = 0;
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

// What one root canvas draws: vertices in canvas space, tinted and faded,
// in drawing order.
struct CanvasDrawList {
  Canvas* canvas = nullptr;
  RenderMode mode = RenderMode::ScreenSpaceOverlay;
  Camera* camera = nullptr;  // camera mode: the camera it goes with
  glm::mat4 root{1};         // canvas space to screen pixels or the world
  std::vector<UiVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<UiBatch> batches;
};

// Builds the draw lists of the UI system's last pass (run UpdateCanvases
// first). Reuses the lists' storage.
void BuildDrawLists(UiSystem& ui, std::vector<CanvasDrawList>& out);

}  // namespace engine::ui
