/*
 * Acts out one player's round: walk to the platform when answering opens, punch on an accepted
 * answer, walk home, then celebrate or be hit by the anvil. Spawning finds the round logic and
 * subscribes to its phase and rank events, which start the walks and the results. Movement runs in
 * one replaceable routine and the result in another, so a new move cancels the one before it.
 * _isAtPlatform and _isReturning tell later steps how far the movement has come. Answers arrive
 * separately and pass ownership, repeat and round checks before they are acted out.
 */
#include "games/closest_answer/player_controller.h"

#include <string>

#include "core/app/character_model_config.h"
#include "core/room/game_loader.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "engine/animator.h"
#include "engine/app.h"
#include "engine/debug_keys.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/particle_system.h"
#include "engine/scene_object.h"
#include "engine/tween.h"
#include "engine/tween_transform.h"
#include "games/closest_answer/closest_answer_ai_controller.h"
#include "games/closest_answer/environment_manager.h"
#include "games/closest_answer/game_logic.h"
#include "games/closest_answer/gc_closest_answer.h"
#include "games/closest_answer/player_name_indicator.h"
#include "games/closest_answer/ragdoll_controller.h"
#include "games/closest_answer/stage_math.h"
#include "games/closest_answer/table_player_part.h"
#include "net/network_runner.h"

