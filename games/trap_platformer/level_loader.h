#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "games/trap_platformer/level_definition.h"

namespace game::ZivuZazarave {

// A level read and checked, or the reason it was refused: "<file>: <fault>".
struct LevelLoadResult {
  std::optional<LevelDefinition> level;
  std::string error;
};

// Limits that keep a hostile or broken file small to hold.
inline constexpr size_t kMaxLevelFileBytes = 1 << 20;
inline constexpr size_t kMaxLevelObjects = 400;
inline constexpr size_t kMaxPathPoints = 64;
inline constexpr size_t kMaxDesignerCalls = 32;

// Reads a level from its JSON text and checks it: known fields of the right types, unique ids,
// positive sizes, a spawn point and end area inside the bounds, portals in pairs inside the
// bounds, paths with enough points, and designer events whose targets exist and offer the
// operation. `file` names the level in the message of a refusal.
LevelLoadResult ParseLevel(std::string_view text, const std::string& file);
LevelLoadResult LoadLevelFile(const std::filesystem::path& path, const std::string& file);

// The levels of one theme, in play order.
struct ThemeLevels {
  std::string name;
  std::vector<LevelDefinition> levels;
};

struct LevelLibrary {
  std::vector<ThemeLevels> themes;
  // One line per refused file.
  std::vector<std::string> errors;
};

// Reads `dir`/themes.json (themes in catalogue order, each naming its level files relative to
// `dir`) and every level it names. A refused level is left out of its theme and reported.
LevelLibrary LoadLevelLibrary(const std::filesystem::path& dir);

}  // namespace game::ZivuZazarave
