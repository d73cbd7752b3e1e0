/*
 * Holds typed lines first in, first out and hands them to the caller's callback. Run consults
 * ReachingARoom only when the front line parses as a lobby command, and returning early there
 * leaves the whole queue intact for the next call. The wait adds up across calls, and once it
 * reaches the limit the line runs anyway.
 */
#include "app/command_queue.h"

#include <ostream>
#include <utility>

#include "core/app/game_manager.h"
#include "core/room/lobby_info.h"
#include "core/session/match_maker.h"
#include "engine/app.h"
#include "ui/lobby/lobby_commands.h"

namespace game {

bool CommandQueue::ReachingARoom(engine::App& app) {
  engine::App::Scope scope(app);
  MatchMaker* matchMaker = MatchMaker::I();
  if (!matchMaker) return false;
  GameManager* phases = GameManager::I();
  const GamePhase phase = phases ? phases->currentGamePhase : GamePhase::Menu;
  LobbyInfo* lobby = LobbyInfo::I();
  if (phase == GamePhase::Lobby && lobby && lobby->IsValid()) return false;
  // The operation, then the runner it started until the room's lobby shows.
  return matchMaker->IsBusy() || (matchMaker->Runner() && phase == GamePhase::Menu);
}

void CommandQueue::Push(std::string line) {
  if (lines_.size() >= kMaxHeld) {
    out_ << "partygame: too many commands waiting, dropped: " << line << std::endl;
    return;
  }
  lines_.push_back(std::move(line));
}

void CommandQueue::Run(engine::App& app, double dt,
                       const std::function<void(const std::string&)>& run) {
  while (!lines_.empty()) {
    std::string error;
    const bool lobbyCommand = LobbyCommands::Parse(lines_.front(), error).has_value();
    // With dt at 0.5 the front line is held for 120 calls and runs on the 121st.
    if (lobbyCommand && waited_ < kMaxWait && ReachingARoom(app)) {
      waited_ += dt;
      return;
    }
    waited_ = 0;
    // The line leaves the queue before the callback runs, so lines pushed from inside it are
    // handled by this same loop.
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    run(line);
  }
}

}  // namespace game
