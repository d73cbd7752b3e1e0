#pragma once

#include <iosfwd>

#include "app/command_line.h"

namespace game {

// Runs the app with no window until the command line's frame or time limit,
// or until SIGINT/SIGTERM. Returns the process exit code.
int RunHeadless(const CommandLine& options, std::ostream& out);

}  // namespace game
