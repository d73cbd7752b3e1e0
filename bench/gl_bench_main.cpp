// The main() of the benchmarks with a software-GL figure: an Xvfb of their own when there is
// no display.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "tests/support/x_server.h"

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) testsupport::XServer::Get();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
