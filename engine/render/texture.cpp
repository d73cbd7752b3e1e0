/*
 * Creates textures with CPU pixels or as render targets with a size only, and converts them to and
 * from images. A change of target size raises the version, which is how users of the texture
 * notice it.
 */
#include "engine/render/texture.h"

#include <algorithm>

namespace engine {

namespace {
// Negative sizes become 0, which keeps the size_t product in the constructor from wrapping.
int Clamp(int v) {
  return std::clamp(v, 0, 16384);
}
}  // namespace

Texture::Texture(int width, int height, TextureFormat format)
    : width_(Clamp(width)), height_(Clamp(height)), format_(format) {
  size_t bpp = format == TextureFormat::RGBA8 ? 4 : 1;
  data_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * bpp, 0);
}

std::shared_ptr<Texture> Texture::FromImage(const Image& image) {
  auto t = std::make_shared<Texture>(image.width, image.height);
  // On a size mismatch the texture keeps its zeroed pixels.
  if (image.pixels.size() == t->data_.size()) t->data_ = image.pixels;
  return t;
}

std::shared_ptr<Texture> Texture::CreateRenderTarget(int width, int height, bool depth) {
  // Built empty so that no CPU pixels are allocated; the real size, at least 1x1, is set
  // afterwards.
  auto t = std::make_shared<Texture>(0, 0);
  t->width_ = std::max(1, Clamp(width));
  t->height_ = std::max(1, Clamp(height));
  t->renderTarget_ = true;
  t->depth_ = depth;
  return t;
}

std::shared_ptr<Texture> Texture::White() {
  auto t = std::make_shared<Texture>(1, 1);
  std::fill(t->data_.begin(), t->data_.end(), uint8_t{255});
  t->name = "white";
  return t;
}

void Texture::Resize(int width, int height) {
  if (!renderTarget_) return;
  width = std::max(1, Clamp(width));
  height = std::max(1, Clamp(height));
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  ++version_;
}

// Hands a clear request over once; later calls get nothing until the next request.
std::optional<glm::vec4> Texture::TakePendingClear() {
  auto c = pendingClear_;
  pendingClear_.reset();
  return c;
}

Image Texture::ToImage() const {
  Image img(width_, height_);
  if (renderTarget_) return img;
  if (format_ == TextureFormat::RGBA8) {
    img.pixels = data_;
  } else {
    for (size_t i = 0; i < data_.size(); ++i) {
      // One-channel data becomes the alpha of white: 128 turns into (255, 255, 255, 128).
      img.pixels[i * 4 + 0] = img.pixels[i * 4 + 1] = img.pixels[i * 4 + 2] = 255;
      img.pixels[i * 4 + 3] = data_[i];
    }
  }
  return img;
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture> texture) {
  auto s = std::make_shared<Sprite>();
  if (texture) s->size = glm::vec2(texture->Width(), texture->Height());
  s->texture = std::move(texture);
  return s;
}

}  // namespace engine
