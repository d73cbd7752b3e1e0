/*
 * Creates, fills and destroys the per-seat result records. Filling takes identity from the seat's
 * player record when there is a valid one and falls back to bot naming otherwise, then resets the
 * score and finish fields, so a record always starts without a result.
 */
#include "core/room/seat_records.h"

#include "core/app/resources_manager.h"
#include "core/room/network_player_controller.h"
#include "core/room/player_object.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "net/network_object.h"

namespace game {

InGameUserDataContainer& NewSeatRecord(engine::SceneObject& parent) {
  return parent.CreateChild("InGameUserData").AddComponent<InGameUserDataContainer>();
}

void FillSeatRecord(InGameUserDataContainer& record, const NetworkPlayerController& seat,
                    int position, bool bot, bool local, const SeatRecordRules& rules) {
  // A bot never looks at its player pointer, and a player seat whose record is missing or invalid
  // takes the bot branch too, ending up with isAi set.
  const PlayerObject* player = bot ? nullptr : seat.playerObject;
  if (player && player->IsValid()) {
    record.ConfigThis(player->Nickname->Value(), player->AvatarIndex,
                      rules.playerServerIndexIsPosition ? position : player->Index);
    record.isAi = false;
    record.GetObject().SetName(record.nickName + "--" + player->GetObject().Name());
  } else {
    ResourcesManager* resources = ResourcesManager::I();
    // Without a resources manager, position 2 is named "[Ai] 2".
    std::string name =
        resources ? resources->GetAIName(position) : "[Ai] " + std::to_string(position);
    record.ConfigThis(std::move(name), rules.botAvatarIsPosition ? position : rules.botAvatar,
                      position);
    record.isAi = true;
    // `name` was moved from above, so the label uses the record's own nickname.
    record.GetObject().SetName(record.nickName);
  }
  const net::NetworkObject* object = seat.Object();
  record.playerRef = object ? object->InputAuthority() : net::PlayerRef();
  record.isRealPlayer = local;
  record.score = 0;
  record.hasFinished = false;
  record.finishOrder = -1;
}

void ClearSeatRecords(std::vector<InGameUserDataContainer*>& records) {
  // Entries may be null or already destroyed, and those are skipped.
  for (InGameUserDataContainer* record : records)
    if (record && !record->IsDestroyed()) record->GetApp().Destroy(record->GetObject());
  records.clear();
}

}  // namespace game
