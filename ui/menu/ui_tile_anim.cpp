/*
 * Takes the scroll from the app clock, not from summed steps, so the material and the image get
 * the same offset.
 */
#include "ui/menu/ui_tile_anim.h"

#include <cmath>

#include "core/app/game_manager.h"
#include "engine/app.h"
#include "engine/render/render_material.h"
#include "engine/ui/graphic.h"

namespace game {

void UiTileAnim::Update() {
  GameManager* phases = GameManager::I();
  if (!phases || phases->currentGamePhase != GamePhase::Menu) return;
  const double tiles = GetApp().GetTime().time / kSecondsPerTile;
  // Only the fraction matters: at 20 s, tiles is 1.33 and u is 0.33.
  const auto u = static_cast<float>(tiles - std::floor(tiles));
  if (tileMat) tileMat->textureOffset = {u, u};
  if (tileImage) {
    tileImage->uvRect.x = u;
    tileImage->uvRect.y = u;
  }
}

}  // namespace game
