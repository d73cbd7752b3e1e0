#pragma once

// The running game's commands for scripts and people without a window, beside the session and
// lobby commands: prints one line per game event ("game: ..."): the selected game, who is
// ready, a game's set-up, the countdown's end and the podium; and runs the typed game commands.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class App;
}

namespace game {

class EventManager;

struct GameCommand {
  enum class Kind {
    Continue,  // continue (the end screen's Continue)
    Lobby,     // lobby (host: everyone back to the lobby)
    Finish,    // finish (host: ends a game that has no end of its own)
    AutoPlay,  // autoplay on|off (a bot plays the local seat of the next game)
  };
  Kind kind = Kind::Continue;
  bool on = false;
};

class GameConsole {
 public:
  explicit GameConsole(std::ostream& out);
  ~GameConsole();
  GameConsole(const GameConsole&) = delete;
  GameConsole& operator=(const GameConsole&) = delete;

  // Nothing for a line that is no game command; with `error` set when it is one, malformed.
  static std::optional<GameCommand> Parse(std::string_view line, std::string& error);

  // Once per frame: follows the App's game reports, the selected game and who is ready.
  void Update(engine::App& app);
  // Takes a game command: false when the line is none (for the other consoles to take). The
  // command runs in the App's next frame, where a tap on the screen would run.
  bool Execute(engine::App& app, std::string_view line);
  void Run(engine::App& app, const GameCommand& command);

 private:
  void Say(const std::string& line);
  void Attach(engine::App& app);

  std::ostream& out_;
  engine::App* app_ = nullptr;
  EventManager* events_ = nullptr;
  int system_ = 0;
  std::vector<GameCommand> pending_;
  int selected_ = -1;
  std::string ready_;
};

}  // namespace game
