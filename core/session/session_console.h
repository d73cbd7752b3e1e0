#pragma once

// A text front end for the session manager, for scripts and people without a window: prints
// one line per session event ("session: ...") and runs typed commands.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "net/net_types.h"

namespace engine {
class App;
}

namespace game {

class MatchMaker;

struct SessionCommand {
  enum class Kind {
    Host,          // host
    Join,          // join CODE
    ReJoin,        // rejoin CODE
    Matchmake,     // matchmake
    SinglePlayer,  // single-player
    Cancel,        // cancel (a matchmaking search or wait)
    Leave,         // leave (the room)
    Kick,          // kick PLAYER (host)
    Public,        // public (host: offer the room to matchmaking)
    Private,       // private (host)
    End,           // end (host: the quiet end-of-game close)
    Quit,          // quit
  };
  Kind kind = Kind::Host;
  std::string code;
  int player = 0;
};

class SessionConsole {
 public:
  explicit SessionConsole(std::ostream& out);
  ~SessionConsole();
  SessionConsole(const SessionConsole&) = delete;
  SessionConsole& operator=(const SessionConsole&) = delete;

  // Nothing, with `error` set, for a line that is no command.
  static std::optional<SessionCommand> Parse(std::string_view line, std::string& error);
  // "commands: host, join CODE, ..." for people typing.
  static const char* CommandsHelp();

  // Once per frame: follows the App's session manager, its room, players and phase.
  void Update(engine::App& app);
  // Runs a command line; prints why when it cannot.
  bool Execute(engine::App& app, std::string_view line);
  void Run(engine::App& app, const SessionCommand& command);

 private:
  void Say(const std::string& line);
  void Follow(engine::App& app, MatchMaker& mm);
  // What a failure raised while a command runs says about the command's arguments, or "".
  std::string CommandFault(net::ShutdownReason reason) const;

  std::ostream& out_;
  engine::App* app_ = nullptr;
  MatchMaker* followed_ = nullptr;
  // The command being run, while it runs.
  const SessionCommand* running_ = nullptr;
  std::string room_;
  int players_ = -1;
  int phase_ = -1;
};

}  // namespace game
