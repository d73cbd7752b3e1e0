/*
 * Paints one small portrait per character look and hands them out as sprites. AvatarSprites fills
 * a cache held in the App's state on first use, calling Portrait for each look in order, so
 * indexes match those of CharacterLooks. Portrait colours each pixel by testing shapes from back
 * to front, where a later match replaces the earlier colour. Looks that change after the first
 * call do not alter the cached pictures.
 */
#include "ui/hud/avatar_sprites.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "core/app/character_looks.h"
#include "engine/app.h"
#include "engine/image.h"
#include "engine/render/texture.h"

namespace game {

namespace {

constexpr int kPictureSize = 128;

struct AvatarSpritesCache {
  std::vector<std::shared_ptr<engine::Sprite>> sprites;
};

// Only the first material counts; an empty array or a null first entry gives the fallback.
glm::vec4 ColorOf(const MaterialArray& materials, glm::vec4 fallback) {
  return materials.empty() || !materials.front() ? fallback : materials.front()->color;
}

// Rounds, then clamps, so colours outside 0..1 cannot wrap: 1.2 becomes 306 and then 255.
uint8_t Byte(float v) {
  return static_cast<uint8_t>(std::clamp(std::lround(v * 255.0f), 0L, 255L));
}

// A head-and-shoulders portrait of a look: the top's colour behind, the shoulders, the head in
// the body's colour with eyes, and the hair (or hat) on top.
engine::Image Portrait(const CharModelData& look, bool bot) {
  const glm::vec4 skin = ColorOf(look.bodyMat, {0.8f, 0.7f, 0.6f, 1});
  const glm::vec4 top = ColorOf(look.outfitMat, {0.3f, 0.3f, 0.35f, 1});
  const glm::vec4 eyes = ColorOf(look.facesMat, {0.1f, 0.1f, 0.12f, 1});
  const bool hasHair = !look.hairStyMat.empty();
  const bool hasHat = !look.hatMat.empty();
  // Hair wins over a hat when a look has both.
  const glm::vec4 hair = ColorOf(hasHair ? look.hairStyMat : look.hatMat, skin);
  const glm::vec4 back = glm::mix(top, glm::vec4(1), 0.55f);
  engine::Image image(kPictureSize, kPictureSize);
  const float s = static_cast<float>(kPictureSize);
  for (int y = 0; y < kPictureSize; ++y) {
    for (int x = 0; x < kPictureSize; ++x) {
      // u right, v up, both 0..1 over the picture.
      const float u = (static_cast<float>(x) + 0.5f) / s;
      // Flips the axis, as row 0 is the top: there v is about 0.996.
      const float v = 1.0f - (static_cast<float>(y) + 0.5f) / s;
      glm::vec4 c = back;
      // An ellipse centred below the picture at v = -0.15; with a half height of 0.38 it shows up
      // to v = 0.23.
      const glm::vec2 shoulders = glm::vec2(u - 0.5f, v + 0.15f) / glm::vec2(0.42f, 0.38f);
      if (glm::dot(shoulders, shoulders) < 1) c = top;
      const glm::vec2 head = glm::vec2(u - 0.5f, v - 0.55f);
      const float headRadius = bot ? 0.0f : 0.24f;
      const bool inHead = bot ? (std::fabs(head.x) < 0.23f && std::fabs(head.y) < 0.21f)
                              : glm::length(head) < headRadius;
      if (inHead) {
        c = skin;
        if (bot) {
          // The bot gets a single band across the face in place of two round eyes.
          if (std::fabs(head.y - 0.03f) < 0.055f && std::fabs(head.x) < 0.18f) c = eyes;
        } else {
          const glm::vec2 leftEye = head - glm::vec2(-0.085f, 0.02f);
          const glm::vec2 rightEye = head - glm::vec2(0.085f, 0.02f);
          if (glm::length(leftEye) < 0.03f || glm::length(rightEye) < 0.03f) c = eyes;
          // The hairline drops towards the sides: 0.09 above the head's centre in the middle, 0.05
          // at 0.2 to either side.
          if ((hasHair || hasHat) && head.y > 0.09f - 0.05f * std::fabs(head.x) * 4) c = hair;
        }
      }
      uint8_t* p = image.Pixel(x, y);
      p[0] = Byte(c.r);
      p[1] = Byte(c.g);
      p[2] = Byte(c.b);
      p[3] = 255;
    }
  }
  return image;
}

}  // namespace

const std::vector<std::shared_ptr<engine::Sprite>>& AvatarSprites(engine::App& app) {
  auto& cache = app.State<AvatarSpritesCache>();
  // An empty list stands for "not painted yet".
  if (!cache.sprites.empty()) return cache.sprites;
  const auto& looks = CharacterLooks(app);
  for (size_t i = 0; i < looks.size(); ++i) {
    auto texture = engine::Texture::FromImage(Portrait(looks[i], i == 0));
    texture->name = "AvatarPicture" + std::to_string(i);
    cache.sprites.push_back(engine::Sprite::FromTexture(texture));
  }
  return cache.sprites;
}

}  // namespace game
