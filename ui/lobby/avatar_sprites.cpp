/*
 * Paints the portraits in memory, pixel by pixel, by blending simple shapes in a fixed order over
 * the shirt colour, and wraps each picture in a sprite. The sprites are kept in the App's state
 * and made on the first request, so later calls return the same list.
 */
#include "ui/lobby/avatar_sprites.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "core/app/character_looks.h"
#include "core/app/character_model_config.h"
#include "engine/app.h"
#include "engine/image.h"
#include "engine/render/texture.h"

namespace game {

namespace {

constexpr int kSize = 128;
constexpr glm::vec4 kEyes{0.11f, 0.10f, 0.13f, 1};

struct Sprites {
  std::vector<std::shared_ptr<engine::Sprite>> list;
};

// Coverage of a disc at a pixel, with one pixel of soft edge.
float Disc(glm::vec2 p, glm::vec2 centre, float radius) {
  // With radius 5, a pixel 4.5 from the centre gets 1, one at 5 gets 0.5 and one at 5.5 gets 0.
  return std::clamp(radius - glm::length(p - centre) + 0.5f, 0.0f, 1.0f);
}

// Coverage of a rounded box from its signed distance d, negative inside; half already includes the
// rounded corners. For half {38, 36} and radius 16 the centre gives q = {-22, -20} and d = -20 -
// 16 = -36, so full coverage.
float Box(glm::vec2 p, glm::vec2 centre, glm::vec2 half, float radius) {
  glm::vec2 q = glm::abs(p - centre) - half + radius;
  float d = glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, q.y), 0.0f) - radius;
  return std::clamp(0.5f - d, 0.0f, 1.0f);
}

void Blend(glm::vec4& pixel, glm::vec4 color, float coverage) {
  pixel = glm::mix(pixel, color, coverage * color.a);
}

// A face in the look's colours on a disc of its shirt colour; the bot gets a visor.
engine::Image Portrait(int look) {
  const CharacterLookColors c = CharacterLookColorsOf(look - 1);
  const bool bot = look == 0;
  engine::Image image(kSize, kSize);
  const glm::vec2 mid(kSize / 2.0f);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const glm::vec2 p(x + 0.5f, y + 0.5f);  // y down
      const float outer = Disc(p, mid, kSize / 2.0f - 1);
      if (outer <= 0) continue;
      glm::vec4 px = c.top;
      if (bot) {
        Blend(px, c.skin, Box(p, {64, 70}, {38, 36}, 16));
        // The visor is the shirt colour laid back over the face, so it has to follow the face and
        // precede the eyes.
        Blend(px, c.top, Box(p, {64, 62}, {30, 11}, 10));
        Blend(px, c.hair, Disc(p, {50, 62}, 6));
        Blend(px, c.hair, Disc(p, {78, 62}, 6));
        Blend(px, c.skin, Box(p, {64, 26}, {3, 10}, 2));
        Blend(px, c.hair, Disc(p, {64, 16}, 6));
      } else {
        Blend(px, c.skin, Disc(p, {64, 72}, 36));
        // Hair over the top of the head.
        const float hair = Disc(p, {64, 60}, 38) * (p.y < 56 ? 1.0f : 0.0f);
        // The product keeps only the hair that also lies within 40 of the face's centre, a rim of
        // 4 around the face's 36.
        Blend(px, c.hair, hair * Disc(p, {64, 72}, 40));
        Blend(px, kEyes, Disc(p, {51, 72}, 5));
        Blend(px, kEyes, Disc(p, {77, 72}, 5));
        // A smile: a ring cut to its lower half.
        const float ring = Disc(p, {64, 80}, 14) * (1 - Disc(p, {64, 80}, 10));
        Blend(px, kEyes, ring * (p.y > 84 ? 1.0f : 0.0f));
      }
      // Blend mixes alpha too, so the disc's coverage is written after the shapes and the portrait
      // fades only at its rim.
      px.a = outer;
      uint8_t* out = image.Pixel(x, y);
      for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(std::lround(std::clamp(px[i], 0.0f, 1.0f) * 255));
    }
  return image;
}

}  // namespace

const std::vector<std::shared_ptr<engine::Sprite>>& AvatarSprites(engine::App& app) {
  Sprites& sprites = app.State<Sprites>();
  if (sprites.list.empty())
    for (int look = 0; look <= kCharacterAvatarCount; ++look)
      sprites.list.push_back(
          engine::Sprite::FromTexture(engine::Texture::FromImage(Portrait(look))));
  return sprites.list;
}

}  // namespace game
