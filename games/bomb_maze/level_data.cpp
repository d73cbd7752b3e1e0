/*
 * Loads the maze levels from a folder into a catalogue of two groups. LoadLevelCatalogue parses
 * levels.json and hands each group to ReadGroup, which checks the entries, decodes their textures
 * and keeps the start cells that lie on open floor. A bad entry adds an error and is skipped, so
 * the remaining levels still load. Levels wraps this in a per-App cache and logs the errors.
 */
#include "games/bomb_maze/level_data.h"

#include <fstream>
#include <sstream>

#include "engine/app.h"
#include "engine/assets.h"
#include "engine/image.h"
#include "engine/json_util.h"
#include "engine/log.h"
#include "engine/render/png.h"
#include "games/bomb_maze/level_texture.h"

namespace game::Vadiduriz {

namespace {

struct LevelsCache {
  bool loaded = false;
  LevelCatalogue catalogue;
};

// Plain file names only: a level list cannot reach outside its folder.
bool PlainFileName(const std::string& name) {
  return !name.empty() && name.size() <= 128 && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name != "." && name != "..";
}

// Appends the usable levels of one JSON list to `out`, in file order; a value that is not an array
// is passed over without an error.
void ReadGroup(const nlohmann::json& list, const std::filesystem::path& folder, int width,
               int height, std::vector<LevelData>& out, std::vector<std::string>& errors) {
  if (!list.is_array()) return;
  for (const nlohmann::json& entry : list) {
    LevelData level;
    std::string file;
    if (!entry.is_object() || !engine::ReadString(entry, "name", level.name) ||
        !engine::ReadString(entry, "texture", file) || !PlainFileName(file)) {
      errors.push_back("a level entry without a name or a plain texture file name");
      continue;
    }
    std::string error;
    std::optional<engine::Image> image = engine::ReadPng(folder / file, &error);
    if (!image) {
      errors.push_back(level.name + ": " + error);
      continue;
    }
    if (image->width != width || image->height != height) {
      errors.push_back(level.name + ": " + file + " is not " + std::to_string(width) + " x " +
                       std::to_string(height));
      continue;
    }
    // The cells serve only to test the spawns, and are read here because the image is moved into
    // the level further down.
    const std::vector<CellType> cells = ReadLevelCells(&*image, width, height, LevelPalette{});
    auto spawns = entry.find("spawns");
    if (spawns != entry.end() && spawns->is_array())
      for (const nlohmann::json& s : *spawns) {
        if (!s.is_array() || s.size() != 2 || !s[0].is_number_integer() ||
            !s[1].is_number_integer())
          continue;
        const int x = s[0].get<int>(), y = s[1].get<int>();
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        // Spawns count y from the image's bottom row, as the cells do: in a grid 25 wide, (3, 2)
        // is cell 2 * 25 + 3 = 53. A malformed, outside or blocked spawn is dropped on its own,
        // without an error.
        if (cells[static_cast<size_t>(y) * width + x] != CellType::Air) continue;
        level.spawnCells.push_back({x, y});
      }
    if (level.spawnCells.empty()) {
      errors.push_back(level.name + ": no spawn cell on open floor");
      continue;
    }
    level.texture = std::make_shared<engine::Image>(std::move(*image));
    out.push_back(std::move(level));
  }
}

}  // namespace

LevelCatalogue LoadLevelCatalogue(const std::filesystem::path& folder, int width, int height) {
  LevelCatalogue catalogue;
  std::ifstream in(folder / "levels.json", std::ios::binary);
  if (!in) {
    catalogue.errors.push_back("no levels.json in " + folder.string());
    return catalogue;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string error;
  std::optional<nlohmann::json> json = engine::ParseJson(text.str(), &error);
  if (!json || !json->is_object()) {
    catalogue.errors.push_back("levels.json: " + (error.empty() ? "not an object" : error));
    return catalogue;
  }
  if (auto small = json->find("small"); small != json->end())
    ReadGroup(*small, folder, width, height, catalogue.small, catalogue.errors);
  if (auto large = json->find("large"); large != json->end())
    ReadGroup(*large, folder, width, height, catalogue.large, catalogue.errors);
  return catalogue;
}

const LevelCatalogue& Levels(engine::App& app) {
  LevelsCache& cache = app.State<LevelsCache>();
  if (!cache.loaded) {
    // Set before loading, so a failed load is not tried again; the catalogue then keeps its errors
    // and whatever levels were read.
    cache.loaded = true;
    cache.catalogue = LoadLevelCatalogue(engine::AssetPath("bomb_maze"));
    for (const std::string& e : cache.catalogue.errors) engine::LogError("[Vadiduriz] " + e);
  }
  return cache.catalogue;
}

}  // namespace game::Vadiduriz
