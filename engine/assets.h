#pragma once

#include <filesystem>
#include <string_view>

namespace engine {

// The folder of the app's own data files (levels, word lists, textures): the environment
// variable PARTY_ASSETS_DIR when set, else the assets/ folder of the source tree the program was
// built from.
std::filesystem::path AssetsDir();
// A file under AssetsDir().
std::filesystem::path AssetPath(std::string_view relative);

}  // namespace engine
