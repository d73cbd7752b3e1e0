#pragma once

// The result records of a game's seats (the end screen, the leaderboard and the consent strip
// read them), made and filled the same way by every game.

#include <functional>
#include <vector>

#include "core/room/in_game_user_data_container.h"

namespace engine {
class SceneObject;
}

namespace game {

class NetworkPlayerController;

// A new, empty record under `parent` (the games' record template).
InGameUserDataContainer& NewSeatRecord(engine::SceneObject& parent);

struct SeatRecordRules {
  // The avatar a bot's record shows: `botAvatar`, or the bot's position in the list.
  int botAvatar = -1;
  bool botAvatarIsPosition = false;
  // A player's record carries the player's room slot, or (as a bot's always does) the position.
  bool playerServerIndexIsPosition = false;
};

// Fills one seat's record: a player's nickname, avatar and room slot; a bot's name by its
// position (as is a seat whose player has gone); the input authority; whether it is this peer's.
void FillSeatRecord(InGameUserDataContainer& record, const NetworkPlayerController& seat,
                    int position, bool bot, bool local, const SeatRecordRules& rules = {});

// Destroys the records and empties the list.
void ClearSeatRecords(std::vector<InGameUserDataContainer*>& records);

// Rebuilds `records` from `seats`: one record per seat, at the seat's position.
template <class C>
void RebuildSeatRecords(std::vector<InGameUserDataContainer*>& records,
                        const std::vector<C*>& seats,
                        const std::function<InGameUserDataContainer&()>& make,
                        const std::function<bool(const C&)>& isBot, const C* local,
                        const SeatRecordRules& rules = {}) {
  ClearSeatRecords(records);
  for (size_t i = 0; i < seats.size(); ++i) {
    InGameUserDataContainer& record = make();
    FillSeatRecord(record, *seats[i], static_cast<int>(i), isBot(*seats[i]), seats[i] == local,
                   rules);
    records.push_back(&record);
  }
}

}  // namespace game
