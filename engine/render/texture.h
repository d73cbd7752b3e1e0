#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/image.h"

namespace engine {

enum class TextureFormat { RGBA8, R8 };
enum class FilterMode { Point, Bilinear };
enum class WrapMode { Clamp, Repeat };

// Pixels on the CPU (rows top to bottom) that the renderer uploads when their
// version changes, or a render target that cameras draw into. Texture
// coordinates have v up: (0, 0) is the bottom-left of the picture.
class Texture {
 public:
  Texture(int width, int height, TextureFormat format = TextureFormat::RGBA8);

  static std::shared_ptr<Texture> FromImage(const Image& image);
  // A target for cameras (and a picture for raw images and materials).
  static std::shared_ptr<Texture> CreateRenderTarget(int width, int height, bool depth = true);
  // 1x1 white.
  static std::shared_ptr<Texture> White();

  int Width() const { return width_; }
  int Height() const { return height_; }
  TextureFormat Format() const { return format_; }
  bool IsRenderTarget() const { return renderTarget_; }
  bool HasDepth() const { return depth_; }

  // Bytes per pixel: 4 or 1. Empty for render targets.
  std::vector<uint8_t>& Data() { return data_; }
  const std::vector<uint8_t>& Data() const { return data_; }
  // Call after changing Data(); the renderer re-uploads.
  void MarkDirty() { ++version_; }
  uint64_t Version() const { return version_; }
  // Render targets only: new size (contents are lost).
  void Resize(int width, int height);

  // Render targets: cleared to this colour before the next frame draws.
  void RequestClear(const glm::vec4& color) { pendingClear_ = color; }
  std::optional<glm::vec4> TakePendingClear();

  Image ToImage() const;

  std::string name;
  FilterMode filter = FilterMode::Bilinear;
  WrapMode wrap = WrapMode::Clamp;

 private:
  int width_;
  int height_;
  TextureFormat format_;
  bool renderTarget_ = false;
  bool depth_ = false;
  std::vector<uint8_t> data_;
  uint64_t version_ = 1;
  std::optional<glm::vec4> pendingClear_;
};

// A picture region of a texture, as UI images and sprite renderers show it.
struct Sprite {
  std::shared_ptr<Texture> texture;
  // Region in texture coordinates (v up): x, y, width, height.
  glm::vec4 uvRect{0, 0, 1, 1};
  // Size in pixels (native size of a UI image).
  glm::vec2 size{0};
  // Nine-slice borders in pixels: left, bottom, right, top.
  glm::vec4 border{0};
  float pixelsPerUnit = 100;

  static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture);
};

}  // namespace engine
