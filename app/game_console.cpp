/*
 * Turns game state into "game: ..." lines and runs typed game commands. Update, called each frame,
 * compares the selection and the ready count with the last values seen and prints only changes.
 * Execute parses a line and queues its command, and the system registered by Attach later passes
 * it to Run. Attach happens on the first Update or well-formed command, and the destructor undoes
 * its registrations, so the App must outlive this object.
 */
#include "app/game_console.h"

#include <ostream>
#include <sstream>
#include <vector>

#include "core/app/game_manager.h"
#include "core/app/resources_manager.h"
#include "core/room/autoplay.h"
#include "core/room/event_manager.h"
#include "core/room/game_loader.h"
#include "core/room/game_report.h"
#include "core/room/lobby_info.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "engine/app.h"
#include "engine/text.h"
#include "games/band/gc_our_band.h"
#include "games/bomb_maze/gc_vadiduriz.h"
#include "net/network_runner.h"
#include "ui/hud/ui_end_game.h"

namespace game {

namespace {

// Splits on whitespace, so a blank line gives no words.
std::vector<std::string> Words(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Without a GameManager the phase counts as Menu.
GamePhase Phase() {
  GameManager* gm = GameManager::I();
  return gm ? gm->currentGamePhase : GamePhase::Menu;
}

}  // namespace

GameConsole::GameConsole(std::ostream& out) : out_(out) {}

GameConsole::~GameConsole() {
  // Without an App nothing was ever registered.
  if (!app_) return;
  app_->RemoveSystem(system_);
  app_->State<GameReports>().OnReport.RemoveAll(this);
  // The hub may be gone already; the App's singleton slot says so.
  if (events_ && app_->Singleton<EventManager>() == events_) events_->OnGameStart.RemoveAll(this);
}

// Has three outcomes: "dance" gives nothing, "finish" gives a command with no error, and "finish
// now" gives a command plus an error. Callers must check the error before running the command.
std::optional<GameCommand> GameConsole::Parse(std::string_view line, std::string& error) {
  error.clear();
  std::vector<std::string> w = Words(line);
  if (w.empty()) return std::nullopt;
  using K = GameCommand::Kind;
  static const struct {
    const char* word;
    K kind;
  } kNames[] = {{"continue", K::Continue}, {"lobby", K::Lobby}, {"finish", K::Finish}};
  if (w[0] == "autoplay") {
    if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) error = "autoplay needs on or off";
    return GameCommand{K::AutoPlay, w.size() == 2 && w[1] == "on"};
  }
  for (const auto& n : kNames) {
    if (w[0] != n.word) continue;
    if (w.size() != 1) error = std::string(n.word) + " takes no value";
    return GameCommand{n.kind};
  }
  return std::nullopt;
}

void GameConsole::Say(const std::string& line) {
  // Control characters are stripped so that text from reports or typed input cannot break the
  // one-line format.
  out_ << "game: " << engine::text::StripControlChars(line) << std::endl;
}

void GameConsole::Attach(engine::App& app) {
  // The first App stays bound for good; later calls return here, which keeps the handlers from
  // being added twice.
  if (app_) return;
  app_ = &app;
  app.State<GameReports>().OnReport.Add(this, [this](const std::string& line) { Say(line); });
  system_ = app.AddSystem(engine::FramePhase::Update, [this] {
    // The batch is moved out before it runs, so a command queued meanwhile waits for the next
    // frame and does not disturb this loop.
    auto commands = std::move(pending_);
    pending_.clear();
    for (const GameCommand& c : commands) Run(*app_, c);
  });
}

void GameConsole::Update(engine::App& app) {
  Attach(app);
  engine::App::Scope scope(app);
  // The hub comes with the main scene; the countdown's end is a line of its own.
  EventManager* events = EventManager::I();
  // Subscribing only when the pointer changes gives a hub one handler, not one per frame. When the
  // hub disappears, the stored pointer becomes null and the destructor leaves it alone.
  if (events != events_) {
    events_ = events;
    if (events) events->OnGameStart.Add(this, [this] { Say("started"); });
  }
  LobbyInfo* lobby = LobbyInfo::I();
  // Outside a valid lobby the selection is -1, which prints nothing but resets the memory, so the
  // same game is announced again in the next room.
  int selected = lobby && lobby->IsValid() ? lobby->currentSelectedGameIndex.Get() : -1;
  if (selected != selected_) {
    selected_ = selected;
    ResourcesManager* resources = ResourcesManager::I();
    if (const GameData* data =
            resources && selected >= 0 ? resources->GetGameData(selected) : nullptr)
      Say("selected " + std::to_string(selected) + " " + data->GameName);
  }
  std::string ready;
  if (lobby && lobby->IsValid() && Phase() == GamePhase::Lobby) {
    int count = 0;
    auto players = PlayerRegistry::Players();
    for (PlayerObject* p : players)
      if (p->isPlayerReadyForGame) ++count;
    // Two ready players out of four give "2 of 4". The text stays empty outside the lobby phase,
    // so coming back prints the count again even if it is the same.
    ready = std::to_string(count) + " of " + std::to_string(players.size());
  }
  if (ready != ready_) {
    ready_ = ready;
    if (!ready.empty()) Say("ready " + ready);
  }
}

bool GameConsole::Execute(engine::App& app, std::string_view line) {
  std::string error;
  auto command = Parse(line, error);
  if (!command) return false;
  // A malformed game command still counts as taken: it is reported here and never queued.
  if (!error.empty()) {
    Say(error);
    return true;
  }
  Attach(app);
  pending_.push_back(*command);
  return true;
}

void GameConsole::Run(engine::App& app, const GameCommand& c) {
  engine::App::Scope scope(app);
  LobbyInfo* lobby = LobbyInfo::I();
  using K = GameCommand::Kind;
  // The order of checks matters: autoplay and continue come before the room and host checks, so a
  // player who is not the host can use them.
  if (c.kind == K::AutoPlay) {
    AutoPlay::Of(app).enabled = c.on;
    Say(std::string("autoplay ") + (c.on ? "on" : "off"));
    return;
  }
  if (c.kind == K::Continue) {
    if (Phase() != GamePhase::End || !Ui_EndGame::I())
      Say("not on the end screen");
    else
      Ui_EndGame::I()->OnClickContinue();
    return;
  }
  if (!lobby || !lobby->IsValid()) {
    Say("not in a room");
    return;
  }
  if (!lobby->HasStateAuthority()) {
    Say("only the host does that");
    return;
  }
  GameLoader* loader = GameLoader::Instance();
  if (c.kind == K::Lobby) {
    if (!lobby->isLobbyPlayingGame || !loader)
      Say("no game is running");
    else
      loader->RPC_ReturnAllToLobby();
    return;
  }
  // Only Finish is left here. A null controller makes both casts null, and a game of another type
  // does too, so either one ends at the message below, as does a HostEndGame that returns false.
  GameController* running = loader ? loader->currentGameController : nullptr;
  auto* band = dynamic_cast<OurBand::GC_OurBand*>(running);
  auto* maze = dynamic_cast<Vadiduriz::GC_Vadiduriz*>(running);
  if ((band && band->HostEndGame()) || (maze && maze->HostEndGame())) return;
  Say("the running game has no end to force");
}

}  // namespace game
