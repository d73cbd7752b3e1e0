/*
 * Carries one trophy from the table to its winner through routines that share motion_, so starting
 * a stage stops the one before it. HopToWinner stores the logic and the winner that HoldPoint
 * reads, so it has to run before a hold can follow anyone. When the hop ends, control passes to
 * the seat part, and PlaceInRow takes over with a target and a facing in world space.
 */
#include "games/closest_answer/trophy.h"

#include <algorithm>

#include "core/app/audio_service.h"
#include "engine/app.h"
#include "engine/particle_system.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/tween.h"
#include "engine/tween_ease.h"
#include "engine/tween_transform.h"
#include "games/closest_answer/game_logic.h"
#include "games/closest_answer/player_controller.h"
#include "games/closest_answer/table_player_part.h"

namespace game::ClosestAnswer {

namespace {

constexpr float kHopDelay = 1;
constexpr float kHopTime = 0.7f;
constexpr float kHopHeight = 1.5f;
constexpr float kHoldTime = 1.5f;

}  // namespace

void Trophy::PlayLandEffect() {
  if (trophyLandSmokeEffect) trophyLandSmokeEffect->Play();
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(Audio::SoundType::PP_GroundHit, 0.9f, 1, 1);
}

// The arc term 4 * 1.5 * t * (1 - t) is zero at both ends and peaks at t = 0.5 with 6 * 0.25 =
// 1.5, so the hop starts and finishes exactly on its two points.
glm::vec3 Trophy::HopPoint(const glm::vec3& start, const glm::vec3& hold, float t) {
  const float u = std::clamp(t, 0.0f, 1.0f);
  return start + (hold - start) * u + glm::vec3(0, 4 * kHopHeight * t * (1 - t), 0);
}

void Trophy::StopMoving() {
  if (motion_) StopRoutine(motion_);
  motion_ = 0;
  GetApp().Tweens().KillTarget(&GetTransform());
  held_ = false;
}

void Trophy::Rise(const glm::vec3& land, float seconds) {
  StopMoving();
  motion_ = StartRoutine(RiseRoutine(land, seconds));
}

engine::Routine Trophy::RiseRoutine(glm::vec3 land, float seconds) {
  const glm::vec3 start = GetTransform().Position();
  float elapsed = 0;
  while (elapsed < seconds) {
    co_await engine::WaitPhysicsStep();
    elapsed += GetApp().GetTime().fixedDeltaTime;
    // Half way through the time the ease gives 0.5 * 0.5 = 0.25, so a quarter of the way is
    // covered; the min keeps the last step from overshooting the landing point.
    const float t = engine::EvaluateEase(engine::Ease::InQuad, std::min(elapsed / seconds, 1.0f));
    GetTransform().SetPosition(start + (land - start) * t);
  }
  motion_ = 0;
  PlayLandEffect();
}

void Trophy::HopToWinner(GameLogic& logic, net::PlayerRef winner, TablePlayerPart& part) {
  StopMoving();
  logic_ = &logic;
  winner_ = winner;
  motion_ = StartRoutine(HopRoutine(&logic, winner, &part));
}

engine::Transform* Trophy::HoldPoint() const {
  PlayerController* seat = logic_ ? logic_->GetPlayerController(winner_) : nullptr;
  return seat ? seat->TrophyHoldParent : nullptr;
}

engine::Routine Trophy::HopRoutine(GameLogic*, net::PlayerRef, TablePlayerPart* part) {
  const glm::vec3 start = GetTransform().Position();
  co_await engine::WaitSeconds(kHopDelay);
  float elapsed = 0;
  while (true) {
    co_await engine::WaitPhysicsStep();
    // Looked up anew on each step, because the seat can disappear between two steps.
    engine::Transform* hold = HoldPoint();
    if (!hold) {  // the winner left: the trophy stays where it is
      motion_ = 0;
      co_return;
    }
    elapsed += GetApp().GetTime().fixedDeltaTime;
    const float t = std::min(elapsed / kHopTime, 1.0f);
    GetTransform().SetPosition(HopPoint(start, hold->Position(), t));
    if (t >= 1) break;
  }
  // Cleared before the part is called: a PlaceInRow made from there stops whatever motion_ names,
  // which would otherwise be this routine while it still runs.
  motion_ = 0;
  held_ = true;
  part->MoveTrophyToPlayerArea(*this);
}

void Trophy::PlaceInRow(TablePlayerPart& part, const glm::vec3& target, const glm::quat& facing) {
  if (motion_) StopRoutine(motion_);
  motion_ = StartRoutine(HoldRoutine(&part, target, facing));
}

engine::Routine Trophy::HoldRoutine(TablePlayerPart* part, glm::vec3 target, glm::quat facing) {
  held_ = true;
  float held = 0;
  while (held < kHoldTime) {
    // Without a hold point the trophy keeps its last pose and the clock still runs, so a winner
    // who leaves during the hold does not block the placing.
    if (engine::Transform* hold = HoldPoint()) {
      GetTransform().SetPosition(hold->Position());
      GetTransform().SetRotation(hold->Rotation());
    }
    co_await engine::NextFrame();
    held += GetApp().GetTime().deltaTime;
  }
  held_ = false;
  motion_ = 0;
  // Under the seat part, keeping its world pose; then it turns and jumps into its place.
  engine::Transform& self = GetTransform();
  const glm::vec3 position = self.Position();
  const glm::quat rotation = self.Rotation();
  engine::Transform& parent = part->GetTransform();
  GetObject().SetParent(&part->GetObject());
  self.SetPosition(position);
  self.SetRotation(rotation);
  // The tweens work in the parent's space, so the world target goes through the inverse matrix,
  // with w = 1 to include the translation, and the facing has the parent's rotation taken out.
  const glm::vec3 localTarget(glm::inverse(parent.WorldMatrix()) * glm::vec4(target, 1));
  const glm::quat localFacing = glm::inverse(parent.Rotation()) * facing;
  engine::TweenLocalRotate(self, localFacing, 0.8f).SetEase(engine::Ease::InSine).SetId("game");
  engine::TweenLocalJump(self, localTarget, 2, 1, 1)
      .SetEase(engine::Ease::InSine)
      .SetId("game")
      .OnComplete([this] {
        placed_ = true;
        PlayLandEffect();
      });
}

}  // namespace game::ClosestAnswer
