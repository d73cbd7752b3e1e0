#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {
class App;
struct Image;
}  // namespace engine

namespace game::Vadiduriz {

// One maze level: its level texture and the cells its players start on.
struct LevelData {
  std::string name;
  std::shared_ptr<const engine::Image> texture;
  std::vector<glm::ivec2> spawnCells;
};

// The two groups of levels: the small mazes (up to four players) and the large ones.
struct LevelCatalogue {
  std::vector<LevelData> small;
  std::vector<LevelData> large;
  // Why a file could not be used (the level is left out); empty when all loaded.
  std::vector<std::string> errors;
};

// Reads levels.json in `folder` and the textures it names. A level whose texture cannot be
// read, or that has no spawn cell inside the grid, is left out with an error.
LevelCatalogue LoadLevelCatalogue(const std::filesystem::path& folder, int width = 25,
                                  int height = 25);
// The App's levels from the assets folder, loaded once.
const LevelCatalogue& Levels(engine::App& app);

}  // namespace game::Vadiduriz
