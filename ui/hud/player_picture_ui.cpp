#include "ui/hud/player_picture_ui.h"

#include <string>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/ui/graphic.h"
#include "ui/hud/avatar_pictures.h"

namespace game {

void PlayerPictureUI::ConfigCard(int avatar, bool bot, bool callSupported, int playerID) {
  avatarIndex = avatar;
  isAi = bot;
  isVideoCallSupported = callSupported;
  currentPlayerID = playerID;
  if (outlineImage) outlineImage->color = outlineColor;
  // Taken here, not when created: a picture made under an inactive parent is not awake yet.
  if (sprites.empty()) sprites = AvatarPictureSprites(GetApp());
  // The call overlay needs the room's voice call, which this build does not have: the picture
  // stays without it.
  const long long entry = bot ? 0 : static_cast<long long>(avatar) + 1;
  if (entry < 0 || entry >= static_cast<long long>(sprites.size())) {
    engine::LogWarning("PlayerPictureUI: no picture for avatar " + std::to_string(avatar));
    return;
  }
  if (playerPictureImage) playerPictureImage->sprite = sprites[static_cast<size_t>(entry)];
}

}  // namespace game
