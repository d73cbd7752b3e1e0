/*
 * Carries one run of the game from parsed options to an exit code. Settings files are read first,
 * then the app is made, its scenes and services registered, a network transport chosen and the
 * window opened, and then the boot scene loads. The frame loop steps the app and after that drives
 * the demo, the card picture, the embedded relay and the typed commands, which wait until the
 * session has started. Scene builders go in before the first scene loads, and objects declared
 * after the app are destroyed before it.
 */
#include "app/app_run.h"

#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <ostream>
#include <thread>

#include "app/app_services_setup.h"
#include "app/card_run.h"
#include "app/command_queue.h"
#include "app/console_log.h"
#include "app/demo_run.h"
#include "app/game_console.h"
#include "app/judge_setup.h"
#include "app/menu_scene.h"
#include "call/call_setup.h"
#include "core/app/app_scenes.h"
#include "core/app/game_manager.h"
#include "core/session/cloud_regions.h"
#include "core/session/match_maker.h"
#include "core/session/match_maker_settings.h"
#include "core/session/session_console.h"
#include "core/session/session_setup.h"
#include "engine/app.h"
#include "engine/audio_file_output.h"
#include "engine/desktop_launcher.h"
#include "engine/log.h"
#include "engine/microphone.h"
#include "engine/platform.h"
#include "engine/platform_os.h"
#include "engine/render/png.h"
#include "engine/window.h"
#include "games/games.h"
#include "games/paint_hide/paint_commands.h"
#include "games/trap_platformer/input_collector.h"
#include "games/trap_platformer/platformer_commands.h"
#include "net/cloud_settings.h"
#include "net/network_config.h"
#include "relay/embedded_relay.h"
#include "relay/enet_client.h"
#include "relay/loopback_cloud.h"
#include "ui/lobby/lobby_commands.h"
#include "ui/menu/on_boarding_manager.h"

namespace game {

namespace {

// Set from the signal handler and read at the top of the frame loop, hence atomic.
std::atomic<bool> g_stop{false};

// Does no more than set the flag, since very little is allowed inside a signal handler. The loop
// sees it before its next frame, and RunApp then ends through its normal clean-up.
void OnSignal(int) {
  g_stop = true;
}

std::filesystem::path DefaultDataDir() {
  // SDL hands over a string the caller must free, so the path is copied before SDL_free. On null
  // the data goes to a folder under the working directory.
  char* path = SDL_GetPrefPath("partygame", "partygame");
  if (!path) return std::filesystem::current_path() / "partygame-data";
  std::filesystem::path p(path);
  SDL_free(path);
  return p;
}

// Lines typed on standard input, read without blocking.
class StdinLines {
 public:
  // Hands out one buffered line per call, without its newline, and reads more just when no full
  // line is waiting. With "ready on\nstart\n" in the buffer, the first call gives "ready on" and
  // leaves "start\n". A line counts once its newline has arrived; a half-typed one stays buffered
  // for a later frame.
  bool Next(std::string& line) {
    while (true) {
      size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return true;
      }
      // Tested after the buffer, so full lines that came in before the end of input are still
      // handed out.
      if (closed_) return false;
      pollfd p{STDIN_FILENO, POLLIN, 0};
      // A time-out of zero makes poll return at once, so a quiet input does not hold up the frame.
      // A closed pipe also counts as ready, and the read below then reports the end.
      if (::poll(&p, 1, 0) <= 0) return false;
      char chunk[512];
      ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
      // End of input and a read error are treated alike: reading stops for good.
      if (n <= 0) {
        closed_ = true;
        return false;
      }
      buffer_.append(chunk, static_cast<size_t>(n));
      // Full lines leave the buffer before another read, so it grows this large just on long text
      // without a newline. Dropping it bounds the memory.
      if (buffer_.size() > 64 * 1024) buffer_.clear();  // not a command stream
    }
  }

