/*
 * Turns typed lines into calls on the session manager, and the manager's events into printed
 * lines. Execute parses a line and hands the command to Run, which acts through MatchMaker, its
 * runner, the lobby or the App; results come back through the handlers that Follow registers.
 * Update must be called regularly, since it finds the manager and prints room, player count and
 * phase by comparing them with the previous call. Until Update has seen a manager, its events
 * print nothing.
 */
#include "core/session/session_console.h"

#include <charconv>
#include <ostream>
#include <vector>

#include "core/app/game_manager.h"
#include "core/room/lobby_info.h"
#include "core/session/match_maker.h"
#include "core/session/nimbra_auth_client.h"
#include "core/session/room_code.h"
#include "core/session/session_failures.h"
#include "engine/app.h"
#include "engine/text.h"
#include "net/network_runner.h"

namespace game {

namespace {

// A run of blanks counts as one separator and gives no empty words, so a blank line yields an
// empty vector, which Parse reports as an empty command.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::string current;
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!current.empty()) words.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

}  // namespace

SessionConsole::SessionConsole(std::ostream& out) : out_(out) {}

// The handlers capture this console, so each event that Follow subscribes to must be dropped here.
// followed_ is only compared, not dereferenced, until the singleton slot confirms it; the App
// itself must still exist.
SessionConsole::~SessionConsole() {
  // The session manager may be gone already; its singleton slot says so.
  if (app_ && followed_ && app_->Singleton<MatchMaker>() == followed_) {
    followed_->onTryHostSession.RemoveAll(this);
    followed_->onTryJoinSession.RemoveAll(this);
    followed_->onTryMatchmaking.RemoveAll(this);
    followed_->onLobbyConnected.RemoveAll(this);
    followed_->onMatchmakingResult.RemoveAll(this);
    followed_->onMatchmakingLobbyPlayerWait.RemoveAll(this);
    followed_->OnConnectionFailed.RemoveAll(this);
    followed_->OnVersionMismatch.RemoveAll(this);
    followed_->OnNimbraAuthenticationFailed.RemoveAll(this);
  }
}

const char* SessionConsole::CommandsHelp() {
  return "commands: host, join CODE, rejoin CODE, matchmake, single-player, cancel, leave, "
         "kick PLAYER, public, private, end, quit";
}

std::optional<SessionCommand> SessionConsole::Parse(std::string_view line, std::string& error) {
  error.clear();
  std::vector<std::string> w = Words(line);
  if (w.empty()) {
    error = "empty command";
    return std::nullopt;
  }
  using K = SessionCommand::Kind;
  struct Name {
    const char* word;
    K kind;
    int args;  // 0, or 1 for a code / player
  };
  static const Name kNames[] = {
      {"host", K::Host, 0},
      {"join", K::Join, 1},
      {"rejoin", K::ReJoin, 1},
      {"matchmake", K::Matchmake, 0},
      {"single-player", K::SinglePlayer, 0},
      {"cancel", K::Cancel, 0},
      {"leave", K::Leave, 0},
      {"kick", K::Kick, 1},
      {"public", K::Public, 0},
      {"private", K::Private, 0},
      {"end", K::End, 0},
      {"quit", K::Quit, 0},
  };
  for (const Name& n : kNames) {
    if (w[0] != n.word) continue;
    // The command word counts too: "join" alone gives 1 where 2 is needed, and "host now" gives 2
    // where 1 is needed.
    if (static_cast<int>(w.size()) != 1 + n.args) {
      error = std::string(n.word) + (n.args ? " needs one value" : " takes no value");
      return std::nullopt;
    }
    SessionCommand c;
    c.kind = n.kind;
    if (n.kind == K::Kick) {
      const std::string& v = w[1];
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), c.player);
      // The whole word must be a positive number: "3x" stops before the end, "0" and "-2" fail the
      // last test, and a value too large for int sets ec.
      if (ec != std::errc() || p != v.data() + v.size() || c.player <= 0) {
        error = "kick needs a player number, not '" + engine::text::StripControlChars(v) + "'";
        return std::nullopt;
      }
    } else if (n.args) {
      c.code = w[1];
    }
    return c;
  }
  error =
      "unknown command '" + engine::text::StripControlChars(w[0]) + "' (" + CommandsHelp() + ")";
  return std::nullopt;
}

void SessionConsole::Say(const std::string& line) {
  // std::endl flushes, so a script reading through a pipe gets each line at once.
  out_ << "session: " << line << std::endl;
}

void SessionConsole::Follow(engine::App& app, MatchMaker& mm) {
  app_ = &app;
  followed_ = &mm;
  mm.onTryHostSession.Add(this, [this] { Say("hosting"); });
  mm.onTryJoinSession.Add(this, [this] { Say("joining"); });
  mm.onTryMatchmaking.Add(this, [this] { Say("matchmaking"); });
  mm.onLobbyConnected.Add(
      this, [this](bool host) { Say(host ? "connected as host" : "connected as client"); });
  mm.onMatchmakingResult.Add(this, [this](bool done) {
    Say(done ? "matchmaking done" : "matchmaking waits for a player");
  });
  mm.onMatchmakingLobbyPlayerWait.Add(this, [this] { Say("matchmaking host is alone"); });
  mm.OnConnectionFailed.Add(this, [this](net::ShutdownReason reason) {
    Say("failed " + DescribeShutdownReason(reason) + CommandFault(reason));
  });
  mm.OnVersionMismatch.Add(this, [this](VersionMismatchType type) {
    Say(std::string("version mismatch ") + VersionMismatchTypeName(type));
  });
  // The service's texts are outside input: cleaned as the log cleans them, so they cannot
  // break the line.
  mm.OnNimbraAuthenticationFailed.Add(this, [this](const NimbraAuthFailure& f) {
    Say(std::string("login failed ") + NimbraAuthFailureCodeName(f.Code) + " " +
        NimbraAuthClient::LoggableText(f.ErrorCode) + ": " +
        NimbraAuthClient::LoggableText(f.Message));
  });
}

