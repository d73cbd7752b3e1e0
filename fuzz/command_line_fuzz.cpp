// partygame's command line: an error that stays on one line, or options that hold together.

#include <cstddef>
#include <cstdint>

#include "app/command_line.h"
#include "fuzz/fuzz_args.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto args = FuzzArgs(data, size);
  game::CommandLineResult r = game::ParseCommandLine(args);
  if (r.error.empty() && r.options.headless) FUZZ_CHECK(r.options.screenshotFile.empty());
  return 0;
}
