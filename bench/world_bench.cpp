// The world layer's costs on the test world (a 25 x 25 grid of blocks, 8 characters, an
// explosion, name tags): one simulation tick of 8 character controllers and the physics step,
// and a whole frame of the scene under Mesa's software GL at 540 x 960 (an Xvfb of its own is
// started when there is no display), with its draw calls.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "engine/app.h"
#include "engine/physics/physics_world.h"
#include "engine/render/renderer.h"
#include "engine/window.h"
#include "tests/support/test_world.h"

namespace {

using namespace engine;

void BM_PhysicsTickWithEightCharacters(benchmark::State& state) {
  App app;
  App::Scope scope(app);
  testsupport::TestWorld w = testsupport::TestWorld::Build(app, false);
  // Only the controllers and the step: no walker, animator or effects in the timing.
  for (auto* k : w.characters)
    if (auto* walker = k->GetObject().GetComponent<testsupport::CircleWalker>())
      walker->SetEnabled(false);
  PhysicsWorld& world = PhysicsWorld::Of(app);
  world.autoSimulation = false;
  const float dt = app.GetTime().fixedDeltaTime;
  int tick = 0;
  for (auto _ : state) {
    ++tick;
    for (size_t i = 0; i < w.characters.size(); ++i) {
      const float a = 0.02f * tick + static_cast<float>(i);
      w.characters[i]->Move(glm::vec3(std::cos(a), 0, std::sin(a)) * 4.0f,
                            tick % 90 == 0 ? 8.0f : 0.0f);
    }
    world.Simulate(dt);
  }
  state.counters["blocks"] = w.blocks;
  state.counters["characters"] = static_cast<double>(w.characters.size());
}
BENCHMARK(BM_PhysicsTickWithEightCharacters)->Unit(benchmark::kMicrosecond);

void BM_WorldFrameSoftwareGl(benchmark::State& state) {
  App app;
  app.GetScreen().width = 540;
  app.GetScreen().height = 960;
  WindowOptions o;
  o.vsync = false;
  auto window = Window::Open(app, o);
  if (!window) {
    state.SkipWithError("no OpenGL window (no display)");
    return;
  }
  testsupport::TestWorld w = testsupport::TestWorld::Build(app);
  // The argument: the main light's shadow map size (0: no shadows).
  GetRenderSettings(app).mainLightShadowResolution = static_cast<int>(state.range(0));
  GetRenderSettings(app).mainLightCastShadows = state.range(0) > 0;
  app.StepFor(0.5);
  int frame = 0;
  for (auto _ : state) {
    if (++frame % 60 == 0) w.burst->Play();
    app.Step(1.0 / 60.0);
  }
  const auto& stats = window->GetRenderer().LastStats();
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["triangles"] = static_cast<double>(stats.triangles);
  glm::ivec2 size = window->DrawableSize();
  state.SetLabel(std::to_string(size.x) + "x" + std::to_string(size.y));
}
BENCHMARK(BM_WorldFrameSoftwareGl)
    ->Arg(2048)
    ->Arg(1024)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace
