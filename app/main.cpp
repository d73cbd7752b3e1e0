/*
 * Parses the command line, answers help and version requests itself and hands other runs to
 * RunApp, whose result becomes the exit code. A parse error exits with 2, a windowed run without a
 * display with 1.
 */
#include <SDL.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/app_run.h"
#include "app/command_line.h"

namespace {

bool DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  // A variable set to an empty string counts as unset.
  return (x && *x) || (w && *w);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = game::ParseCommandLine(args);
  if (!parsed.error.empty()) {
    std::cerr << "partygame: " << parsed.error << "\n";
    return 2;
  }
  const auto& options = parsed.options;
  if (options.showHelp) {
    std::cout << game::HelpText();
    return 0;
  }
  if (options.showVersion) {
    std::cout << "partygame " << PARTY_VERSION << "\n";
    return 0;
  }
  if (!options.headless) {
    if (!DisplayAvailable()) {
      std::cerr << "partygame: no display found; run with --headless\n";
      return 1;
    }
  }
  return game::RunApp(options, std::cout);
}
