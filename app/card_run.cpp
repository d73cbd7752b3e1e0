/*
 * Plays a game for real in order to take a picture of it. The host app comes from outside; this
 * code adds guest apps without windows on the same in-process cloud, and once per frame steps
 * them, advances the cloud and moves the room along: join, ready, pick the game, start. After
 * enough play it asks the window for a capture, and the next update cuts that frame and writes it.
 * Lobby steps are retried on a timer until the room has moved on.
 */
#include "app/card_run.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>

#include "app/command_line.h"
#include "app/menu_scene.h"
#include "call/call_setup.h"
#include "core/app/app_scenes.h"
#include "core/app/game_catalogue.h"
#include "core/app/game_data.h"
#include "core/app/game_manager.h"
#include "core/app/resources_manager.h"
#include "core/room/autoplay.h"
#include "core/room/lobby_info.h"
#include "core/room/player_registry.h"
#include "core/session/match_maker.h"
#include "core/session/match_maker_settings.h"
#include "core/session/session_console.h"
#include "core/session/session_setup.h"
#include "engine/app.h"
#include "engine/preferences.h"
#include "engine/render/png.h"
#include "engine/ui/canvas.h"
#include "engine/window.h"
#include "games/games.h"
#include "net/network_config.h"
#include "net/network_runner.h"
#include "relay/loopback_cloud.h"
#include "ui/lobby/lobby_commands.h"

