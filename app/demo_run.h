#pragma once

// The demo: the host of a room of its own picks a game (the bomb maze unless told another) and
// starts it as soon as the lobby is up; bots play every seat, the local one included. It is over
// a moment after the podium.

#include <iosfwd>

namespace engine {
class App;
}

namespace game {

class DemoRun {
 public:
  // A demo match that has not ended by then has gone wrong.
  static constexpr double kLimitSeconds = 900;
  // Seconds on the podium before the demo is over.
  static constexpr double kPodiumSeconds = 1;
  // Seconds between two presses of start while the lobby is still up.
  static constexpr double kStartRetrySeconds = 1;

  // `gameIndex`: the catalogue entry to play; -1 for the bomb maze.
  DemoRun(engine::App& app, std::ostream& out, int gameIndex = -1);
  ~DemoRun();
  DemoRun(const DemoRun&) = delete;
  DemoRun& operator=(const DemoRun&) = delete;

  // Once per frame, after the App's step.
  void Update(double dt);
  bool Over() const { return over_; }
  bool Failed() const { return failed_; }

 private:
  engine::App& app_;
  std::ostream& out_;
  int gameIndex_ = -1;
  double elapsed_ = 0;
  double sinceStart_ = kStartRetrySeconds;
  double sinceEnd_ = -1;
  bool selected_ = false;
  bool hadRoom_ = false;
  bool over_ = false;
  bool failed_ = false;
};

}  // namespace game
