/*
 * Hands the app to four mini-games' registration functions in a fixed order, so every peer that
 * calls it runs the same sequence.
 */
#include "games/games.h"

#include "games/band/band_templates.h"
#include "games/bomb_maze/bomb_maze_templates.h"
#include "games/draw_it/draw_it_templates.h"
#include "games/trap_platformer/platformer_templates.h"

namespace game {

void RegisterGames(engine::App& app) {
  OurBand::RegisterBandGame(app);
  DrawIt::RegisterDrawItGame(app);
  ZivuZazarave::RegisterTrapPlatformer(app);
  Vadiduriz::RegisterBombMazeGame(app);
}

}  // namespace game
