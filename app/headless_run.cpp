/*
 * Runs the app with no window and silent audio: it builds an engine App, loads the boot scene and
 * steps it in real time until a signal, a quit request or a frame or time limit ends the loop. A
 * line with the scene, phase and frame count then goes to the caller's stream.
 */
#include "app/headless_run.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <thread>

#include "core/app/app_scenes.h"
#include "core/app/game_manager.h"
#include "engine/app.h"

namespace game {

namespace {

std::atomic<bool> g_stop{false};

void OnSignal(int) {
  g_stop = true;
}

std::filesystem::path DefaultDataDir() {
  char* path = SDL_GetPrefPath("partygame", "partygame");
  // SDL returns null when it has no such directory; otherwise the string is the caller's, freed
  // below once the path holds a copy.
  if (!path) return std::filesystem::current_path() / "partygame-data";
  std::filesystem::path p(path);
  SDL_free(path);
  return p;
}

}  // namespace

int RunHeadless(const CommandLine& options, std::ostream& out) {
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  engine::AppOptions appOptions;
  appOptions.name = "partygame";
  appOptions.dataDir =
      options.dataDir.empty() ? DefaultDataDir() : std::filesystem::path(options.dataDir);
  appOptions.nullAudio = true;
  appOptions.echoLog = true;
  engine::App app(appOptions);
  engine::App::Scope scope(app);

  RegisterAppScenes(app);
  app.LoadScene(kBootSceneIndex);

  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  double elapsed = 0;
  long frames = 0;
  while (!g_stop && !app.QuitRequested()) {
    if (options.frames && frames >= *options.frames) break;
    // Limits are tested before a step, so a limit of 0 runs no frame.
    if (options.seconds && elapsed >= *options.seconds) break;
    int fps = app.GetScreen().targetFrameRate > 0 ? app.GetScreen().targetFrameRate : 60;
    // The deadline counts from the last wake-up, so a late frame is not made up by shorter ones.
    auto frameEnd = last + std::chrono::duration<double>(1.0 / fps);
    std::this_thread::sleep_until(frameEnd);
    auto now = Clock::now();
    double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    app.Step(dt);
    elapsed += dt;
    ++frames;
  }

  GameManager* gm = GameManager::I();
  out << "partygame: scene " << (app.ActiveSceneName().empty() ? "none" : app.ActiveSceneName())
      << ", phase " << (gm ? GamePhaseName(gm->currentGamePhase) : "none") << ", " << frames
      << " frames" << std::endl;
  return 0;
}

}  // namespace game