namespace game::ClosestAnswer {

namespace {

// Within this distance a walk snaps exactly onto its target and ends.
constexpr float kArrivalDistance = 0.05f;

}  // namespace

void PlayerController::OnPlayerCharSpawned() {
  GameLoader* loader = GameLoader::Instance();
  // When another game's controller is loaded the cast gives null, and the character then gets no
  // AI and no phase or rank events.
  auto* gc = loader ? dynamic_cast<GC_ClosestAnswer*>(loader->currentGameController) : nullptr;
  _gameLogic = gc ? gc->gameLogic : nullptr;
  if (_gameLogic) _gameLogic->OnPlayerControllerSpawned(this);
  if (characterModelConfig) {
    const int avatar = isAi || !playerObject ? 0 : playerObject->AvatarIndex.Get();
    characterModelConfig->ConfigChar(avatar, isAi || !playerObject);
  }
  if (isAi && _gameLogic) {
    _aiController = &GetObject().AddComponent<ClosestAnswerAiController>();
    _aiController->Init(this, _gameLogic);
  }
  PlaceAtSpawn();
  _ragdollController = GetObject().GetComponentInChildren<RagdollController>(true);
  if (!_gameLogic) return;
  EnvironmentManager* stage = _gameLogic->environmentManager;
  // The seat's index picks its table part. If no target is ever set, WalkToPlatformAndWait ends at
  // once.
  if (TablePlayerPart* part = stage ? stage->TablePart(PlayerInGameIndex) : nullptr)
    answerAreaTarget = part->playerAnswerPos;
  stateHandle_ = _gameLogic->OnInLevelStateChanged.Add(
      [this](InLevelState state) { OnInLevelStateChanged(state); });
  rankHandle_ = _gameLogic->OnPlayerRankReveal.Add(
      [this](net::PlayerRef player, int rank) { GameLogicOnOnPlayerRankReveal(player, rank); });
}

void PlayerController::OnPlayerCharDespawned(net::NetworkRunner*, bool) {
  // Comes first because Unsubscribe needs _gameLogic, which is cleared below. The round logic is
  // told of the despawn only while it is valid and a game controller is still loaded.
  Unsubscribe();
  GameLoader* loader = GameLoader::Instance();
  if (_gameLogic && _gameLogic->IsValid() && loader && loader->currentGameController)
    _gameLogic->OnPlayerControllerDespawned(this);
  _gameLogic = nullptr;
}

void PlayerController::Unsubscribe() {
  if (!_gameLogic) return;
  _gameLogic->OnInLevelStateChanged.Remove(stateHandle_);
  _gameLogic->OnPlayerRankReveal.Remove(rankHandle_);
  stateHandle_ = rankHandle_ = 0;
}

void PlayerController::PlaceAtSpawn() {
  GetTransform().SetPosition(SpawnPos);
  GetTransform().SetRotation(SpawnRot);
}

bool PlayerController::IsWalking() const {
  return animator && animator->GetBool(kIsWalking);
}

// A character without a model object counts as shown.
bool PlayerController::IsCharacterShown() const {
  return !characterModel || characterModel->ActiveSelf();
}

// --- Phases

void PlayerController::OnInLevelStateChanged(InLevelState state) {
  switch (state) {
    case InLevelState::LevelStart:
      ResetAnvil();
      ResetPlayer();
      // The networked flag is written by the host alone, while pressedThisQuestion_ is cleared on
      // each peer for itself.
      if (HasStateAuthority()) HasSubmittedAnswer = false;
      pressedThisQuestion_ = false;
      break;
    case InLevelState::QuestionDisplay:
      ResetPlayer();
      if (HasStateAuthority()) HasSubmittedAnswer = false;
      pressedThisQuestion_ = false;
      break;
    case InLevelState::Answering:
      _isAtPlatform = _isReturning = false;
      ReplaceRoutine(WalkToPlatformAndWait());
      break;
    case InLevelState::ResultDisplay:
      // A return in progress is left to finish. A character already home starts the routine again,
      // but it ends on its first pass, at distance 0.
      if (!_isReturning) ReplaceRoutine(ReturnToSpawnInternal());
      break;
    case InLevelState::NextQuestion:
      ResetAnvil();
      if (HasStateAuthority()) HasSubmittedAnswer = false;
      pressedThisQuestion_ = false;
      break;
    case InLevelState::LevelEnd:
      break;
  }
}

void PlayerController::ResetPlayer() {
  StopAllRoutines();
  // The stopped routines' handles are zeroed so that a later StopRoutine is not given an old one.
  currentRoutine_ = winAndLoseRoutine_ = 0;
  if (_ragdollController) {
    _ragdollController->ResetTransforms();
    _ragdollController->SetRagdoll(false);
  }
  _isAtPlatform = _isReturning = false;
  // Placed after the routines have stopped, since a walk still running would move the character
  // off again.
  PlaceAtSpawn();
  if (animator) {
    animator->SetBool(kIsWalking, false);
    animator->SetBool(kPlayerWon, false);
  }
}

void PlayerController::ReplaceRoutine(engine::Routine routine) {
  // Stopping the old move first keeps two routines from setting the position in turn.
  if (currentRoutine_) StopRoutine(currentRoutine_);
  currentRoutine_ = StartRoutine(std::move(routine));
}

void PlayerController::RotateTowards(const glm::vec3& target) {
  // When FlatLookRotation yields no rotation, the present heading is kept.
  if (auto look = FlatLookRotation(target - GetTransform().Position(), std::sqrt(0.001f)))
    GetTransform().SetRotation(*look);
}

engine::Routine PlayerController::WalkToPlatformAndWait() {
  if (!answerAreaTarget) co_return;
  RotateTowards(answerAreaTarget->Position());
  if (animator) animator->SetBool(kIsWalking, true);
  while (true) {
    // Read anew each frame, so the walk follows a platform that moves.
    const glm::vec3 target = answerAreaTarget->Position();
    const glm::vec3 position = GetTransform().Position();
    const glm::vec3 to = target - position;
    const float distance = glm::length(to);
    if (distance <= kArrivalDistance) {
      GetTransform().SetPosition(target);
      if (animator) animator->SetBool(kIsWalking, false);
      _isAtPlatform = true;
      co_return;
    }
    // The cap prevents overshoot: with a walkSpeed of 2 and a 0.1 s frame the step is 0.2, but
    // only 0.12 when that is all that remains.
    const float step = std::min(walkSpeed * GetApp().GetTime().deltaTime, distance);
    // The arrival check has already returned for short distances, so this never divides by zero.
    GetTransform().SetPosition(position + to / distance * step);
    co_await engine::NextFrame();
  }
}

engine::Routine PlayerController::PunchThenReturn() {
  // An answer can arrive before the walk is over; the character is then put straight on the
  // platform so that the punch happens there.
  if (!_isAtPlatform && answerAreaTarget) {
    GetTransform().SetPosition(answerAreaTarget->Position());
    _isAtPlatform = true;
  }
  if (animator) {
    animator->SetBool(kIsWalking, false);
    animator->SetTrigger(kPress);
  }
  // Holds the character in place for the press animation. _isReturning is still false during this
  // wait, so ResultDisplay can cut it short.
  co_await engine::WaitSeconds(pressAnimDuration);
  co_await ReturnToSpawnInternal();
}

engine::Routine PlayerController::ReturnToSpawnInternal() {
  // Set before the first frame passes, which keeps ResultDisplay from restarting a return that
  // PunchThenReturn began.
  _isReturning = true;
  const glm::vec3 target = SpawnPos;
  RotateTowards(target);
  if (animator) animator->SetBool(kIsWalking, true);
  while (true) {
    const glm::vec3 position = GetTransform().Position();
    const glm::vec3 to = target - position;
    const float distance = glm::length(to);
    if (distance <= kArrivalDistance) {
      // Restores the spawn rotation as well, which the walk home had replaced.
      PlaceAtSpawn();
      if (animator) animator->SetBool(kIsWalking, false);
      _isAtPlatform = _isReturning = false;
      co_return;
    }
    // The way home is walked at twice walkSpeed.
    const float step = std::min(2 * walkSpeed * GetApp().GetTime().deltaTime, distance);
    GetTransform().SetPosition(position + to / distance * step);
    co_await engine::NextFrame();
  }
}

// --- Answers

net::RpcResult PlayerController::SubmitAnswer(float value, net::PlayerRef player,
                                              const net::RpcInfo& info) {
  // The named player must own this object; otherwise the answer is refused and the warning is
  // counted against the RPC's sender.
  if (!IsValid() || player != Object()->InputAuthority()) {
    refusals_.Warn(GetApp(), info.Source,
                   "Answer for " + player.ToString() + " refused on another player's seat");
    return net::RpcResult::Refused;
  }
  // One answer a question is acted out; the round logic keeps only the first one anyway.
  if (pressedThisQuestion_) {
    refusals_.Warn(GetApp(), info.Source, "Second answer of " + player.ToString() + " ignored");
    return net::RpcResult::Refused;
  }
  // The host's round logic judges the answer first: what it refuses no peer acts out.
  if (_gameLogic && _gameLogic->RefusesAnswer(player, value)) return net::RpcResult::Refused;
  // Accepted, yet neither recorded nor acted out on a device whose local player is not in the
  // game.
  if (!PlayerRegistry::IsLocalPlayerInGame()) return net::RpcResult::Accepted;
  // Blocks further answers until LevelStart, QuestionDisplay or NextQuestion clears it.
  pressedThisQuestion_ = true;
  if (HasStateAuthority()) HasSubmittedAnswer = true;
  if (_gameLogic) _gameLogic->OnPlayerSubmittedAnswer(player, value);
  // Takes the place of the walk to the platform if that is still running.
  ReplaceRoutine(PunchThenReturn());
  return net::RpcResult::Accepted;
}

void PlayerController::NumpadButtonPressed() {
  if (!PlayerRegistry::IsLocalPlayerInGame() || !animator) return;
  animator->SetTrigger(kPress);
}

// --- Results

void PlayerController::GameLogicOnOnPlayerRankReveal(net::PlayerRef player, int rank) {
  // The event names one player, so a seat ignores reveals meant for the others.
  if (!IsValid() || player != Object()->InputAuthority()) return;
  // A repeated reveal restarts the delay instead of letting two results play.
  if (winAndLoseRoutine_) StopRoutine(winAndLoseRoutine_);
  winAndLoseRoutine_ = StartRoutine(WinLoseAnimationDelay(rank == 1));
}

engine::Routine PlayerController::WinLoseAnimationDelay(bool win) {
  co_await engine::WaitSeconds(0.5);
  if (win) {
    if (animator) animator->SetBool(kPlayerWon, true);
    if (winParticle) winParticle->Play();
    if (nameIndicator) nameIndicator->PlayWinLabelAnimation();
    isDeadLastRound = false;
    if (EnvironmentManager* stage = EnvironmentManager::I()) stage->PlayWinSound();
  } else {
    // A loser stops walking, so the anvil comes down on a character that stands still. A winner's
    // walk home is left running.
    if (currentRoutine_) StopRoutine(currentRoutine_);
    currentRoutine_ = 0;
    if (animator) animator->SetBool(kIsWalking, false);
    PlayAnvilAnimation();
    // Stays set until a win; ResetAnvil reads it to decide on the reset particles.
    isDeadLastRound = true;
  }
}

void PlayerController::PlayAnvilAnimation() {
  if (!anvilTransform) return;
  engine::TweenManager& tweens = GetApp().Tweens();
  // A rise left over from ResetAnvil would pull against the fall, and its completion would hide
  // the anvil.
  tweens.KillTarget(anvilTransform);
  // With the character at y 1 and a drop height of 8, the anvil starts at y 9.
  anvilTransform->SetPosition(GetTransform().Position() + glm::vec3(0, anvilDropHeight, 0));
  anvilTransform->Owner().SetActive(true);
  const glm::vec3 land =
      anvilLandPosition ? anvilLandPosition->Position() : GetTransform().Position();
  engine::TweenMove(*anvilTransform, land, 0.9f)
      .SetEase(engine::Ease::InQuad)
      .SetId("game")
      .OnComplete([this] {
        // Runs on landing, 0.9 s after the drop begins, so the character stays visible until it is
        // hit.
        if (characterModel) characterModel->SetActive(false);
        if (splatDieParticle) splatDieParticle->Play();
        if (nameIndicator) nameIndicator->OnPlayerDead();
        if (EnvironmentManager* stage = EnvironmentManager::I()) stage->PlaySplatSound();
      });
}

void PlayerController::ResetAnvil() {
  if (characterModel) characterModel->SetActive(true);
  if (isDeadLastRound && playerResetParticle) playerResetParticle->Play();
  if (splatDieParticle) {
    splatDieParticle->Stop(true, true);
  }
  if (!anvilTransform) return;
  engine::TweenManager& tweens = GetApp().Tweens();
  // Ends a fall still under way, whose completion would otherwise hide the model just shown above.
  tweens.KillTarget(anvilTransform);
  // Only the local y changes, so the anvil rises straight up in its parent's space; the drop, by
  // contrast, is set in world space.
  glm::vec3 up = anvilTransform->localPosition;
  up.y = anvilDropHeight;
  // Captured by itself so that the completion does not go through this controller.
  engine::SceneObject* anvil = &anvilTransform->Owner();
  engine::TweenLocalMove(*anvilTransform, up, 1)
      .SetEase(engine::Ease::OutQuad)
      .SetId("game")
      .OnComplete([anvil] { anvil->SetActive(false); });
}

void PlayerController::Update() {
  // A debug key: W drops the anvil on every seat of this device.
  if (engine::kDebugKeys && _gameLogic && GetApp().GetInput().GetKeyDown(engine::Key::W))
    PlayAnvilAnimation();
}

}  // namespace game::ClosestAnswer
