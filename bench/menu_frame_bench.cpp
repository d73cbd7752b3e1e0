// Frame cost of the app's main menu (the real main scene: background,
// carousel of 13 cards, menu, overlays), with the carousel dragged back and
// forth: headless (layout, events, tweens, no drawing), and a whole frame
// under software GL at 540x960 (an Xvfb of its own is started when there is
// no display).

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "app/menu_scene.h"
#include "core/app/app_scenes.h"
#include "engine/app.h"
#include "engine/input.h"
#include "engine/render/renderer.h"
#include "engine/scene_object.h"
#include "engine/window.h"

namespace {

using namespace engine;

// The main scene with its screens, past the boot scene's wait.
int BuildMainMenu(App& app) {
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

// An Xvfb for the GL figure when there is no display.
pid_t StartXvfb() {
  const char* d = std::getenv("DISPLAY");
  if (d && *d) return 0;
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive the benchmark
    freopen("/dev/null", "w", stderr);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return -1;
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c;
  while (poll(&p, 1, 5000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  return pid;
}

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

int main(int argc, char** argv) {
  pid_t xvfb = StartXvfb();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  return 0;
}
