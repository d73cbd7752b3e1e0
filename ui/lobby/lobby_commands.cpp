/*
 * Turns one typed line into a lobby action and carries it out through the calls the screens use.
 * Execute parses the line and passes on to Run only a command that parsed without an error; Run
 * checks the session, then the role, then what the command itself needs. Failures travel as
 * strings, an empty one meaning there is nothing to report, and Execute prints them. Its bool
 * result says whether the line was a lobby command, not whether it worked.
 */
#include "ui/lobby/lobby_commands.h"

#include <charconv>
#include <ostream>
#include <vector>

#include "core/app/game_manager.h"
#include "core/app/resources_manager.h"
#include "core/room/event_manager.h"
#include "core/room/lobby_info.h"
#include "core/room/player_object.h"
#include "core/room/screen_hooks.h"
#include "engine/app.h"
#include "engine/text.h"
#include "ui/lobby/game_settings_popup.h"
#include "ui/lobby/game_settings_popup_manager.h"
#include "ui/lobby/level_selection_ui.h"
#include "ui/lobby/lobby_session.h"
#include "ui/lobby/lobby_ui_controller.h"

namespace game {

namespace {

// The words are views into `line`, so its text must outlive them. A run of separators counts as
// one gap: "level  3\r" gives "level" and "3".
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    // Trailing blanks bring `start` to the end of the line, and this check keeps them from adding
    // an empty word.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

bool ParseIndex(std::string_view word, int& out) {
  auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  // The whole word must be used up, so "3x" is refused, and a number too large for int fails
  // through `ec`. "-1" parses and is refused only by the last test, after `out` was written, so
  // callers must go by the result.
  return ec == std::errc() && p == word.data() + word.size() && out >= 0;
}

}  // namespace

std::optional<LobbyCommand> LobbyCommands::Parse(std::string_view line, std::string& error) {
  error.clear();
  const std::vector<std::string_view> w = Words(line);
  if (w.empty()) return std::nullopt;
  using K = LobbyCommand::Kind;
  LobbyCommand c;
  if (w[0] == "start") {
    // The command is returned even with an error: "start now" is still a lobby line, so Execute
    // claims it and prints the text.
    if (w.size() != 1) error = "start takes no value";
    c.kind = K::Start;
    return c;
  }
  if (w[0] == "ready") {
    c.kind = K::Ready;
    if (w.size() == 2 && (w[1] == "on" || w[1] == "off"))
      c.value = w[1] == "on";
    else
      error = "ready needs on or off";
    return c;
  }
  const struct {
    const char* word;
    K kind;
  } indexed[] = {{"game", K::Game}, {"theme", K::Theme}, {"level", K::Level}};
  for (const auto& n : indexed) {
    if (w[0] != n.word) continue;
    c.kind = n.kind;
    if (w.size() != 2 || !ParseIndex(w[1], c.value))
      error = std::string(n.word) + " needs a number from 0";
    return c;
  }
  // An unknown first word leaves `error` empty and gives no command, which makes Execute return
  // false.
  return std::nullopt;
}

bool LobbyCommands::Execute(engine::App& app, std::string_view line, std::ostream& out) {
  std::string error;
  std::optional<LobbyCommand> command = Parse(line, error);
  if (!command) return false;
  // A line with a bad value keeps its parse error and never reaches Run.
  if (error.empty()) error = Run(app, *command);
  if (!error.empty()) out << "lobby: " << error << std::endl;
  return true;
}

std::string LobbyCommands::Run(engine::App& app, const LobbyCommand& c) {
  // Opened before the first lookup, because LobbyUIController::I() and the session helpers work on
  // the current App.
  engine::App::Scope scope(app);
  LobbyInfo* lobby = LobbyInfo::I();
  if (!SessionRunner() || !lobby || !lobby->IsValid()) return "not in a room";
  using K = LobbyCommand::Kind;
  const bool host = IsSessionHost();
  if (c.kind == K::Ready) {
    if (host) return "the host is always ready";
    // Entering the lobby re-arms every client's ready flag: a ready from before would be undone.
    GameManager* phases = GameManager::I();
    if (!phases || phases->currentGamePhase != GamePhase::Lobby) return "not in the lobby";
    PlayerObject* me = PlayerObject::Local();
    LobbyUIController* screen = LobbyUIController::I();
    if (!me || !screen) return "no lobby screen";
    me->FlushReadyReset();  // the lobby's reset, due next frame, would undo this
    // The button only toggles, so it is pressed only when the flag differs from the wanted side;
    // "ready on" for a player who is already ready does nothing.
    if (me->isPlayerReadyForGame.Get() != (c.value != 0)) screen->OnClickedPlayerReadyButton();
    return "";
  }
  // Ready has returned by now, so everything below is for the host alone.
  if (!host) return "only the host can do that";
  switch (c.kind) {
    case K::Game: {
      ResourcesManager* resources = ResourcesManager::I();
      // Indexes count from 0: with 3 games, 0 to 2 pass and 3 is refused.
      if (!resources || c.value >= resources->GameCount())
        return "no game " + std::to_string(c.value);
      if (EventManager* hub = EventManager::I()) hub->InvokeGameSelected(c.value);
      if (auto* carousel = ScreenHook<IGameCardsCarousel>()) carousel->SelectGame(c.value, true);
      return "";
    }
    case K::Start:
      // The press makes its own checks and reports a refusal on the screen or in the log, so the
      // empty result below does not mean that a game is loading.
      if (LobbyUIController* screen = LobbyUIController::I()) screen->OnClickedStartGameButton();
      return "";
    case K::Theme:
    case K::Level: {
      GameSettingsPopUpManager* popUps = GameSettingsPopUpManager::I();
      GameSettingsPopUp* popUp = popUps ? popUps->currentOpenPopUp : nullptr;
      if (!popUp) return "no settings popup is open";
      const bool levelStep = popUp->currentState() == GameSettingsPopUpState::LevelSelection;
      // The popup asks for one thing at a time. "theme 2" at the level step compares true with
      // false and is refused with the step's own name.
      if (levelStep != (c.kind == K::Level))
        return levelStep ? "the popup asks for a level" : "the popup asks for a theme";
      if (c.kind == K::Theme) {
        if (c.value >= LobbyInfo::ThemeCount(lobby->currentSelectedGameIndex))
          return "no theme " + std::to_string(c.value);
        lobby->RPC_SelectedThemeOnUI(c.value);
      } else {
        if (c.value >= popUp->uiLevelSelection->ShownCount())
          return "no level " + std::to_string(c.value);
        GameSettings::LevelButton* button =
            popUp->uiLevelSelection->levelButtons[static_cast<size_t>(c.value)];
        if (button->_buttonState == GameSettings::LevelButton::ButtonState::Locked)
          return "level " + std::to_string(c.value) + " is locked";
        lobby->RPC_SelectedLevelOnUI(c.value);
      }
      // Both picks end with this same press, sent after the choice so that the popup moves on with
      // the new value.
      lobby->RPC_HostClickedNavigationButton();
      return "";
    }
    // Handled before the switch; the case is listed so that the switch names each Kind.
    case K::Ready:
      break;
  }
  return "";
}

}  // namespace game
