#include "games/games.h"

#include "games/band/band_templates.h"
#include "games/trap_platformer/platformer_templates.h"

namespace game {

void RegisterGames(engine::App& app) {
  OurBand::RegisterBandGame(app);
  ZivuZazarave::RegisterTrapPlatformer(app);
}

}  // namespace game