void SessionConsole::Update(engine::App& app) {
  MatchMaker* mm = app.Singleton<MatchMaker>();
  if (mm && mm != followed_) Follow(app, *mm);
  // Forgetting the pointer lets a later manager be followed even if it lands at the same address,
  // and keeps the destructor away from the old one.
  if (!mm) followed_ = nullptr;

  std::string room;
  int players = 0;
  net::NetworkRunner* runner = mm ? mm->Runner() : nullptr;
  if (runner && runner->IsRunning() && runner->SessionInfo().IsValid()) {
    room = NimbraAuthClient::LoggableText(runner->SessionInfo().Name()) + " in " +
           runner->SessionInfo().Region() + (runner->IsServer() ? " as host" : " as client");
    players = static_cast<int>(runner->ActivePlayers().size());
  }
  // The text holds name, region and role, so a change of role alone prints the room again.
  if (room != room_) {
    room_ = room;
    Say(room.empty() ? "no room" : "room " + room);
  }
  if (!room.empty() && players != players_) Say("players " + std::to_string(players));
  // Without a room the count goes back to -1, which no real count equals. Two players, then no
  // room, then a room with two players therefore prints "players 2" twice.
  players_ = room.empty() ? -1 : players;

  if (GameManager* gm = app.Singleton<GameManager>()) {
    int phase = static_cast<int>(gm->currentGamePhase);
    // phase_ is kept while there is no GameManager, so a new one in the same phase prints nothing.
    if (phase != phase_) {
      phase_ = phase;
      Say(std::string("phase ") + GamePhaseName(gm->currentGamePhase));
    }
  }
}

// The result tells only whether the line was parsed. A command that Run turns down, such as a kick
// from a client, still gives true.
bool SessionConsole::Execute(engine::App& app, std::string_view line) {
  std::string error;
  auto command = Parse(line, error);
  if (!command) {
    Say(error);
    return false;
  }
  Run(app, *command);
  return true;
}

// running_ is set only inside Run, so a failure raised on a later frame gets no addition. Only the
// two commands that carry a room code can be explained by it.
std::string SessionConsole::CommandFault(net::ShutdownReason reason) const {
  using K = SessionCommand::Kind;
  if (!running_ || (running_->kind != K::Join && running_->kind != K::ReJoin)) return "";
  std::string code = "the room code '" + NimbraAuthClient::LoggableText(running_->code) + "'";
  if (reason == net::ShutdownReason::InvalidArguments) return ": " + code + " is not valid";
  if (reason == net::ShutdownReason::InvalidRegion)
    return ": " + code + " names the region " +
           RoomCode::ExtractRegion(MatchMaker::NormalizeRoomCode(running_->code)) +
           ", which this cloud does not serve";
  return "";
}

void SessionConsole::Run(engine::App& app, const SessionCommand& c) {
  engine::App::Scope scope(app);
  // Failures the command raises at once are explained with its arguments.
  struct Running {
    const SessionCommand*& slot;
    // Clears running_ on every way out of Run, early returns included, so it does not keep
    // pointing at the caller's command.
    ~Running() { slot = nullptr; }
  } running{running_};
  running_ = &c;
  MatchMaker* mm = app.Singleton<MatchMaker>();
  // Quit is the one command that works without a manager; past this check mm can be null only for
  // it.
  if (!mm && c.kind != SessionCommand::Kind::Quit) {
    Say("no session manager yet");
    return;
  }
  net::NetworkRunner* runner = mm ? mm->Runner() : nullptr;
  using K = SessionCommand::Kind;
  switch (c.kind) {
    case K::Host:
      mm->TryHostSession();
      break;
    case K::Join:
      mm->TryJoinSession(c.code);
      break;
    case K::ReJoin:
      mm->TryJoinLastSession(c.code);
      break;
    case K::Matchmake:
      mm->TryFindMatchmakingSession();
      break;
    case K::SinglePlayer:
      mm->TryPlaySinglePlayer();
      break;
    case K::Cancel:
      mm->CancelMatchmakingWait();
      break;
    case K::Leave:
      if (runner)
        runner->Shutdown(true, net::ShutdownReason::Ok);
      else
        Say("not in a room");
      break;
    case K::Kick:
      if (!mm->IsActiveHost()) {
        Say("only the host kicks");
      } else if (LobbyInfo* lobby = app.Singleton<LobbyInfo>()) {
        lobby->KickPlayer(net::PlayerRef(c.player));
      } else {
        runner->Disconnect(net::PlayerRef(c.player));
      }
      break;
    case K::Public:
    case K::Private:
      mm->SetRoomPrivate(c.kind == K::Private);
      // The kind is read back from the manager, so the line shows what it now holds rather than
      // what was asked for.
      Say(std::string("room kind ") + RoomLobbyTypeName(mm->CurrentLobbyType()));
      break;
    case K::End:
      mm->ShutdownSessionForEndGame();
      break;
    case K::Quit:
      app.Quit();
      break;
  }
}

}  // namespace game
