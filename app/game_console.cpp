#include "app/game_console.h"

#include <charconv>
#include <ostream>
#include <sstream>
#include <vector>

#include "core/app/game_manager.h"
#include "core/app/resources_manager.h"
#include "core/room/event_manager.h"
#include "core/room/game_loader.h"
#include "core/room/game_report.h"
#include "core/room/lobby_info.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "core/session/session_screens.h"
#include "engine/app.h"
#include "engine/text.h"
#include "games/band/gc_our_band.h"
#include "net/network_runner.h"
#include "ui/hud/ui_end_game.h"
#include "ui/menu/game_cards_ui_controller.h"

namespace game {

namespace {

std::vector<std::string> Words(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool ParseNumber(const std::string& text, int& out) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size();
}

bool IsHost() {
  LobbyInfo* lobby = LobbyInfo::I();
  return lobby && lobby->IsValid() && lobby->HasStateAuthority();
}

GamePhase Phase() {
  GameManager* gm = GameManager::I();
  return gm ? gm->currentGamePhase : GamePhase::Menu;
}

}  // namespace

GameConsole::GameConsole(std::ostream& out) : out_(out) {}

GameConsole::~GameConsole() {
  if (!app_) return;
  app_->RemoveSystem(system_);
  app_->State<GameReports>().OnReport.RemoveAll(this);
  // The hub may be gone already; the App's singleton slot says so.
  if (events_ && app_->Singleton<EventManager>() == events_) events_->OnGameStart.RemoveAll(this);
}

const char* GameConsole::CommandsHelp() {
  return "game commands: ready on|off, game N, start, theme T, level L, continue, lobby, finish";
}

std::optional<GameCommand> GameConsole::Parse(std::string_view line, std::string& error) {
  error.clear();
  std::vector<std::string> w = Words(line);
  if (w.empty()) return std::nullopt;
  using K = GameCommand::Kind;
  struct Name {
    const char* word;
    K kind;
    bool number;  // takes one whole number
  };
  static const Name kNames[] = {
      {"ready", K::Ready, false}, {"game", K::Game, true},      {"start", K::Start, false},
      {"theme", K::Theme, true},  {"level", K::Level, true},    {"continue", K::Continue, false},
      {"lobby", K::Lobby, false}, {"finish", K::Finish, false},
  };
  for (const Name& n : kNames) {
    if (w[0] != n.word) continue;
    GameCommand c;
    c.kind = n.kind;
    const bool takesValue = n.number || n.kind == K::Ready;
    if (w.size() != (takesValue ? 2u : 1u)) {
      error = n.kind == K::Ready
                  ? "ready needs on or off"
                  : std::string(n.word) + (takesValue ? " needs one number" : " takes no value");
      return c;
    }
    if (n.kind == K::Ready) {
      if (w[1] != "on" && w[1] != "off") {
        error = "ready needs on or off, not '" + engine::text::StripControlChars(w[1]) + "'";
        return c;
      }
      c.value = w[1] == "on" ? 1 : 0;
    } else if (n.number && (!ParseNumber(w[1], c.value) || c.value < 0)) {
      error = std::string(n.word) + " needs a number from 0, not '" +
              engine::text::StripControlChars(w[1]) + "'";
    }
    return c;
  }
  return std::nullopt;
}

void GameConsole::Say(const std::string& line) {
  out_ << "game: " << engine::text::StripControlChars(line) << std::endl;
}

void GameConsole::Attach(engine::App& app) {
  if (app_) return;
  app_ = &app;
  app.State<GameReports>().OnReport.Add(this, [this](const std::string& line) { Say(line); });
  system_ = app.AddSystem(engine::FramePhase::Update, [this] {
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
  if (events != events_) {
    events_ = events;
    if (events) events->OnGameStart.Add(this, [this] { Say("started"); });
  }
  LobbyInfo* lobby = LobbyInfo::I();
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
  if (!lobby || !lobby->IsValid()) {
    if (c.kind != K::Continue) {
      Say("not in a room");
      return;
    }
  }
  const bool hostOnly = c.kind != K::Ready && c.kind != K::Continue;
  if (hostOnly && !IsHost()) {
    Say("only the host does that");
    return;
  }
  switch (c.kind) {
    case K::Ready: {
      PlayerObject* me = PlayerObject::Local();
      if (IsHost()) {
        Say("the host is always ready");
      } else if (!me || !me->IsValid()) {
        Say("no player record yet");
      } else {
        me->Rpc_SetReadyState(c.value == 1);
      }
      break;
    }
    case K::Game:
      if (!LobbyInfo::IsValidGameIndex(c.value)) {
        Say("no game " + std::to_string(c.value) + " in the catalogue");
      } else if (Phase() != GamePhase::Lobby) {
        Say("games are chosen in the lobby");
      } else {
        if (auto* cards = GameCardsUIController::I()) cards->SelectGame(c.value, true);
        if (auto* events = EventManager::I()) events->InvokeGameSelected(c.value);
      }
      break;
    case K::Start:
      Start(app);
      break;
    case K::Theme:
    case K::Level: {
      const bool theme = c.kind == K::Theme;
      const int game = lobby->currentSelectedGameIndex;
      const int count = theme ? LobbyInfo::ThemeCount(game)
                              : LobbyInfo::LevelCount(game, lobby->currentSelectedThemeIndex);
      if (!lobby->isAnyGameSettingsOpen) {
        Say("no settings popup is open");
      } else if (c.value >= count) {
        Say(std::string(theme ? "theme " : "level ") + std::to_string(c.value) +
            " is out of range (" + std::to_string(count) + ")");
      } else {
        if (theme)
          lobby->RPC_SelectedThemeOnUI(c.value);
        else
          lobby->RPC_SelectedLevelOnUI(c.value);
        lobby->RPC_HostClickedNavigationButton();
      }
      break;
    }
    case K::Continue:
      if (Phase() != GamePhase::End || !Ui_EndGame::I()) {
        Say("not on the end screen");
      } else {
        Ui_EndGame::I()->OnClickContinue();
      }
      break;
    case K::Lobby:
      if (!lobby->isLobbyPlayingGame) {
        Say("no game is running");
      } else if (GameLoader* loader = GameLoader::Instance()) {
        loader->RPC_ReturnAllToLobby();
      }
      break;
    case K::Finish: {
      GameLoader* loader = GameLoader::Instance();
      auto* band =
          loader ? dynamic_cast<OurBand::GC_OurBand*>(loader->currentGameController) : nullptr;
      if (!band || !band->HostEndGame()) Say("the running game has no end to force");
      break;
    }
  }
}

void GameConsole::Start(engine::App& app) {
  // The lobby screen's own button, with its rules, when this peer has one.
  if (auto* button = app.Singleton<ILobbyStartButton>()) {
    button->OnClickedStartGameButton();
    return;
  }
  LobbyInfo& lobby = *LobbyInfo::I();
  if (Phase() != GamePhase::Lobby || lobby.isLobbyPlayingGame) {
    Say("a game is already under way");
  } else if (!PlayerRegistry::IsAllPlayersReady()) {
    Say("not every player is ready");
  } else if (!LobbyInfo::IsValidGameIndex(lobby.currentSelectedGameIndex)) {
    Say("no game is selected");
  } else if (ResourcesManager::I()->GetGameData(lobby.currentSelectedGameIndex)->hasSettings) {
    lobby.RPC_HostOpenedGameSettingsPopUp(lobby.currentSelectedGameIndex, false, false);
  } else if (std::string refusal = GameLoader::LoadRefusal(lobby.currentSelectedGameIndex);
             !refusal.empty()) {
    Say("cannot start: " + refusal);
  } else {
    lobby.HostStartedGame();
  }
}

}  // namespace game
