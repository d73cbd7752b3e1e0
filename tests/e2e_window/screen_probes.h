#pragma once

// Region probes for screenshots: mean colour and how much the luminance varies (text and edges
// raise it), over a region given in fractions of the image with y from the top.

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "engine/image.h"

namespace testsupport {

struct RegionStats {
  glm::vec3 mean{0};
  float lumaSpread = 0;  // standard deviation of luminance
};

inline float Luma(glm::vec3 c) {
  return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

inline RegionStats Stats(const engine::Image& image, float x0, float y0, float x1, float y1) {
  int ax = static_cast<int>(x0 * image.width), bx = static_cast<int>(x1 * image.width);
  int ay = static_cast<int>(y0 * image.height), by = static_cast<int>(y1 * image.height);
  glm::dvec3 sum{0};
  double l = 0, l2 = 0;
  int n = 0;
  for (int y = std::max(ay, 0); y < std::min(by, image.height); ++y)
    for (int x = std::max(ax, 0); x < std::min(bx, image.width); ++x) {
      const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
      glm::dvec3 c{p[0] / 255.0, p[1] / 255.0, p[2] / 255.0};
      double luma = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
      sum += c;
      l += luma;
      l2 += luma * luma;
      ++n;
    }
  RegionStats s;
  if (n == 0) return s;
  s.mean = glm::vec3(sum / static_cast<double>(n));
  double mean = l / n;
  s.lumaSpread = static_cast<float>(std::sqrt(std::max(0.0, l2 / n - mean * mean)));
  return s;
}

}  // namespace testsupport