 private:
  std::string buffer_;
  bool closed_ = false;
};

// The session settings: the file's, then the flags'. Empty with `error` set on a bad file.
std::optional<MatchMakerSettings> SessionSettings(const CommandLine& o, std::string& error) {
  MatchMakerSettings s;
  if (!o.sessionSettingsFile.empty()) {
    auto loaded = LoadMatchMakerSettings(o.sessionSettingsFile, s);
    if (!loaded.Ok()) {
      error = loaded.error;
      return std::nullopt;
    }
    s = *loaded.settings;
  }
  // These options are optionals: the test asks whether the flag was given, not what it says. So
  // `--login off` overrides a file that turns the login on, and `--ping-limit 0` sets the limit to
  // 0.
  if (o.login) s.useCustomNimbraAuthentication = *o.login;
  if (o.tokenEndpoint) s.nimbraAuthTokenEndpoint = *o.tokenEndpoint;
  if (o.tokenTimeout) s.nimbraAuthRequestTimeoutSeconds = *o.tokenTimeout;
  if (o.testSessionName) s.testSessionName = *o.testSessionName;
  if (o.pingLimit) s.maxAllowedMatchmakingPing = *o.pingLimit;
  return s;
}

// Turns the session flag into the command a user would type, so flags and typed lines take the
// same way through SessionConsole. Null means no session was asked for, and the frame loop also
// uses it as that test. The caller appends the room code to "join".
const char* SessionCommandFor(const CommandLine& o) {
  switch (o.session) {
    case SessionAction::Host:
      return "host";
    case SessionAction::Join:
      return "join";
    case SessionAction::Matchmake:
      return "matchmake";
    case SessionAction::SinglePlayer:
      return "single-player";
    case SessionAction::None:
      break;
  }
  return nullptr;
}

// The frame captured last, as a PNG.
int WriteScreenshot(engine::Window& window, const std::string& file, std::ostream& out) {
  // Needs a RequestCapture before a step that drew a frame; RunApp makes one either at its frame
  // limit or after the loop. The return value goes into the process exit code.
  std::optional<engine::Image> image = window.TakeCapture();
  if (!image) {
    out << "partygame: no frame was drawn for the screenshot" << std::endl;
    return 1;
  }
  std::string error;
  if (!engine::WritePng(file, *image, &error)) {
    out << "partygame: " << error << std::endl;
    return 1;
  }
  out << "partygame: wrote " << file << std::endl;
  return 0;
}

// The microphone file and the permissions stand-in's answer.
bool ApplyVoiceOptions(engine::App& app, const CommandLine& o, std::ostream& out) {
  std::string error;
  if (!o.voiceInFile.empty() && !engine::UseMicrophoneFile(app, o.voiceInFile, &error)) {
    out << "partygame: " << error << std::endl;
    return false;
  }
  if (!o.permissionAnswer.empty()) {
    auto& permissions = app.GetPlatform().Permissions();
    // Both permissions are withdrawn first, so the app has to ask and gets the answer set here.
    // The last case stands for denied-for-good, since the command line lets no fourth value
    // through.
    permissions.SetGranted(engine::Permission::Camera, false);
    permissions.SetGranted(engine::Permission::Microphone, false);
    permissions.SetDialogAnswer(o.permissionAnswer == "granted" ? engine::PermissionAnswer::Granted
                                : o.permissionAnswer == "denied"
                                    ? engine::PermissionAnswer::Denied
                                    : engine::PermissionAnswer::DeniedAndDontAskAgain);
  }
  return true;
}

// A folder of the run's own that goes with it.
struct ScratchDataDir {
  std::filesystem::path path;
  ~ScratchDataDir() {
    std::error_code ec;
    // The overload with an error code reports file errors instead of throwing them out of a
    // destructor. The path stays empty in runs without a scratch folder, and then nothing is
    // removed.
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

// The first-launch onboarding is on screen.
bool OnboardingOpen(engine::App& app) {
  for (OnBoardingManager* onboarding : app.FindObjectsOfType<OnBoardingManager>())
    if (onboarding->IsOpen()) return true;
  return false;
}

}  // namespace

// Returns 2 when an option or a settings file is refused before the loop, and 1 when the window,
// the demo, the card picture or the screenshot fails.
int RunApp(const CommandLine& options, std::ostream& out) {
  const bool windowed = !options.headless;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  const bool card = !options.cardKey.empty();
  engine::AppOptions appOptions;
  appOptions.name = "partygame";
  appOptions.dataDir =
      options.dataDir.empty() ? DefaultDataDir() : std::filesystem::path(options.dataDir);
  // A card picture starts from nothing stored: a fresh profile in a folder of its own.
  ScratchDataDir cardData;
  if (card && options.dataDir.empty()) {
    // The process id keeps runs at the same time apart. cardData is declared before the app and so
    // destroyed after it, which means the folder goes when the app no longer uses it.
    cardData.path =
        std::filesystem::temp_directory_path() / ("partygame-card-" + std::to_string(::getpid()));
    std::error_code ec;
    // A folder left by an earlier process with the same id would bring back its stored profile.
    std::filesystem::remove_all(cardData.path, ec);
    appOptions.dataDir = cardData.path;
  }
  // The same levels and bots each time the picture is made again.
  if (card) appOptions.seed = 1;
  appOptions.nullAudio = !windowed || !options.voiceOutFile.empty() || card;
  std::string error;
  // Both settings files are checked before the app exists, so a bad one ends the run before a
  // window or a log file appears.
  std::optional<MatchMakerSettings> settings = SessionSettings(options, error);
  if (!settings) {
    out << "partygame: " << error << std::endl;
    return 2;
  }
  std::optional<net::CloudSettings> cloud;
  if (!options.cloudFile.empty()) {
    auto loaded = net::LoadCloudSettings(options.cloudFile);
    if (!loaded.Ok()) {
      out << "partygame: " << loaded.error << std::endl;
      return 2;
    }
    if (std::string unknown = CheckCloudRegions(*loaded.settings, options.cloudFile);
        !unknown.empty()) {
      out << "partygame: " << unknown << std::endl;
      return 2;
    }
    cloud = *loaded.settings;
  }

  engine::App app(appOptions);
  // Held until RunApp returns: look-ups that are given no app, such as the GameManager one at the
  // end, work on the app in scope.
  engine::App::Scope scope(app);
  // The console keeps to the session and game lines, warnings and errors; the rest is logged
  // to a file in the data folder.
  const LogRoute log =
      RouteLog(app.GetLog(), std::cerr, appOptions.dataDir / "partygame.log", options.verbose);
  if (!log.writing)
    out << "partygame: " << log.error << "; the log goes to the console" << std::endl;
  else if (!options.verbose)
    out << "partygame: log in " << log.file.string() << " (--verbose shows it here)" << std::endl;

  RegisterAppScenes(app);
  RegisterGames(app);
  JudgeSetup judge;
  // The same test, a window or a session flag, decides below on the embedded relay and on the
  // consoles.
  if (!judge.Configure(app, options, *settings, windowed || options.session != SessionAction::None,
                       error)) {
    out << "partygame: " << error << std::endl;
    return 2;
  }
  if (!SetUpAppServices(app, options, windowed, error)) {
    out << "partygame: " << error << std::endl;
    return 2;
  }
  // The builder owns a copy of the settings, because it runs when the main scene is built and not
  // here.
  AddMainSceneBuilder(
      app, [s = *settings](engine::App& a) { CreateSessionManager(a, s, PARTY_VERSION); });
  AddMainSceneBuilder(app, CreateCallManagers);
  AddScreens(app);
  if (!ApplyVoiceOptions(app, options, out)) return 2;
  if (!options.inputTrack.empty() &&
      !ZivuZazarave::SetInputTracks(app, options.inputTrack, &error)) {
    out << "partygame: " << error << std::endl;
    return 2;
  }
  std::unique_ptr<engine::AudioFileOutput> voiceOut;
  if (!options.voiceOutFile.empty()) {
    voiceOut = engine::AudioFileOutput::Open(app, options.voiceOutFile, &error);
    if (!voiceOut) {
      out << "partygame: " << error << std::endl;
      return 2;
    }
  }
  // The cloud: the configured relays, or (for a session without one) the embedded relay; a card
  // picture's room and a demo's meet nobody else, on a cloud in this process (another app's
  // relay going away cannot end them).
  auto& network = net::NetworkConfig::Of(app);
  std::unique_ptr<relay::EmbeddedRelay> embedded;
  std::unique_ptr<relay::LoopbackCloud> ownCloud;
  // A card picture takes the cloud in this process even when --cloud names a file, while a demo
  // prefers the configured one.
  if (card || (options.demo && !cloud)) {
    ownCloud =
        std::make_unique<relay::LoopbackCloud>(std::vector<relay::LoopbackRegion>{{"eu", 20, 0}});
    network.SetTransport(ownCloud->Transport());
  } else if (cloud) {
    network.SetTransport(std::make_shared<relay::EnetTransport>(*cloud));
  } else if (windowed || options.session != SessionAction::None) {
    // A headless run without a session does not get here and has no transport. The embedded
    // relay's transport is set in the loop, once the relay says it is ready.
    relay::EmbeddedRelayOptions relayOptions;
    if (options.relayPort) relayOptions.firstPort = static_cast<uint16_t>(*options.relayPort);
    embedded = std::make_unique<relay::EmbeddedRelay>(relayOptions);
    embedded->Attach(app);
  }
  // A session run prints its events and takes commands on standard input.
  std::unique_ptr<SessionConsole> console;
  std::unique_ptr<GameConsole> gameConsole;
  StdinLines commands;
  // Collects lines from standard input and from the card run. The card run's callback holds a
  // reference to it, so it has to outlive cardRun.
  CommandQueue typed(out);
  bool sessionStarted = false;
  bool toldOnboarding = false;
  int managerFrames = 0;
  if (windowed || options.session != SessionAction::None) {
    console = std::make_unique<SessionConsole>(out);
    gameConsole = std::make_unique<GameConsole>(out);
  }

  std::unique_ptr<engine::Window> window;
  std::optional<long> frameLimit = options.frames;
  if (windowed) {
    engine::WindowOptions windowOptions;
    windowOptions.vsync = options.screenshotFile.empty() && !card;
    if (card) {
      // The size the screens are laid out for, so the still is cut from a sharp frame.
      windowOptions.width = 1080;
      windowOptions.height = 1920;
    }
    window = engine::Window::Open(app, windowOptions);
    if (!window) {
      out << "partygame: could not open a window with OpenGL 3.3; run with --headless" << std::endl;
      return 1;
    }
    // A screenshot run must end by itself, so it gets 150 frames when --frames is absent. From
    // here on a windowed screenshot run has a limit, and the loop relies on that when it
    // dereferences frameLimit.
    if (!options.screenshotFile.empty() && !frameLimit) frameLimit = 150;
    app.GetPlatform().OsBridge().launcher = engine::OpenWithDesktop;
  }

  app.LoadScene(kBootSceneIndex);
  std::unique_ptr<DemoRun> demo;
  if (options.demo) demo = std::make_unique<DemoRun>(app, out, options.demoGame);
  // Both window and ownCloud exist for a card: the branch above makes the cloud, and the command
  // line refuses a card with --headless.
  std::unique_ptr<CardRun> cardRun;
  if (card)
    cardRun = std::make_unique<CardRun>(
        app, *window, *ownCloud, options, [&](const std::string& line) { typed.Push(line); }, out);

  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  double elapsed = 0;
  long frames = 0;
  while (!g_stop && !app.QuitRequested()) {
    // Tested before the step, so a limit of N gives N steps in this loop and 0 gives none.
    if (frameLimit && frames >= *frameLimit) break;
    if (options.seconds && elapsed >= *options.seconds) break;
    // Frames are paced from the start of the last one: at 60 the wait ends about 16.7 ms after it.
    // A target of zero or less also means 60, which keeps the division below valid. When a frame
    // ran late, the wait is already over.
    int fps = app.GetScreen().targetFrameRate > 0 ? app.GetScreen().targetFrameRate : 60;
    auto frameEnd = last + std::chrono::duration<double>(1.0 / fps);
    std::this_thread::sleep_until(frameEnd);
    auto now = Clock::now();
    // The measured time, not the planned one, so a late frame moves the game on by what really
    // passed.
    double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    // The request must come before the step that draws the frame. With a limit of 150 it is made
    // when 149 frames are done, and the step below draws the last one.
    if (window && !options.screenshotFile.empty() && frames + 1 == *frameLimit)
      window->RequestCapture();
    app.Step(dt);
    elapsed += dt;
    ++frames;
    if (demo) {
      // A demo on a configured cloud has none of its own to advance. A card run advances its cloud
      // in CardRun::Update.
      if (ownCloud) ownCloud->Advance(dt);
      demo->Update(dt);
      if (demo->Over()) break;
    }
    if (cardRun) {
      cardRun->Update(dt);
      if (cardRun->Over()) break;
    }
    if (embedded && !network.GetTransport() && embedded->Ready())
      network.SetTransport(embedded->Transport());
    // The run goes on without its relay, but a session asked for by a flag does not start while
    // there is no transport.
    if (embedded && embedded->GetMode() == relay::EmbeddedRelay::Mode::Failed) {
      out << "partygame: no relay: " << embedded->Error() << std::endl;
      embedded->Detach();
      embedded.reset();
    }
    if (console) {
      console->Update(app);
      gameConsole->Update(app);
      // The screens subscribe to the session manager on their first frame: start after it.
      managerFrames = MatchMaker::I() ? managerFrames + 1 : 0;
      // In a window, a session asked for by the flags starts once the new player has been
      // through the onboarding, with the name and character picked there.
      const bool onboarding =
          windowed && !sessionStarted && SessionCommandFor(options) && OnboardingOpen(app);
      if (onboarding && !toldOnboarding) {
        toldOnboarding = true;
        out << "session: starts after the onboarding" << std::endl;
      }
      // A count above 1 means the session manager was there on two loops in a row. sessionStarted
      // is set even when no flag asked for a session, because it also opens standard input below.
      if (!sessionStarted && !onboarding && managerFrames > 1 && network.GetTransport()) {
        sessionStarted = true;
        if (const char* command = SessionCommandFor(options)) {
          std::string first = command;
          if (options.session == SessionAction::Join) first += " " + options.joinCode;
          console->Execute(app, first);
        }
      }
      std::string line;
      // Lines sent early wait unread until the session has started, so a script can write them at
      // once.
      while (sessionStarted && commands.Next(line))
        if (line.find_first_not_of(" \t\r") != std::string::npos) typed.Push(line);
      // The handlers are asked in turn, and the first that takes the command ends the chain. The
      // session console comes last and gets what the others left.
      typed.Run(app, dt, [&](const std::string& command) {
        if (!LobbyCommands::Execute(app, command, out) && !gameConsole->Execute(app, command) &&
            !ZivuZazarave::ExecutePlatformerCommand(app, command, out) &&
            !PaintAndSeek::ExecutePaintCommand(app, command))
          console->Execute(app, command);
      });
    }
  }
  // A run ended by `quit` before its last frame still writes the frame it shows now.
  if (window && !options.screenshotFile.empty() && !(frameLimit && frames >= *frameLimit)) {
    // One more step draws the frame asked for. When the frame limit ended the loop, the capture
    // was already requested there and this is skipped.
    window->RequestCapture();
    app.Step(1.0 / 60.0);
  }
  gameConsole.reset();
  console.reset();
  voiceOut.reset();
  if (embedded) embedded->Detach();
  // Worked out before the reset below, which would lose the card run's result.
  int exitCode = (demo && demo->Failed()) || (cardRun && cardRun->Failed()) ? 1 : 0;
  cardRun.reset();
  if (window && !options.screenshotFile.empty()) {
    // The picture is written even after a failed demo, and its result does not replace an earlier
    // failure.
    const int shot = WriteScreenshot(*window, options.screenshotFile, out);
    if (exitCode == 0) exitCode = shot;
  }

  GameManager* gm = GameManager::I();
  out << "partygame: scene " << (app.ActiveSceneName().empty() ? "none" : app.ActiveSceneName())
      << ", phase " << (gm ? GamePhaseName(gm->currentGamePhase) : "none") << ", " << frames
      << " frames" << std::endl;
  return exitCode;
}

}  // namespace game
