#pragma once

#include <cstdint>
#include <vector>

namespace engine {

// An 8-bit RGBA picture held on the CPU, rows from top to bottom.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes

  Image() = default;
  Image(int w, int h) : width(w > 0 ? w : 0), height(h > 0 ? h : 0) {
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  }

  bool Empty() const { return width == 0 || height == 0; }
  // Null outside the picture.
  uint8_t* Pixel(int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return nullptr;
    return &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                   4];
  }
  const uint8_t* Pixel(int x, int y) const { return const_cast<Image*>(this)->Pixel(x, y); }
};

}  // namespace engine
