#pragma once

// The lobby's commands for scripts and people without a window, typed on standard input:
//   ready on|off  (client) slides the ready switch to that side
//   game N        (host) picks catalogue entry N, counted from 0, on the carousel
//   start         (host) presses start
//   theme T       (host) picks theme T in the settings popup and goes on
//   level L       (host) picks level L in the settings popup and starts
// Each goes through the same rules as the screens' buttons.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class App;
}

namespace game {

struct LobbyCommand {
  enum class Kind { Ready, Game, Start, Theme, Level };
  Kind kind = Kind::Start;
  // On or off for ready; the index otherwise.
  int value = 0;
};

class LobbyCommands {
 public:
  // Nothing for a line that is not a lobby command; `error` set when it is one with a bad value.
  static std::optional<LobbyCommand> Parse(std::string_view line, std::string& error);

  // Runs the line when it is a lobby command (true), printing "lobby: ..." when it cannot;
  // false leaves the line to the other commands.
  static bool Execute(engine::App& app, std::string_view line, std::ostream& out);
  // What happened, or why not; empty when it ran.
  static std::string Run(engine::App& app, const LobbyCommand& command);
};

}  // namespace game
