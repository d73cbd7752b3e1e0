#include "games/games.h"

#include "games/band/band_templates.h"
#include "games/draw_it/draw_it_templates.h"

namespace game {

void RegisterGames(engine::App& app) {
  OurBand::RegisterBandGame(app);
  DrawIt::RegisterDrawItGame(app);
}

}  // namespace game
