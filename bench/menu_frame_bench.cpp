// Frame cost of the app's main menu (the real main scene: background,
// carousel of 13 cards, menu, overlays), with the carousel dragged back and
// forth: headless (layout, events, tweens, no drawing), and a whole frame
// under software GL at 540x960 (an Xvfb of its own is started when there is
// no display).

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "app/menu_scene.h"
#include "core/app/app_scenes.h"
#include "engine/app.h"
#include "engine/input.h"
#include "engine/preferences.h"
#include "engine/render/renderer.h"
#include "engine/scene_object.h"
#include "engine/window.h"
#include "ui/menu/on_boarding_manager.h"

namespace {

using namespace engine;

// The main scene with its screens, past the boot scene's wait.
int BuildMainMenu(App& app) {
  // A returning player: no onboarding.
  app.Prefs().SetString("Nickname", "Bench");
  app.Prefs().SetInt(game::OnBoardingManager::CompletedKey, 1);
  game::RegisterAppScenes(app);
  game::AddMainSceneBuilder(app, game::BuildMenuScreens);
  app.LoadScene(game::kBootSceneIndex);
  for (int i = 0; i < 150; ++i) app.Step(1.0 / 60.0);
  int nodes = 0;
  for (const auto& root : app.Roots()) root->VisitObjects(true, [&](SceneObject&) { ++nodes; });
  return nodes;
}

// One frame of a finger dragging the carousel to and fro across the middle of the screen.
void Drag(App& app, int frame) {
  glm::vec2 size{static_cast<float>(app.GetScreen().width),
                 static_cast<float>(app.GetScreen().height)};
  int phase = frame % 120;
  float x = size.x * (0.5f + 0.3f * std::sin(static_cast<float>(phase) / 120.0f * 6.2832f));
  glm::vec2 at{x, size.y * 0.6f};
  Input& in = app.GetInput();
  if (phase == 0)
    in.PushPointerDown(-1, at);
  else if (phase == 119)
    in.PushPointerUp(-1, at);
  else
    in.PushPointerMove(-1, at);
}

void BM_MainMenuFrameHeadless(benchmark::State& state) {
  App app;
  app.GetScreen().width = 540;
  app.GetScreen().height = 960;
  int nodes = BuildMainMenu(app);
  int frame = 0;
  for (auto _ : state) {
    Drag(app, frame++);
    app.Step(1.0 / 60.0);
  }
  state.counters["nodes"] = nodes;
}
BENCHMARK(BM_MainMenuFrameHeadless)->Unit(benchmark::kMicrosecond);

void BM_MainMenuFrameSoftwareGl(benchmark::State& state) {
  App app;
  WindowOptions o;
  o.vsync = false;
  auto window = Window::Open(app, o);
  if (!window) {
    state.SkipWithError("no OpenGL window (no display)");
    return;
  }
  BuildMainMenu(app);
  int frame = 0;
  for (auto _ : state) {
    Drag(app, frame++);
    app.Step(1.0 / 60.0);
  }
  const auto& stats = window->GetRenderer().LastStats();
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["ui_batches"] = stats.uiBatches;
  glm::ivec2 size = window->DrawableSize();
  state.SetLabel(std::to_string(size.x) + "x" + std::to_string(size.y));
}
BENCHMARK(BM_MainMenuFrameSoftwareGl)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
