/*
 * Holds a game's set-up back until the planned seats have arrived on this peer or a time-out
 * passes. Each frame the wait reads the plan afresh, asks the game's callback which seats are
 * there and lets a pure count decide. The names are gathered for the time-out line alone.
 */
#include "core/room/set_up_wait.h"

#include <algorithm>

#include "core/room/game_controller.h"
#include "core/room/game_loader.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/text.h"

namespace game {

SeatCount CountSeats(const std::vector<PlannedSeat>& plan, const std::vector<int>& arrivedSeats,
                     const std::function<bool(const PlannedSeat&)>& owed) {
  SeatCount count;
  for (const PlannedSeat& seat : plan) {
    // With an empty `owed` function each planned seat counts as owed.
    if (owed && !owed(seat)) continue;
    ++count.owed;
    if (std::find(arrivedSeats.begin(), arrivedSeats.end(), seat.seat) != arrivedSeats.end())
      ++count.arrived;
  }
  // An empty plan would compare 0 with 0, so it is ruled out first. A plan whose seats are all no
  // longer owed does complete, with 0 of 0.
  count.complete = !plan.empty() && count.arrived == count.owed;
  return count;
}

namespace {

std::string Names(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out.empty() ? "nobody" : out;
}

// The loader's current game is still this one (compared by address only: a game that has gone
// is never looked into).
bool StillCurrent(const GameController* controller) {
  GameLoader* loader = GameLoader::Instance();
  return loader && loader->currentGameController == controller;
}

}  // namespace

engine::Routine WaitForSeats(const GameController* controller, SetUpWait wait, bool* timedOut) {
  if (timedOut) *timedOut = false;
  if (!controller) co_return;
  const double started = controller->GetApp().GetTime().unscaledTime;
  engine::App* app = &controller->GetApp();
  while (true) {
    // The tick that spawned the seats has been applied in full from the next frame on.
    co_await engine::NextFrame();
    // The game can go while this waits, so it is checked before each use. The wait then ends with
    // *timedOut still false, just as for a complete count.
    if (!StillCurrent(controller)) co_return;
    const std::vector<PlannedSeat> plan = ReadSeatPlan(*controller);
    const std::vector<int> arrived = wait.arrivedSeats ? wait.arrivedSeats() : std::vector<int>{};
    const SeatCount count = CountSeats(plan, arrived, wait.owed);
    if (count.complete) co_return;
    if (app->GetTime().unscaledTime - started >= wait.timeoutSeconds) {
      engine::LogWarning(engine::text::Format(
          "{0} Set-up goes on after {1} s with {2} of {3} seats: {4}", wait.tag,
          wait.timeoutSeconds, static_cast<int>(arrived.size()),
          plan.empty() ? static_cast<int>(arrived.size()) : count.owed,
          Names(wait.whoIsThere ? wait.whoIsThere() : std::vector<std::string>{})));
      if (timedOut) *timedOut = true;
      co_return;
    }
  }
}

}  // namespace game
