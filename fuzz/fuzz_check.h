#pragma once

// A broken invariant in a fuzz target: stop at once so libFuzzer saves the input.
#define FUZZ_CHECK(cond)           \
  do {                             \
    if (!(cond)) __builtin_trap(); \
  } while (0)
