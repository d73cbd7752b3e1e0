#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include "engine/log.h"

namespace game {

// A file of the log past this size is moved aside (".old") before a run appends to it.
inline constexpr std::uintmax_t kMaxLogFileBytes = 4 * 1024 * 1024;

struct LogRoute {
  std::filesystem::path file;
  bool writing = false;  // the file is open
  std::string error;     // why it is not
};

// Sends the log's lines, those logged so far first, for as long as the log lives: warnings
// and errors to the console, every line to `file` (appended after earlier runs), and the other
// lines to the console too when `verbose` or when the file cannot be written.
LogRoute RouteLog(engine::Log& log, std::ostream& console, const std::filesystem::path& file,
                  bool verbose);

}  // namespace game
