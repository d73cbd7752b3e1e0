#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Finds a file of the project's assets folder by its path inside it ("paint_hide/arena.json"):
// under AssetsDir() (engine/assets.h), then in an "assets" folder next to the executable. None
// for a path that leaves the folder or a file found nowhere.
std::optional<std::filesystem::path> FindAsset(std::string_view relative);
// The file's text; none (with `error` set) when it cannot be found or read.
std::optional<std::string> ReadAssetText(std::string_view relative, std::string* error = nullptr);

}  // namespace engine
