/*
 * Paints one small tile in code and repeats it over a full-screen image node behind the rest of
 * the menu. The RawImage and a separate unlit material share the same texture and start from the
 * same tile counts. UiTileAnim is given both of them, while UiTileFit gets only the image.
 */
#include "ui/menu/menu_background_factory.h"

#include <algorithm>
#include <cmath>

#include "engine/image.h"
#include "engine/render/render_material.h"
#include "engine/render/texture.h"
#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "ui/menu/ui_tile_anim.h"
#include "ui/menu/ui_tile_fit.h"

namespace game {

namespace {

constexpr glm::vec3 kBase{0.36f, 0.22f, 0.80f};
constexpr glm::vec3 kStripe{0.42f, 0.28f, 0.86f};
constexpr glm::vec3 kDot{0.52f, 0.40f, 0.93f};
// Tiles across the portrait reference width (1080 units).
constexpr float kTileSize = 1080.0f / 5;
// At 216 units a tile, the 1920-unit height holds about 8.89 rows, so tiles stay square and the
// last row is cut.
constexpr glm::vec2 kTiles{5, 1920 / kTileSize};

uint8_t Byte(float v) {
  // Clamping comes before the narrowing cast, so a value above 1 ends at 255 instead of wrapping;
  // 0.36 gives 92.
  return static_cast<uint8_t>(std::clamp(std::lround(v * 255.0f), 0L, 255L));
}

}  // namespace

std::shared_ptr<engine::Texture> MakeMenuTileTexture(int size) {
  size = std::clamp(size, 8, 1024);
  engine::Image image(size, size);
  const float s = static_cast<float>(size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / s;
      const float v = (static_cast<float>(y) + 0.5f) / s;
      // One diagonal band per tile, soft-edged, wrapping at the tile's edges.
      float d = std::fmod(u + v, 1.0f);
      // The band peaks at d = 0.5 and is gone 1/6 away from it. At d = 0.4 it is 0.4, which the
      // smoothing below turns into 0.352.
      float band = std::clamp(1.0f - std::fabs(d - 0.5f) * 6.0f, 0.0f, 1.0f);
      band = band * band * (3 - 2 * band);
      // A soft dot in the corners' gap.
      float du = std::fmin(u, 1 - u), dv = std::fmin(v, 1 - v);
      float dist = std::sqrt(du * du + dv * dv);
      // Full inside a distance of 0.08 and gone at 0.11. Distance is taken to the nearest corner,
      // so the quarter dots of four neighbouring tiles join into one.
      float dot = std::clamp(1.0f - (dist - 0.08f) / 0.03f, 0.0f, 1.0f);
      glm::vec3 c = kBase + (kStripe - kBase) * band;
      c = c + (kDot - c) * dot;
      uint8_t* p = image.Pixel(x, y);
      p[0] = Byte(c.r);
      p[1] = Byte(c.g);
      p[2] = Byte(c.b);
      p[3] = 255;
    }
  }
  auto texture = engine::Texture::FromImage(image);
  texture->name = "MenuTile";
  texture->wrap = engine::WrapMode::Repeat;
  texture->filter = engine::FilterMode::Bilinear;
  return texture;
}

UiTileAnim& CreateMenuBackground(engine::SceneObject& parent) {
  using namespace engine::ui;
  RectTransform& node = AddNode(parent, "MenuBackground");
  node.FillParent();
  node.SetAsFirstSibling();
  auto texture = MakeMenuTileTexture();
  RawImage& raw = node.GetObject().AddComponent<RawImage>();
  raw.texture = texture;
  // Coordinates beyond 1 need the texture's Repeat wrap to show more than one tile.
  raw.uvRect = {0, 0, kTiles.x, kTiles.y};
  raw.raycastTarget = false;

  auto material = std::make_shared<engine::RenderMaterial>("MenuTile");
  material->texture = texture;
  material->textureScale = kTiles;
  material->lit = false;

  node.GetObject().AddComponent<UiTileFit>().image = &raw;
  auto& anim = node.GetObject().AddComponent<UiTileAnim>();
  anim.tileMat = material;
  anim.tileImage = &raw;
  return anim;
}

}  // namespace game