namespace game {

namespace {

// Several apps live in this process, so the look-up opens the scope of the app it asks about.
// Without a GameManager the phase counts as Menu.
GamePhase PhaseOf(engine::App& app) {
  engine::App::Scope scope(app);
  return GameManager::I() ? GameManager::I()->currentGamePhase : GamePhase::Menu;
}

// The phase alone is not enough: DriveHost reads the lobby's fields, so the object must be there
// and valid too.
bool InLobby(engine::App& app) {
  engine::App::Scope scope(app);
  LobbyInfo* lobby = LobbyInfo::I();
  return PhaseOf(app) == GamePhase::Lobby && lobby && lobby->IsValid();
}

// Empty while the host has no runner; DriveGuests takes an empty code as "not yet".
std::string RoomCode(engine::App& app) {
  engine::App::Scope scope(app);
  net::NetworkRunner* runner = MatchMaker::I() ? MatchMaker::I()->Runner() : nullptr;
  return runner ? runner->SessionInfo().Name() : std::string();
}

}  // namespace

// A player of the room without a window, on the host's cloud; its console lines go nowhere.
struct CardRun::Guest {
  // Member order matters: the console is destroyed before the stream it writes to and before its
  // app.
  std::unique_ptr<engine::App> app;
  std::ostringstream lines;
  std::unique_ptr<SessionConsole> console;
  int managerFrames = 0;
  bool joined = false;
  // Starts at the full interval, so the first try comes without a wait.
  double sinceTry = kRetrySeconds;
};

CardRun::CardRun(engine::App& host, engine::Window& window, relay::LoopbackCloud& cloud,
                 const CommandLine& options, std::function<void(const std::string&)> type,
                 std::ostream& out)
    : host_(host),
      window_(window),
      cloud_(cloud),
      type_(std::move(type)),
      out_(out),
      file_(options.cardFile),
      commands_(options.cardCommands),
      gameIndex_(GameIndexOfKey(options.cardKey)),
      seconds_(options.cardSeconds),
      keepUi_(options.cardUi) {
  AutoPlay::Of(host).enabled = true;
  const std::vector<std::shared_ptr<GameData>> catalogue = MakeGameCatalogue();
  // The host fills one seat, so the loop below starts at 1: a game that needs 3 players gets
  // guests 1 and 2, and a game for one gets none. An unknown key counts as one player.
  const int players = gameIndex_ >= 0 ? catalogue[static_cast<size_t>(gameIndex_)]->minPlayers : 1;
  for (int i = 1; i < players; ++i) {
    auto guest = std::make_unique<Guest>();
    engine::AppOptions appOptions;
    appOptions.name = "guest" + std::to_string(i);
    guest->app = std::make_unique<engine::App>(appOptions);
    engine::App& app = *guest->app;
    engine::App::Scope scope(app);
    app.GetScreen() = host.GetScreen();
    app.Prefs().SetString("Nickname", "Guest " + std::to_string(i));
    // Sharing the host's cloud is what lets a guest reach the room by its code.
    net::NetworkConfig::Of(app).SetTransport(cloud.Transport());
    AutoPlay::Of(app).enabled = true;
    RegisterAppScenes(app);
    RegisterGames(app);
    // The guests build their main scene much as RunApp does for the host, with the same version
    // but with default session settings.
    AddMainSceneBuilder(
        app, [](engine::App& a) { CreateSessionManager(a, MatchMakerSettings{}, PARTY_VERSION); });
    AddMainSceneBuilder(app, CreateCallManagers);
    AddScreens(app);
    app.LoadScene(kBootSceneIndex);
    guest->console = std::make_unique<SessionConsole>(guest->lines);
    guests_.push_back(std::move(guest));
  }
}

// Defined here because Guest is complete in this file and not in the header, and the unique_ptrs
// need the full type to delete it.
CardRun::~CardRun() = default;

// Ends the run through the two flags; RunApp leaves its loop on Over and turns Failed into exit
// code 1.
void CardRun::Fail(const std::string& why) {
  out_ << "partygame: no card picture: " << why << std::endl;
  over_ = failed_ = true;
}

void CardRun::Update(double dt) {
  if (over_) return;
  for (auto& guest : guests_) guest->app->Step(dt);
  cloud_.Advance(dt);
  elapsed_ += dt;
  // The capture was requested in an earlier update, and the host's step since then came in
  // between. This goes before the time limit, so a still already asked for is not lost to it.
  if (captureAsked_) {
    TakeStill();
    return;
  }
  if (elapsed_ >= kLimitSeconds) {
    Fail("the game did not play " + std::to_string(seconds_) + " s within " +
         std::to_string(static_cast<int>(kLimitSeconds)) + " s");
    return;
  }
  DriveGuests(dt);
  DriveHost(dt);
}

void CardRun::DriveGuests(double dt) {
  const std::string code = RoomCode(host_);
  for (auto& guest : guests_) {
    engine::App& app = *guest->app;
    {
      engine::App::Scope scope(app);
      guest->managerFrames = MatchMaker::I() ? guest->managerFrames + 1 : 0;
    }
    guest->console->Update(app);
    // The screens subscribe to the session manager on their first frame: join after it.
    if (!guest->joined && guest->managerFrames > 1 && InLobby(host_) && !code.empty()) {
      // Marked before the command goes out, so the join is sent once and not repeated.
      guest->joined = true;
      guest->console->Execute(app, "join " + code);
    }
    // The time also runs before the join, so ready goes out on the first update in the lobby and
    // again about once a second while the guest stays there.
    guest->sinceTry += dt;
    if (guest->joined && InLobby(app) && guest->sinceTry >= kRetrySeconds) {
      guest->sinceTry = 0;
      LobbyCommands::Run(app, {LobbyCommand::Kind::Ready, 1});
    }
  }
}

void CardRun::DriveHost(double dt) {
  if (PhaseOf(host_) == GamePhase::Game) {
    // The lines go to RunApp's command queue, and the clear below keeps them from being typed
    // again on the next frame.
    for (const std::string& line : commands_) type_(line);
    commands_.clear();
    // Counts unbroken play, since another phase sets it back to zero below. With 6 seconds at 60
    // frames a second the still is asked for after about 360 updates.
    inGame_ += dt;
    if (inGame_ < seconds_) return;
    // The still: without the screen's UI (the scene and its name tags stay), from the next
    // frame drawn.
    if (!keepUi_) {
      engine::App::Scope scope(host_);
      for (engine::ui::Canvas* canvas : host_.FindObjectsOfType<engine::ui::Canvas>())
        if (canvas->renderMode != engine::ui::RenderMode::WorldSpace) canvas->SetEnabled(false);
    }
    window_.RequestCapture();
    captureAsked_ = true;
    return;
  }
  inGame_ = 0;
  if (!InLobby(host_)) return;
  sinceTry_ += dt;
  if (sinceTry_ < kRetrySeconds) return;
  sinceTry_ = 0;
  engine::App::Scope scope(host_);
  LobbyInfo* lobby = LobbyInfo::I();
  if (lobby->isLobbyPlayingGame.Get()) return;  // started, loading
  // Choosing and starting are separate tries, so the choice has a second to take hold before it is
  // checked again.
  if (lobby->currentSelectedGameIndex.Get() != gameIndex_) {
    LobbyCommands::Run(host_, {LobbyCommand::Kind::Game, gameIndex_});
    return;
  }
  // Starting early would leave out a guest who is still joining: with two guests, three players
  // must be counted and ready.
  if (PlayerRegistry::CountPlayers() < 1 + static_cast<int>(guests_.size()) ||
      !PlayerRegistry::IsAllPlayersReady())
    return;
  // Start, then the settings popup's first theme and level where the game asks for them; the
  // steps a game does not ask for are refused, and harmless.
  LobbyCommands::Run(host_, {LobbyCommand::Kind::Start, 0});
  LobbyCommands::Run(host_, {LobbyCommand::Kind::Theme, 0});
  LobbyCommands::Run(host_, {LobbyCommand::Kind::Level, 0});
}

// Both outcomes set over_, through Fail or at the end, so the still is tried once.
void CardRun::TakeStill() {
  std::optional<engine::Image> frame = window_.TakeCapture();
  if (!frame) {
    Fail("no frame was drawn");
    return;
  }
  engine::Image picture = CardPictureOf(*frame, kCardPictureWidth, kCardPictureHeight);
  std::string error;
  if (!engine::WritePng(file_, picture, &error)) {
    Fail(error);
    return;
  }
  out_ << "partygame: wrote " << file_ << " (" << picture.width << " x " << picture.height
       << ", from a frame of " << frame->width << " x " << frame->height << ")" << std::endl;
  over_ = true;
}

// Sizes below 1 are raised to 1, which keeps the divisions below valid.
engine::Image CardPictureOf(const engine::Image& frame, int width, int height) {
  engine::Image picture(std::max(width, 1), std::max(height, 1));
  if (frame.Empty()) return picture;
  // The largest middle part of the frame with the picture's proportions.
  const double aspect = static_cast<double>(picture.width) / picture.height;
  // Tries the full width first and falls back to the full height. For a 300 x 400 picture (aspect
  // 0.75), a 1080 x 1920 frame gives a crop of 1080 x 1440 starting at row 240. A 1920 x 1080
  // frame would need 2560 rows, so it is cut to 810 x 1080 starting at column 555.
  double cropW = frame.width, cropH = frame.width / aspect;
  if (cropH > frame.height) {
    cropH = frame.height;
    cropW = frame.height * aspect;
  }
  const double left = (frame.width - cropW) / 2, top = (frame.height - cropH) / 2;
  const double stepX = cropW / picture.width, stepY = cropH / picture.height;
  for (int y = 0; y < picture.height; ++y) {
    // A row's end is the next row's start, so no source row is skipped or counted twice when
    // shrinking. With top 240 and a step of 3.6, row 0 covers 240 to 242 and row 1 covers 243 to
    // 246. When enlarging, y0 + 1 still gives one row to read.
    const int y0 = static_cast<int>(std::floor(top + y * stepY));
    const int y1 = std::max(y0 + 1, static_cast<int>(std::floor(top + (y + 1) * stepY)));
    for (int x = 0; x < picture.width; ++x) {
      const int x0 = static_cast<int>(std::floor(left + x * stepX));
      const int x1 = std::max(x0 + 1, static_cast<int>(std::floor(left + (x + 1) * stepX)));
      unsigned sum[4] = {0, 0, 0, 0};
      unsigned count = 0;
      // The ends are held inside the frame, since y0 + 1 or rounding could pass its last row or
      // column.
      for (int sy = y0; sy < std::min(y1, frame.height); ++sy)
        for (int sx = x0; sx < std::min(x1, frame.width); ++sx) {
          const uint8_t* p = frame.Pixel(sx, sy);
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
          ++count;
        }
      uint8_t* out = picture.Pixel(x, y);
      // Adding half the count rounds to the nearest value: a sum of 10 over 4 pixels gives 12 / 4
      // = 3. A count of zero gives 0 instead of a division by zero.
      for (int c = 0; c < 4; ++c)
        out[c] = static_cast<uint8_t>(count ? (sum[c] + count / 2) / count : 0);
      out[3] = 255;  // a still is opaque
    }
  }
  return picture;
}

}  // namespace game
