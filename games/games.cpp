#include "games/games.h"

namespace game {

void RegisterGames(engine::App&) {}

}  // namespace game
