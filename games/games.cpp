#include "games/games.h"

#include "games/band/band_templates.h"
#include "games/bomb_maze/bomb_maze_templates.h"

namespace game {

void RegisterGames(engine::App& app) {
  OurBand::RegisterBandGame(app);
  Vadiduriz::RegisterBombMazeGame(app);
}

}  // namespace game
