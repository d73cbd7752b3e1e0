#pragma once

// The lines typed on standard input, run in the order typed. A lobby command typed while the
// app is still reaching a room (hosting, joining, matchmaking) waits for the room's lobby, and
// the lines after it wait behind it, so that a script can type its commands at once.

#include <deque>
#include <functional>
#include <iosfwd>
#include <string>

namespace engine {
class App;
}

namespace game {

class CommandQueue {
 public:
  // Lines held at most; more are refused with a line on `out`.
  static constexpr size_t kMaxHeld = 64;
  // A lobby command waits at most this long for the lobby (seconds).
  static constexpr double kMaxWait = 60;

  explicit CommandQueue(std::ostream& out) : out_(out) {}

  void Push(std::string line);
  // Runs what may run now with `run`, in order; `dt` is the frame's time.
  void Run(engine::App& app, double dt, const std::function<void(const std::string&)>& run);
  size_t Held() const { return lines_.size(); }

  // A session operation is under way, or its runner is up, and the room's lobby is not there
  // yet.
  static bool ReachingARoom(engine::App& app);

 private:
  std::ostream& out_;
  std::deque<std::string> lines_;
  double waited_ = 0;
};

}  // namespace game
