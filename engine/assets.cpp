/*
 * Picks the data folder anew on each call: a non-empty PARTY_ASSETS_DIR wins over the path
 * compiled in.
 */
#include "engine/assets.h"

#include <cstdlib>

namespace engine {

std::filesystem::path AssetsDir() {
  if (const char* dir = std::getenv("PARTY_ASSETS_DIR"); dir && *dir) return dir;
  return PARTY_SOURCE_ASSETS_DIR;
}

std::filesystem::path AssetPath(std::string_view relative) {
  return AssetsDir() / std::filesystem::path(relative);
}

}  // namespace engine
