/*
 * Derives three visuals from the maze grid: a blurred block shadow baked into the floor picture,
 * particles on the blocks that border open floor, and instance matrices for walls and crates. The
 * first two listen to OnCellChanged and merely set a flag, so many changes between two updates
 * cost one rebuild. The block renderer instead compares the terrain's scenery version, which also
 * moves during shakes. All of them read the grid and leave it unchanged.
 */
#include "games/bomb_maze/terrain_visuals.h"

#include <algorithm>
#include <cmath>

#include "engine/particle_system.h"
#include "engine/render/render_material.h"
#include "engine/render/renderers.h"
#include "engine/render/texture.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "engine/transform.h"
#include "games/bomb_maze/terrain_texture_manager.h"

namespace game::Vadiduriz {

// --- Shadow texture

int TerrainAOTextureGenerator_MergedBlockShadow::BlurRadiusPixels(float blurRadiusCells,
                                                                  int pixelsPerCell) {
  const int r = static_cast<int>(
      engine::text::RoundHalfEvenF(blurRadiusCells * static_cast<float>(pixelsPerCell)));
  // The radius is at least one pixel, so the blur window spans three pixels or more.
  return r < 2 ? 1 : r;
}

void TerrainAOTextureGenerator_MergedBlockShadow::OnEnable() {
  _dirty = true;
  // The flag keeps a repeated enable from adding a second handler.
  if (terrain && !subscribed_) {
    subscribed_ = true;
    terrain->OnCellChanged.Add(this, [this](int, int, CellType, CellType) { _dirty = true; });
  }
}

void TerrainAOTextureGenerator_MergedBlockShadow::OnDisable() {
  // The handler captures this object, so it has to be removed while the object still exists.
  if (terrain && subscribed_) terrain->OnCellChanged.RemoveAll(this);
  subscribed_ = false;
}

void TerrainAOTextureGenerator_MergedBlockShadow::Update() {
  // The flag survives while the terrain or the renderer is unset, so assigning them later still
  // triggers the rebuild.
  if (!_dirty || !terrain || !targetRenderer) return;
  _dirty = false;
  Rebuild();
}

// Averages 2r + 1 pixels along rows or columns; running it once each way gives a square blur. The
// input and output must be different buffers, because pixels behind the current one are read again
// when they leave the window.
void TerrainAOTextureGenerator_MergedBlockShadow::BoxBlur(const std::vector<uint8_t>& in,
                                                          std::vector<uint8_t>& out, int r,
                                                          bool horizontal) {
  const int w = texWidth_, h = texHeight_;
  const int lines = horizontal ? h : w;
  const int length = horizontal ? w : h;
  const int window = 2 * r + 1;
  auto at = [&](int line, int i) {
    // Beyond the border the edge pixel repeats, so blocks at the rim do not fade towards the
    // outside.
    i = std::clamp(i, 0, length - 1);
    return horizontal ? in[static_cast<size_t>(line) * w + i]
                      : in[static_cast<size_t>(i) * w + line];
  };
  for (int line = 0; line < lines; ++line) {
    int sum = 0;
    for (int i = -r; i <= r; ++i) sum += at(line, i);
    for (int i = 0; i < length; ++i) {
      const auto v = static_cast<uint8_t>(sum / window);
      if (horizontal)
        out[static_cast<size_t>(line) * w + i] = v;
      else
        out[static_cast<size_t>(i) * w + line] = v;
      sum += at(line, i + r + 1) - at(line, i - r);
    }
  }
}

void TerrainAOTextureGenerator_MergedBlockShadow::Rebuild() {
  if (!terrain) return;
  ++rebuilds_;
  const int ppc = std::max(pixelsPerCell, 1);
  const int w = terrain->width * ppc, h = terrain->height * ppc;
  const size_t n = static_cast<size_t>(w) * h;
  // Buffers and textures are replaced only when the size changes; otherwise their contents are
  // overwritten. A texture is at least one pixel each way, even for an empty grid.
  if (w != texWidth_ || h != texHeight_ || _mask.size() != n) {
    texWidth_ = w;
    texHeight_ = h;
    _mask.assign(n, 0);
    _tmp.assign(n, 0);
    _out.assign(n, 0);
    _aoTex = std::make_shared<engine::Texture>(std::max(w, 1), std::max(h, 1),
                                               engine::TextureFormat::R8);
    _aoTex->name = "MazeShadow";
    floorPicture_ = std::make_shared<engine::Texture>(std::max(w, 1), std::max(h, 1));
    floorPicture_->name = "MazeFloor";
  }
  if (n == 0) return;
  // The buffer is reused, so cells opened since the last rebuild must lose their old coverage.
  std::fill(_mask.begin(), _mask.end(), 0);
  for (int y = 0; y < terrain->height; ++y)
    for (int x = 0; x < terrain->width; ++x) {
      if (terrain->GetCellType(x, y) == CellType::Air) continue;
      for (int py = 0; py < ppc; ++py)
        std::fill_n(_mask.begin() + static_cast<std::ptrdiff_t>((y * ppc + py)) * w + x * ppc, ppc,
                    255);
    }
  const int r = BlurRadiusPixels(blurRadiusCells, ppc);
  BoxBlur(_mask, _tmp, r, true);
  BoxBlur(_tmp, _out, r, false);
  // The blur also lightens the inside of blocks near their edges. Taking the larger value restores
  // full shadow there and keeps the soft fringe outside.
  if (keepSolidFull)
    for (size_t i = 0; i < n; ++i) _out[i] = std::max(_out[i], _mask[i]);
  for (size_t i = 0; i < n; ++i) {
    // Gamma bends the fringe and leaves 0 and full coverage in place: with intensity 1 and gamma
    // 2, a value of 128 drops to 64.
    const float v = 255 * intensity * std::pow(static_cast<float>(_out[i]) / 255.0f, gamma);
    _out[i] = static_cast<uint8_t>(std::clamp(engine::text::RoundHalfEvenF(v), 0.0f, 255.0f));
  }
  ApplyToFloor();
}

void TerrainAOTextureGenerator_MergedBlockShadow::ApplyToFloor() {
  // Texture rows run top to bottom; the shadow's rows from the bottom.
  const int w = texWidth_, h = texHeight_;
  std::vector<uint8_t>& shadow = _aoTex->Data();
  std::vector<uint8_t>& picture = floorPicture_->Data();
  for (int row = 0; row < h; ++row) {
    const size_t from = static_cast<size_t>(row) * w;
    // With four rows, row 0 lands in row 3.
    const size_t to = static_cast<size_t>(h - 1 - row) * w;
    std::copy_n(_out.begin() + static_cast<std::ptrdiff_t>(from), w,
                shadow.begin() + static_cast<std::ptrdiff_t>(to));
    for (int x = 0; x < w; ++x) {
      // At full coverage, a strength of 0.8 and a darkness of 0.5 give 0.4, which leaves 60
      // percent of the floor colour.
      const float dark = aoStrength * aoDarkness * static_cast<float>(_out[from + x]) / 255.0f;
      const float k = std::clamp(1 - dark, 0.0f, 1.0f);
      uint8_t* p = &picture[(to + x) * 4];
      for (int c = 0; c < 3; ++c)
        p[c] = static_cast<uint8_t>(std::clamp(floorColor[c] * k, 0.0f, 1.0f) * 255 + 0.5f);
      p[3] = 255;
    }
  }
  _aoTex->MarkDirty();
  floorPicture_->MarkDirty();
  if (!targetRenderer) return;
  engine::RenderMaterial* material = targetRenderer->GetMaterial();
  if (!material) return;
  material->texture = floorPicture_;
  // The floor colour is already baked into the picture, so a white material keeps it from being
  // tinted twice.
  material->color = glm::vec4(1);
  // The named values a floor shader reads.
  const glm::vec3 origin = terrain->GetTransform().Position();
  material->SetFloat(aoStrengthProperty, aoStrength);
  material->SetFloat(aoDarknessProperty, aoDarkness);
  material->SetVector(gridOriginProperty, {origin.x, origin.y, origin.z, 0});
  material->SetFloat(cellSizeProperty, terrain->cellSize);
  material->SetFloat(gridWidthProperty, static_cast<float>(terrain->width));
  material->SetFloat(gridHeightProperty, static_cast<float>(terrain->height));
}

// --- Edge particles

void TerrainEdgeParticles_FullRebuild::OnEnable() {
  _needsRebuild = true;
  if (terrain && !subscribed_) {
    subscribed_ = true;
    terrain->OnCellChanged.Add(this,
                               [this](int, int, CellType, CellType) { _needsRebuild = true; });
  }
}

void TerrainEdgeParticles_FullRebuild::OnDisable() {
  if (terrain && subscribed_) terrain->OnCellChanged.RemoveAll(this);
  subscribed_ = false;
}

std::vector<glm::ivec2> TerrainEdgeParticles_FullRebuild::EdgeCells() const {
  std::vector<glm::ivec2> cells;
  if (!terrain) return cells;
  // The outermost ring of cells is left out, so the border of the maze emits nothing.
  for (int y = 1; y < terrain->height - 1; ++y)
    for (int x = 1; x < terrain->width - 1; ++x) {
      if (terrain->GetCellType(x, y) == CellType::Air) continue;
      for (const glm::ivec2& d : DIR) {
        const int nx = x + d.x, ny = y + d.y;
        if (terrain->InGrid(nx, ny) && terrain->GetCellType(nx, ny) == CellType::Air) {
          cells.push_back({x, y});
          // One open side is enough; stopping here lists a block once, however many open
          // neighbours it has.
          break;
        }
      }
    }
  return cells;
}

void TerrainEdgeParticles_FullRebuild::Rebuild() {
  _needsRebuild = false;
  if (!edgeParticle || !terrain) return;
  // Particles of the previous layout go first, or blocks that are gone would keep theirs.
  edgeParticle->Clear();
  for (const glm::ivec2& c : EdgeCells()) {
    glm::vec3 p = terrain->CellCenterWorld(c.x, c.y);
    p.y += yOffset;
    // A single emitter serves all edge cells by moving to one, emitting and moving on, so it ends
    // up at the last cell.
    edgeParticle->GetTransform().SetPosition(p);
    edgeParticle->Emit(emitCount);
  }
}

void TerrainEdgeParticles_FullRebuild::LateUpdate() {
  if (_needsRebuild) Rebuild();
}

// --- Blocks

void MazeBlockRenderer::LateUpdate() {
  // While the version stands still, the matrices of the last pass remain valid.
  if (!terrain || terrain->SceneryVersion() == version_) return;
  version_ = terrain->SceneryVersion();
  if (walls) walls->matrices.clear();
  if (crates) crates->matrices.clear();
  // Instance matrices are relative to this renderer, so world poses are brought into its space.
  const glm::mat4 toLocal = glm::inverse(GetTransform().WorldMatrix());
  // The blocks share a parent: its pose is worked out once.
  const engine::Transform* parent = nullptr;
  glm::mat4 parentToLocal(1);
  for (int y = 0; y < terrain->height; ++y)
    for (int x = 0; x < terrain->width; ++x) {
      engine::SceneObject* o = terrain->CellObject(x, y);
      // Crates that were destroyed keep their object but are inactive, and are skipped here.
      if (!o || !o->ActiveSelf()) continue;
      engine::InstancedMeshRenderer* target =
          terrain->GetCellType(x, y) == CellType::Solid ? walls : crates;
      if (!target) continue;
      const engine::Transform& t = o->GetTransform();
      // The product is recomputed when the parent differs from the previous block's. A block
      // without a parent has its local matrix as its world matrix, so toLocal alone is enough.
      if (t.Parent() != parent || !parent) {
        parent = t.Parent();
        parentToLocal = parent ? toLocal * parent->WorldMatrix() : toLocal;
      }
      target->matrices.push_back(parentToLocal * t.LocalMatrix());
    }
}

}  // namespace game::Vadiduriz
