#pragma once

// The set-up wait every game runs on every peer before it builds its records: it recounts each
// frame the planned seats that are still owed (bots, and players still in the room) against the
// seats that have arrived, and gives up after a time-out with a line naming who is there.

#include <functional>
#include <string>
#include <vector>

#include "core/room/seat_plan.h"
#include "engine/routine.h"

namespace game {

class GameController;

struct SeatCount {
  // Owed seats that have arrived, and owed seats in all.
  int arrived = 0;
  int owed = 0;
  // The plan has come and every owed seat has arrived.
  bool complete = false;
};

// `plan` empty means the plan has not come yet.
SeatCount CountSeats(const std::vector<PlannedSeat>& plan, const std::vector<int>& arrivedSeats,
                     const std::function<bool(const PlannedSeat&)>& owed = SeatStillOwed);

struct SetUpWait {
  // The game's log tag, "[OurBand]".
  std::string tag = "[Game]";
  // Unscaled seconds.
  double timeoutSeconds = 10.0;
  // The seat numbers that have arrived on this peer.
  std::function<std::vector<int>()> arrivedSeats;
  // The names of the seats that have arrived, for the time-out line.
  std::function<std::vector<std::string>()> whoIsThere;
  // Whether a planned seat is still owed (the default: bots, and players still in the room).
  std::function<bool(const PlannedSeat&)> owed = SeatStillOwed;
};

// Finishes (from the next frame on) once the count is complete or the time-out has passed; then
// `*timedOut` says which, when given.
engine::Routine WaitForSeats(const GameController* controller, SetUpWait wait,
                             bool* timedOut = nullptr);

}  // namespace game
