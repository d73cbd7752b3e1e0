/*
 * Flattens the elements of the UI system's passes into one vertex, index and batch list per
 * canvas. Each element's graphic fills a scratch mesh, which is moved into canvas space, tinted,
 * faded and appended. Batches are cut where the texture or clip changes, and element order is kept
 * because it is the drawing order.
 */
#include "engine/ui/draw_list.h"

#include "engine/app.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

void BuildDrawLists(UiSystem& ui, std::vector<CanvasDrawList>& out) {
  App::Scope scope(ui.GetApp());
  const auto& passes = ui.Passes();
  out.resize(passes.size());
  UiMesh mesh;
  for (size_t p = 0; p < passes.size(); ++p) {
    const UiSystem::CanvasPass& pass = passes[p];
    CanvasDrawList& list = out[p];
    list.vertices.clear();
    list.indices.clear();
    list.batches.clear();
    list.canvas = pass.canvas;
    // The list is already emptied here, but mode, camera and root keep their earlier values, so
    // check canvas before using them.
    if (!pass.canvas) continue;
    list.mode = pass.canvas->renderMode;
    list.camera = list.mode == RenderMode::ScreenSpaceCamera ? pass.canvas->EventCamera() : nullptr;
    list.root = pass.canvas->RootMatrix();
    for (const UiSystem::Element& e : pass.elements) {
      if (!e.draw || e.alpha <= 0) continue;
      if (e.graphic->IsDestroyed() || !e.graphic->IsActiveAndEnabled()) continue;
      mesh.Clear();
      e.graphic->BuildMesh(mesh, e.local);
      if (mesh.indices.empty()) continue;
      // Group alpha scales opacity alone: a tint alpha of 0.5 with an element alpha of 0.5
      // multiplies the vertex alpha by 0.25.
      const glm::vec4 mul = e.graphic->tint * glm::vec4(1, 1, 1, e.alpha);
      bool clipped = e.clip >= 0;
      Rect clipRect;
      float clipRadius = 0;
      if (clipped) {
        const UiSystem::Clip& c = pass.clips[static_cast<size_t>(e.clip)];
        clipRect = c.bounds;
        clipRadius = c.canvasRadius;
        if (clipRect.width <= 0 || clipRect.height <= 0) continue;
      }
      // Plain-colour geometry ignores the texture, so it joins any batch.
      bool newBatch = list.batches.empty();
      if (!newBatch) {
        // Joining is tried with the last batch alone, since adding to an earlier one would draw
        // this element beneath those that came between.
        UiBatch& b = list.batches.back();
        bool textureFits = !mesh.texture || !b.texture || b.texture == mesh.texture;
        newBatch = !textureFits || b.clipped != clipped ||
                   (clipped && (!(b.clipRect == clipRect) || b.clipRadius != clipRadius));
        // A batch that began with plain geometry takes on the first texture that joins it. Its
        // earlier vertices carry kUiPlainFlag, which still marks them as untextured.
        if (!newBatch && !b.texture && mesh.texture) {
          b.texture = mesh.texture;
          b.textAtlas = mesh.textAtlas;
        }
      }
      if (newBatch) {
        UiBatch b;
        b.texture = mesh.texture;
        b.textAtlas = mesh.textAtlas;
        b.clipped = clipped;
        b.clipRect = clipRect;
        b.clipRadius = clipRadius;
        b.firstIndex = static_cast<uint32_t>(list.indices.size());
        list.batches.push_back(std::move(b));
      }
      auto base = static_cast<uint32_t>(list.vertices.size());
      for (UiVertex v : mesh.vertices) {
        v.position = glm::vec3(e.matrix * glm::vec4(v.position, 1));
        v.color *= mul;
        v.flags = !mesh.texture ? kUiPlainFlag : mesh.textAtlas ? kUiTextFlag : 0.0f;
        list.vertices.push_back(v);
      }
      // Mesh indices count from the mesh's own first vertex, so they are shifted by the vertices
      // already in the list.
      for (uint32_t i : mesh.indices) list.indices.push_back(base + i);
      list.batches.back().indexCount += static_cast<uint32_t>(mesh.indices.size());
    }
  }
}

}  // namespace engine::ui
