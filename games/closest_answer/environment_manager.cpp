/*
 * Ties the stage to the quiz rounds: state changes of the round logic clear the trophies, reset
 * the table and play the cues. InitializeEnvironment comes first, because it stores the logic,
 * subscribes to its state event and has the table and ground set up; AssignSeat and FaceSeat then
 * work on single seats. Table, ground, camera rig and audio service may each be null, and the step
 * that needs the missing one is skipped.
 */
#include "games/closest_answer/environment_manager.h"

#include "core/app/audio_service.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "games/closest_answer/cam_controller.h"
#include "games/closest_answer/game_logic.h"
#include "games/closest_answer/ground_manager.h"
#include "games/closest_answer/stage_math.h"
#include "games/closest_answer/table_manager.h"
#include "games/closest_answer/table_player_part.h"
#include "games/closest_answer/trophy.h"

namespace game::ClosestAnswer {

EnvironmentManager* EnvironmentManager::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<EnvironmentManager>() : nullptr;
}

void EnvironmentManager::Awake() {
  GetApp().SetSingleton<EnvironmentManager>(this);
}

void EnvironmentManager::OnDestroy() {
  // Clears the singleton only while it still points here, so an instance destroyed late does not
  // unregister its successor.
  if (GetApp().Singleton<EnvironmentManager>() == this)
    GetApp().SetSingleton<EnvironmentManager>(nullptr);
}

void EnvironmentManager::OnDisable() {
  if (gameLogic) gameLogic->OnInLevelStateChanged.Remove(stateHandle_);
  // Zero stands for "not subscribed", which InitializeEnvironment tests before it removes a
  // handler.
  stateHandle_ = 0;
}

void EnvironmentManager::InitializeEnvironment(const std::vector<net::PlayerRef>& players,
                                               GameLogic* logic) {
  // Must run before gameLogic is overwritten: afterwards the old logic could no longer be reached,
  // and its handler would go on calling this object.
  if (gameLogic && stateHandle_) gameLogic->OnInLevelStateChanged.Remove(stateHandle_);
  gameLogic = logic;
  if (gameLogic)
    stateHandle_ = gameLogic->OnInLevelStateChanged.Add(
        [this](InLevelState state) { OnInLevelStateChanged(state); });
  if (tableManager) tableManager->SpawnTable(players, logic);
  if (groundManager) {
    groundManager->Follow(logic);
    groundManager->InitializeGround(players);
  }
}

void EnvironmentManager::AssignSeat(int seat, net::PlayerRef owner) {
  if (TablePlayerPart* part = TablePart(seat)) part->Init(owner, gameLogic);
  if (groundManager) groundManager->SetSliceColor(seat, owner);
}

void EnvironmentManager::FaceSeat(int seat) {
  if (!cameraRig || !tableManager) return;
  // The camera stands on the rig's back side: half a turn puts it behind the seat.
  cameraRig->GetTransform().localRotation = Yaw(tableManager->SeatYaw(seat) + 180);
}

engine::Transform* EnvironmentManager::GetPlayerSpawnPosition(int playerIndex) const {
  return tableManager ? tableManager->GetPlayerSpawnPosition(playerIndex) : nullptr;
}

TablePlayerPart* EnvironmentManager::TablePart(int seat) const {
  return tableManager ? tableManager->Part(seat) : nullptr;
}

void EnvironmentManager::PlaySplatSound() {
  // However many splats a question brings, one sound is asked for; QuestionDisplay clears the flag
  // for the next question.
  if (playedSplatSoundThisRound) return;
  playedSplatSoundThisRound = true;
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(Audio::SoundType::PP_Dead, 0.95f, 1.05f, 1);
}

void EnvironmentManager::PlayWinSound() {
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(Audio::SoundType::Snake_Collect_PowerUp, 0.95f, 1.05f, 0.5f);
}

void EnvironmentManager::PlayGeyserSound() {
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(Audio::SoundType::CA_WaterSplash, 1, 1, 0.4f);
}

void EnvironmentManager::ResetEnvironment() {
  for (Trophy* trophy : spawnedTrophies) {
    // The list can still hold trophies that were destroyed elsewhere, so those are passed over.
    if (!trophy || trophy->IsDestroyed()) continue;
    trophy->StopMoving();
    GetApp().Destroy(trophy->GetObject());
  }
  // Emptied so that the next reset does not go through the same trophies again.
  spawnedTrophies.clear();
  if (tableManager) tableManager->ResetTable();
}

void EnvironmentManager::OnInLevelStateChanged(InLevelState state) {
  auto* audio = Audio::AudioService::I();
  switch (state) {
    // The logic invokes this event before its own LevelStart step, so the old trophies are gone by
    // the time the get-ready text is shown.
    case InLevelState::LevelStart:
      ResetEnvironment();
      break;
    case InLevelState::QuestionDisplay:
      playedSplatSoundThisRound = false;
      if (audio) audio->PlaySound(Audio::SoundType::Jenga_PlayerRoundStart, 1, 1, 0.4f);
      break;
    case InLevelState::NextQuestion:
      if (audio) audio->PlaySound(Audio::SoundType::PP_NextLevel, 1, 1, 0.6f);
      break;
    case InLevelState::Answering:
    case InLevelState::ResultDisplay:
    case InLevelState::LevelEnd:
      break;
  }
}

}  // namespace game::ClosestAnswer
