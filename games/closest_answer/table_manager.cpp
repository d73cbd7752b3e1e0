/*
 * Seats the players around the table and runs each question's trophy. SpawnTable assigns the seats
 * and subscribes to the game logic; from then on a question's display brings up a trophy, and a
 * revealed rank 1 sends it to that player. The current trophy is held in spawnedTrophy, which is
 * cleared once it has been sent off or the table is reset.
 */
#include "games/closest_answer/table_manager.h"

#include "engine/scene_object.h"
#include "engine/transform.h"
#include "games/closest_answer/environment_manager.h"
#include "games/closest_answer/game_logic.h"
#include "games/closest_answer/player_controller.h"
#include "games/closest_answer/player_world_numpad_handler.h"
#include "games/closest_answer/stage_math.h"
#include "games/closest_answer/table_player_part.h"
#include "games/closest_answer/trophy.h"

namespace game::ClosestAnswer {

void TableManager::SpawnTable(const std::vector<net::PlayerRef>& players, GameLogic* logic) {
  // Must come before gameLogic is replaced, since the old handles belong to the old logic. It also
  // keeps a second call from subscribing twice.
  Unsubscribe();
  gameLogic = logic;
  const int n = static_cast<int>(players.size());
  for (size_t i = 0; i < playerParts.size(); ++i) {
    TablePlayerPart* part = playerParts[i];
    if (!part) continue;
    const bool used = static_cast<int>(i) < n;
    part->GetObject().SetActive(used);
    if (used) part->Init(players[i], logic);
  }
  ArrangeTable(n);
  if (!gameLogic) return;
  stateHandle_ = gameLogic->OnInLevelStateChanged.Add(
      [this](InLevelState state) { OnInLevelStateChanged(state); });
  rankHandle_ = gameLogic->OnPlayerRankReveal.Add(
      [this](net::PlayerRef p, int rank) { OnPlayerRankReveal(p, rank); });
}

float TableManager::SeatYaw(int seat) const {
  return seatCount > 0 ? 360.0f / static_cast<float>(seatCount) * static_cast<float>(seat) : 0;
}

void TableManager::ArrangeTable(int playerCount) {
  // With no players the last arrangement and seatCount stay as they were. Three players get turns
  // of 0, 120 and 240 degrees.
  if (playerCount <= 0) return;
  seatCount = playerCount;
  const float step = 360.0f / static_cast<float>(playerCount);
  for (int i = 0; i < playerCount && i < static_cast<int>(playerParts.size()); ++i)
    if (TablePlayerPart* part = playerParts[static_cast<size_t>(i)])
      part->GetTransform().localRotation = Yaw(step * static_cast<float>(i));
}

TablePlayerPart* TableManager::Part(int index) const {
  if (index < 0 || index >= static_cast<int>(playerParts.size())) return nullptr;
  return playerParts[static_cast<size_t>(index)];
}

engine::Transform* TableManager::GetPlayerSpawnPosition(int playerIndex) const {
  TablePlayerPart* part = Part(playerIndex);
  return part ? part->playerPos : nullptr;
}

// Resets the counts, so the next trophies fill the rows from the first slot again. The trophy
// objects themselves are only let go of here, not destroyed.
void TableManager::ResetTable() {
  for (TablePlayerPart* part : playerParts)
    if (part) part->trophyCount = 0;
  spawnedTrophy = nullptr;
}

void TableManager::OnDisable() {
  Unsubscribe();
}

void TableManager::Unsubscribe() {
  if (!gameLogic) return;
  gameLogic->OnInLevelStateChanged.Remove(stateHandle_);
  gameLogic->OnPlayerRankReveal.Remove(rankHandle_);
  stateHandle_ = rankHandle_ = 0;
}

void TableManager::OnInLevelStateChanged(InLevelState state) {
  if (state == InLevelState::QuestionDisplay) SpawnTrophy();
}

void TableManager::SpawnTrophy() {
  if (!trophyTemplate || !TrophySpawnPoint) return;
  Trophy& trophy = trophyTemplate(TrophySpawnPoint->Owner());
  // Starts 5 below the spawn point, out of sight under the floor: from the table top at 1 that is
  // -4. Rise then brings it up to the landing point.
  trophy.GetTransform().SetPosition(TrophySpawnPoint->Position() - glm::vec3(0, 5, 0));
  trophy.GetTransform().SetRotation(glm::quat(1, 0, 0, 0));
  spawnedTrophy = &trophy;
  if (EnvironmentManager* stage = EnvironmentManager::I())
    stage->spawnedTrophies.push_back(&trophy);
  const glm::vec3 land =
      TrophyLandPoint ? TrophyLandPoint->Position() : TrophySpawnPoint->Position();
  trophy.Rise(land, 1);
}

void TableManager::OnPlayerRankReveal(net::PlayerRef player, int rank) {
  if (rank == 1) MoveCurrentTrophyToPlayer(player);
  for (TablePlayerPart* part : playerParts)
    if (part && part->ownerPlayerRef == player && part->playerWorldNumpadHandler)
      part->playerWorldNumpadHandler->SetAnswerTextColor(rank == 1);
}

void TableManager::MoveCurrentTrophyToPlayer(net::PlayerRef winnerRef) {
  if (!spawnedTrophy || !gameLogic) return;
  PlayerController* seat = gameLogic->GetPlayerController(winnerRef);
  if (!seat || !seat->TrophyHoldParent) return;
  // The part is found by the player's in-game index, so that index has to match the player's place
  // in the list given to SpawnTable.
  TablePlayerPart* part = Part(seat->PlayerInGameIndex);
  if (!part) return;
  spawnedTrophy->HopToWinner(*gameLogic, winnerRef, *part);
  // A question has one trophy: a second rank 1 has nothing to move.
  spawnedTrophy = nullptr;
}

}  // namespace game::ClosestAnswer
