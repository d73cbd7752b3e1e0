#pragma once

#include <filesystem>
#include <string>

namespace engine {

// Key-value preference store kept in one JSON file, written atomically.
// An empty path keeps everything in memory.
class Preferences {
 public:
  explicit Preferences(std::filesystem::path file);
  // TODO(prefs): full store
};

}  // namespace engine
