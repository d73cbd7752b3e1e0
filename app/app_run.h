#pragma once

#include <iosfwd>

#include "app/command_line.h"

namespace game {

// Runs the app until the command line's frame or time limit, the window's
// close or SIGINT/SIGTERM: with a window unless the options say headless (the
// scene and UI tree are the same; headless draws nothing). Returns the
// process exit code.
int RunApp(const CommandLine& options, std::ostream& out);

}  // namespace game
