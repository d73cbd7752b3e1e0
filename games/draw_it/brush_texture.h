#pragma once

#include <memory>

#include "games/draw_it/pixel_raster.h"

namespace engine {
class Texture;
}

namespace game::DrawIt {

// The game's brush: a 32 x 32 white disc whose alpha falls off towards a soft rim, computed in
// integers so every peer makes the same bytes.
std::shared_ptr<engine::Texture> MakeSoftBrushTexture();
// A texture's pixels as a brush (rows turned so row 0 is the bottom); empty for a texture that
// is not 8-bit RGBA or holds no pixels.
BrushPixels ReadBrush(const engine::Texture& texture);

}  // namespace game::DrawIt
