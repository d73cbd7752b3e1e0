/*
 * Keeps one seat's lectern in step with the game and works out where its owner's trophies stand.
 * Init ties the seat to a player and a game logic, whose events then set the answer text and the
 * bulb. Events that name a player are ignored unless it is the owner.
 */
#include "games/closest_answer/table_player_part.h"

#include <cmath>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "games/closest_answer/game_logic.h"
#include "games/closest_answer/number_formatter.h"
#include "games/closest_answer/player_world_numpad_handler.h"
#include "games/closest_answer/stage_math.h"
#include "games/closest_answer/trophy.h"

namespace game::ClosestAnswer {

void TablePlayerPart::Init(net::PlayerRef playerRef, GameLogic* gameLogic) {
  ownerPlayerRef = playerRef;
  // The handlers read ownerPlayerRef when they run, so a new owner on the same logic needs no new
  // subscription, and adding one would handle events twice. After OnDisable the stored logic is
  // null, so the next Init subscribes again.
  if (_gameLogic == gameLogic) return;
  Unsubscribe();
  _gameLogic = gameLogic;
  if (!_gameLogic) return;
  handles_[0] =
      _gameLogic->OnResultsReady.Add([this](const std::map<net::PlayerRef, float>& answers,
                                            float correct) { OnResultsReady(answers, correct); });
  handles_[1] = _gameLogic->OnInLevelStateChanged.Add(
      [this](InLevelState state) { OnInLevelStateChanged(state); });
  handles_[2] =
      _gameLogic->OnAnswerSubmittedBy.Add([this](net::PlayerRef p) { OnAnswerSubmittedBy(p); });
  handles_[3] = _gameLogic->OnPlayerRankReveal.Add(
      [this](net::PlayerRef p, int rank) { OnPlayerRankReveal(p, rank); });
}

void TablePlayerPart::OnDisable() {
  Unsubscribe();
}

void TablePlayerPart::Unsubscribe() {
  if (!_gameLogic) return;
  _gameLogic->OnResultsReady.Remove(handles_[0]);
  _gameLogic->OnInLevelStateChanged.Remove(handles_[1]);
  _gameLogic->OnAnswerSubmittedBy.Remove(handles_[2]);
  _gameLogic->OnPlayerRankReveal.Remove(handles_[3]);
  _gameLogic = nullptr;
}

void TablePlayerPart::SetPlayerAnswerText(const std::string& answer, const std::string&, bool) {
  if (!playerWorldNumpadHandler) return;
  // The text "-1" stands for no answer; OnResultsReady passes it when the owner has no entry in
  // the results.
  playerWorldNumpadHandler->SetAnswerText(
      answer == "-1" ? "No\nAnswer" : NumberFormatter::FormatNumberForDisplay(answer));
}

void TablePlayerPart::OnResultsReady(const std::map<net::PlayerRef, float>& answers, float) {
  auto it = answers.find(ownerPlayerRef);
  const std::string text = it == answers.end() ? "-1" : NumberFormatter::InvariantText(it->second);
  const Question* question = _gameLogic ? _gameLogic->GetCurrentQuestion() : nullptr;
  SetPlayerAnswerText(text, question ? question->unit : "", true);
}

void TablePlayerPart::OnInLevelStateChanged(InLevelState state) {
  switch (state) {
    case InLevelState::LevelStart:
      SetPlayerAnswerText("", "", false);
      if (playerWorldNumpadHandler) playerWorldNumpadHandler->SetNumpadState(NumpadState::Idle);
      break;
    // The bulb goes back to idle here, while the text is cleared on Answering and NextQuestion.
    // ResultDisplay touches neither, so the revealed answer stays up.
    case InLevelState::QuestionDisplay:
    case InLevelState::LevelEnd:
      if (playerWorldNumpadHandler) playerWorldNumpadHandler->SetNumpadState(NumpadState::Idle);
      break;
    case InLevelState::Answering:
    case InLevelState::NextQuestion:
      SetPlayerAnswerText("", "", false);
      break;
    case InLevelState::ResultDisplay:
      break;
  }
}

void TablePlayerPart::OnAnswerSubmittedBy(net::PlayerRef player) {
  if (player == ownerPlayerRef && playerWorldNumpadHandler)
    playerWorldNumpadHandler->SetNumpadState(NumpadState::Submitted);
}

void TablePlayerPart::OnPlayerRankReveal(net::PlayerRef player, int rank) {
  if (player != ownerPlayerRef || !playerWorldNumpadHandler) return;
  playerWorldNumpadHandler->SetNumpadState(rank == 1 ? NumpadState::Win : NumpadState::Lose);
}

// Uses just the direction and height of the landing point, measured from the world's origin, so
// the table has to stand there. Too close to the origin, the direction falls back to +Z.
glm::vec3 TablePlayerPart::TrophySlot(const glm::vec3& landPoint, int k, float* facingYaw) {
  glm::vec3 d(landPoint.x, 0, landPoint.z);
  d = glm::length(d) < 0.01f ? glm::vec3(0, 0, 1) : glm::normalize(d);
  const int row = k / kTrophiesPerRow;
  const int place = k % kTrophiesPerRow;
  // Places fan out from the middle to alternating sides: 0, 1, 2, 3 and 4 give 0, 9, -9, 18 and
  // -18 degrees. Each full row moves the next one out by 0.5, from 4 to 4.5.
  const float size = 9.0f * static_cast<float>((place + 1) / 2);
  const float angle = place % 2 == 1 ? size : -size;
  const float radius = 4 + 0.5f * static_cast<float>(row);
  const glm::vec3 turned = Yaw(angle) * d;
  const glm::vec3 target(turned.x * radius, landPoint.y, turned.z * radius);
  if (facingYaw) {
    // The trophy faces the table's middle: a target on the +Z axis gives a half turn.
    const glm::vec3 toOrigin = -glm::vec3(target.x, 0, target.z);
    const glm::vec3 look = glm::length(toOrigin) > 1e-5f ? toOrigin : -turned;
    *facingYaw = glm::degrees(std::atan2(look.x, look.z));
  }
  return target;
}

void TablePlayerPart::MoveTrophyToPlayerArea(Trophy& trophy) {
  const int k = trophyCount;
  // The slot is the count before this trophy, so the first one gets slot 0.
  trophyCount = k + 1;
  const glm::vec3 land = TrophyLandPoint ? TrophyLandPoint->Position() : GetTransform().Position();
  float facingYaw = 0;
  const glm::vec3 target = TrophySlot(land, k, &facingYaw);
  // Up to 12 degrees of random turn either way keeps the row from looking too regular.
  const glm::quat facing = Yaw(facingYaw + GetApp().GetRandom().Range(-12.0f, 12.0f));
  trophy.PlaceInRow(*this, target, facing);
}

}  // namespace game::ClosestAnswer
