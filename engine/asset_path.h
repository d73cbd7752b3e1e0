#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Finds a file of the project's assets folder by its path inside it ("paint_hide/arena.json"):
// under the folder PARTY_ASSETS_DIR names, then an "assets" folder next to the executable, then
// the source tree's. None for a path that leaves the folder or a file found nowhere.
std::optional<std::filesystem::path> FindAsset(std::string_view relative);
// The file's text; none (with `error` set) when it cannot be found or read.
std::optional<std::string> ReadAssetText(std::string_view relative, std::string* error = nullptr);

}  // namespace engine
