#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/component.h"
#include "engine/routine.h"
#include "net/player_ref.h"

namespace engine {
class ParticleSystem;
class Transform;
}  // namespace engine

namespace game::ClosestAnswer {

class GameLogic;
class TablePlayerPart;

// The trophy of one question: it rises onto the table, hops to the winner, who holds it a
// moment, and jumps into the next place of the winner's rows. It stays under the table the
// whole time and follows the winner's hold point while held.
class Trophy : public engine::Component {
 public:
  engine::ParticleSystem* trophyLandSmokeEffect = nullptr;

  // The smoke puff and the thud of a landing.
  void PlayLandEffect();
  // Moves to `land` (world) over `seconds` with an in-quad ease, in physics steps; lands there.
  void Rise(const glm::vec3& land, float seconds);
  // After a second, hops to the hold point of `winner`'s seat (a hop 1.5 units over the
  // straight line, following the moving point), then the seat part places it in its rows.
  void HopToWinner(GameLogic& logic, net::PlayerRef winner, TablePlayerPart& part);
  // Held by the winner for 1.5 s, then under `part`, turning to `facing` and jumping to
  // `target` (both world).
  void PlaceInRow(TablePlayerPart& part, const glm::vec3& target, const glm::quat& facing);
  // Stops its motion and its tweens.
  void StopMoving();
  bool IsHeld() const { return held_; }
  bool IsPlaced() const { return placed_; }

  // Where the hop is at t (0..1) from `start` to the hold point `hold`.
  static glm::vec3 HopPoint(const glm::vec3& start, const glm::vec3& hold, float t);

 private:
  engine::Routine RiseRoutine(glm::vec3 land, float seconds);
  engine::Routine HopRoutine(GameLogic* logic, net::PlayerRef winner, TablePlayerPart* part);
  engine::Routine HoldRoutine(TablePlayerPart* part, glm::vec3 target, glm::quat facing);
  engine::Transform* HoldPoint() const;

  engine::RoutineHandle motion_ = 0;
  GameLogic* logic_ = nullptr;
  net::PlayerRef winner_;
  bool held_ = false;
  bool placed_ = false;
};

}  // namespace game::ClosestAnswer
