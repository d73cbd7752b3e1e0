#pragma once

#include <optional>
#include <string>
#include <vector>

namespace game {

// What the partygame command line asked for.
struct CommandLine {
  bool headless = false;
  bool showHelp = false;
  bool showVersion = false;
  std::optional<long> frames;
  std::optional<double> seconds;
  std::string dataDir;
};

struct CommandLineResult {
  CommandLine options;
  std::string error;  // empty when the line parsed
};

CommandLineResult ParseCommandLine(const std::vector<std::string>& args);
std::string HelpText();

}  // namespace game
