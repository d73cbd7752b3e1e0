#include "games/games.h"

#include "games/band/band_templates.h"

namespace game {

void RegisterGames(engine::App& app) {
  OurBand::RegisterBandGame(app);
}

}  // namespace game
