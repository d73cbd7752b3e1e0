/*
 * Builds a round avatar picture and chooses the sprite it shows. CreatePlayerPicture layers a
 * smaller face image over a ring and starts with the first sprite; ConfigCard may then be called
 * again and again to store the player's data, tint the ring and swap the face.
 */
#include "ui/hud/player_picture_ui.h"

#include <string>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "ui/hud/avatar_sprites.h"
#include "ui/menu/placeholder_widgets.h"

namespace game {

void PlayerPictureUI::ConfigCard(int avatar, bool bot, bool callSupported, int playerID) {
  avatarIndex = avatar;
  isAi = bot;
  isVideoCallSupported = callSupported;
  currentPlayerID = playerID;
  if (outlineImage) outlineImage->color = outlineColor;
  // Taken here, not when created: a picture made under an inactive parent is not awake yet.
  if (sprites.empty()) sprites = AvatarSprites(GetApp());
  // The call overlay needs the room's voice call, which this build does not have: the picture
  // stays without it.
  const long long entry = bot ? 0 : static_cast<long long>(avatar) + 1;
  // A bot uses entry 0 whatever its avatar, and avatar 3 uses entry 4; widening before the
  // addition keeps the largest int from overflowing. For an index outside the list the previous
  // sprite stays, though the fields above already hold the new values.
  if (entry < 0 || entry >= static_cast<long long>(sprites.size())) {
    engine::LogWarning("PlayerPictureUI: no picture for avatar " + std::to_string(avatar));
    return;
  }
  if (playerPictureImage) playerPictureImage->sprite = sprites[static_cast<size_t>(entry)];
}

PlayerPictureUI& CreatePlayerPicture(engine::SceneObject& parent, const char* name, float size,
                                     glm::vec2 offset, bool withCallOverlay) {
  namespace P = Placeholder;
  engine::ui::RectTransform& node = P::Node(parent, name, {0.5f, 0.5f}, {size, size}, offset);
  // A corner radius of half the size turns the square panel into a circle.
  engine::ui::Image& ring = P::Panel(node, P::kWhite, size / 2);
  ring.raycastTarget = false;
  // For a size of 100 the face is 88 wide, which leaves 6 of the ring visible on each side.
  const float inner = size * 0.88f;
  engine::ui::RectTransform& face = P::Node(node.GetObject(), "Face", {0.5f, 0.5f}, {inner, inner});
  engine::ui::Image& image = P::Panel(face, P::kWhite, inner / 2);
  image.raycastTarget = false;
  auto& picture = node.GetObject().AddComponent<PlayerPictureUI>();
  picture.playerPictureImage = &image;
  picture.outlineImage = &ring;
  picture.isVideoCallEnabledForThisElement = withCallOverlay;
  picture.sprites = AvatarSprites(parent.GetApp());
  // Relies on the avatar list holding at least one entry.
  image.sprite = picture.sprites.front();
  return picture;
}

}  // namespace game
