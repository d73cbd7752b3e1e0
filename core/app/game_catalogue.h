#pragma once

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "core/app/game_data.h"
#include "engine/image.h"

namespace engine {
class App;
}

namespace game {

// Keys of the thirteen games, in catalogue order (the index is the game index).
inline constexpr const char* kGameKeys[] = {
    "draw_it",     "bomb_maze",     "paint_hide", "closest_answer", "trap_platformer",
    "swing_race",  "snake",         "territory",  "block_tower",    "cooking",
    "typing_race", "chained_climb", "band",
};
inline constexpr int kGameCount = static_cast<int>(std::size(kGameKeys));

// The catalogue, in its fixed order; every peer builds the same list.
std::vector<std::shared_ptr<GameData>> MakeGameCatalogue();

// Position of a game key in the catalogue, or -1.
int GameIndexOfKey(std::string_view gameKey);

// The card's picture in the carousel's canvas units; the stills in assets/cards/ have this size.
inline constexpr int kCardPictureWidth = 560;
inline constexpr int kCardPictureHeight = 600;
// A game's still for its card: assets/cards/<key>.png (made by scripts/render-cards).
std::filesystem::path CardPicturePath(std::string_view gameKey);
// The still, or none (and a warning logged when the file is there but cannot be read). A still
// is read once per process and shared by every App's catalogue: it is never changed.
std::shared_ptr<const engine::Image> LoadCardPicture(std::string_view gameKey);

// A generated card picture, for a game without a still: a diagonal gradient from one glow colour
// to the other.
std::shared_ptr<engine::Image> MakeCardPicture(const glm::vec4& from, const glm::vec4& to,
                                               int size = 32);

// Games register the networked template of their controller here as they land;
// the catalogue entries of the App pick it up.
void RegisterGameControllerTemplate(engine::App& app, std::string_view gameKey,
                                    std::string templateId);
// Empty when the game has registered none.
std::string FindGameControllerTemplate(engine::App& app, std::string_view gameKey);

}  // namespace game
