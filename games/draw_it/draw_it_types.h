#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/player_ref.h"

namespace game::DrawIt {

enum class DrawItInLevelState : int32_t {
  LevelStart = 0,
  PromptDisplay = 1,
  Drawing = 2,
  Evaluating = 3,
  ResultDisplay = 4,
  NextPrompt = 5,
  LevelEnd = 6,
};

// The state's name as the enumeration spells it.
const char* StateName(DrawItInLevelState state);
bool IsValidState(int32_t value);

// One player's result of one round.
struct DrawItRoundResult {
  net::PlayerRef playerRef;
  std::string nickname;
  int score = 0;
  std::string comment;
  // 1 = best; -1 when the push carried no rank for it.
  int rank = -1;
};

// A row of the round ranking.
struct DrawItRankingEntry {
  std::string nickname;
  int score = 0;
  int rank = 0;
  int avatarIndex = 0;
};

// A level: its prompts in play order.
struct ThemeLevel {
  std::vector<std::string> drawPrompts;
};

// A theme: its levels in play order.
struct ThemeData {
  std::string name;
  std::vector<ThemeLevel> levels;
};

}  // namespace game::DrawIt
