#pragma once

#include <string>

#include "engine/component.h"
#include "net/player_ref.h"

namespace game {

// The per-player (and per-bot) result record of a game, built locally by each peer's game and
// read by the end screen, the leaderboard and the consent strip. Not networked.
class InGameUserDataContainer : public engine::Component {
 public:
  std::string nickName;
  int avatarIndex = 0;
  float score = 0.0f;
  // The player's slot index; games give bots values of their own.
  int serverIndex = 0;
  // Marks the local player's own record, where a game sets it.
  bool isRealPlayer = false;
  bool hasFinished = false;
  // Finishing place; -1 while not finished.
  int finishOrder = -1;
  bool isAi = false;
  net::PlayerRef playerRef;

  void ConfigThis(std::string name, int avatar, int slot) {
    nickName = std::move(name);
    avatarIndex = avatar;
    serverIndex = slot;
  }
};

}  // namespace game
