#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "games/bomb_maze/cell_type.h"

namespace engine {
class InstancedMeshRenderer;
class MeshRenderer;
class ParticleSystem;
class Texture;
}  // namespace engine

namespace game::Vadiduriz {

class TerrainTextureManager;

// A soft contact shadow around the maze's walls and crates, painted into a one-channel texture
// that the floor's material reads; rebuilt, at most once a frame, when a cell changes.
class TerrainAOTextureGenerator_MergedBlockShadow : public engine::Component {
 public:
  TerrainTextureManager* terrain = nullptr;
  engine::MeshRenderer* targetRenderer = nullptr;
  std::string aoTextureProperty = "_AOTex";
  std::string aoStrengthProperty = "_AOStrength";
  std::string aoDarknessProperty = "_AODarkness";
  std::string gridOriginProperty = "_GridOriginWS";
  std::string cellSizeProperty = "_CellSize";
  std::string gridWidthProperty = "_GridWidth";
  std::string gridHeightProperty = "_GridHeight";
  float aoStrength = 1;
  float aoDarkness = 0.75f;
  int pixelsPerCell = 16;
  float blurRadiusCells = 0.6f;
  float gamma = 1.8f;
  float intensity = 0.9f;
  bool keepSolidFull = true;
  // The floor's own colour, darkened by the shadow in the picture the floor shows.
  glm::vec4 floorColor{1};

  // The shadow, one byte per pixel, rows from the bottom like the grid.
  const std::vector<uint8_t>& Shadow() const { return _out; }
  int TextureWidth() const { return texWidth_; }
  int TextureHeight() const { return texHeight_; }
  // Builds the shadow now (the frame's update does it when dirty).
  void Rebuild();
  void MarkDirty() { _dirty = true; }
  int Rebuilds() const { return rebuilds_; }
  // The blur radius in pixels for the settings.
  static int BlurRadiusPixels(float blurRadiusCells, int pixelsPerCell);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void BoxBlur(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, int r, bool horizontal);
  void ApplyToFloor();

  std::vector<uint8_t> _mask, _tmp, _out;
  // The shadow as a texture for the floor's material, and the floor's picture.
  std::shared_ptr<engine::Texture> _aoTex;
  std::shared_ptr<engine::Texture> floorPicture_;
  int texWidth_ = 0, texHeight_ = 0;
  bool _dirty = true;
  bool subscribed_ = false;
  int rebuilds_ = 0;
};

// One particle at every block that borders open floor, re-emitted in full when a cell changes.
class TerrainEdgeParticles_FullRebuild : public engine::Component {
 public:
  TerrainTextureManager* terrain = nullptr;
  engine::ParticleSystem* edgeParticle = nullptr;
  float yOffset = -0.25f;
  int emitCount = 1;

  // The cells that get a particle now.
  std::vector<glm::ivec2> EdgeCells() const;
  void Rebuild();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  bool _needsRebuild = true;
  bool subscribed_ = false;
};

// Draws the maze's walls and crates, one instanced draw per kind, where their scenery objects
// stand (shaken, or hidden once a crate is gone).
class MazeBlockRenderer : public engine::Component {
 public:
  TerrainTextureManager* terrain = nullptr;
  engine::InstancedMeshRenderer* walls = nullptr;
  engine::InstancedMeshRenderer* crates = nullptr;

 protected:
  void LateUpdate() override;

 private:
  uint64_t version_ = ~0ull;
};

}  // namespace game::Vadiduriz
