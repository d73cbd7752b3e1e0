#pragma once

// A game card's picture, made from the game itself: the host of a room of its own (on an
// in-process cloud, with the guests the game needs before it starts) picks the game, answers
// its settings popup with the first theme and level and lets bots play every seat that a game
// with bots gives them. After some seconds of play the window's frame, without the screen's
// buttons and panels unless asked, is cut to the card's picture and written as a PNG.

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "engine/image.h"

namespace engine {
class App;
class Window;
}  // namespace engine
namespace relay {
class LoopbackCloud;
}

namespace game {

struct CommandLine;
class SessionConsole;

class CardRun {
 public:
  // A game that has not played its seconds by then has gone wrong.
  static constexpr double kLimitSeconds = 180;
  // Seconds between two tries of a lobby step (start, ready) that has not taken yet.
  static constexpr double kRetrySeconds = 1;

  // `type` types a line as standard input would (the options' card commands).
  CardRun(engine::App& host, engine::Window& window, relay::LoopbackCloud& cloud,
          const CommandLine& options, std::function<void(const std::string&)> type,
          std::ostream& out);
  ~CardRun();
  CardRun(const CardRun&) = delete;
  CardRun& operator=(const CardRun&) = delete;

  // Once per frame, after the host's step: steps the guests and the cloud, drives the room.
  void Update(double dt);
  bool Over() const { return over_; }
  bool Failed() const { return failed_; }

 private:
  struct Guest;
  void DriveHost(double dt);
  void DriveGuests(double dt);
  void TakeStill();
  void Fail(const std::string& why);

  engine::App& host_;
  engine::Window& window_;
  relay::LoopbackCloud& cloud_;
  std::function<void(const std::string&)> type_;
  std::ostream& out_;
  std::string file_;
  std::vector<std::string> commands_;
  int gameIndex_ = -1;
  double seconds_ = 0;
  bool keepUi_ = false;
  std::vector<std::unique_ptr<Guest>> guests_;
  double elapsed_ = 0;
  double sinceTry_ = kRetrySeconds;
  double inGame_ = 0;
  bool captureAsked_ = false;
  bool over_ = false;
  bool failed_ = false;
};

// The card's picture from a frame: the middle of the frame at the picture's proportions, scaled
// to `width` x `height`, each pixel the mean of the frame's pixels under it.
engine::Image CardPictureOf(const engine::Image& frame, int width, int height);

}  // namespace game
