/*
 * Reapplies a player picture's preview look on Init, on enable and in every LateUpdate, so changes
 * made elsewhere don't last.
 */
#include "call/player_picture_video_preview_keeper.h"

#include "call/raw_image_video_visual_preview.h"

namespace game {

void PlayerPictureVideoPreviewKeeper::Init(VideoPreviewPicture* picture,
                                           RawImageVideoVisualPreview* videoPreview, int color) {
  playerPicture = picture;
  preview = videoPreview;
  colorIndex = color;
  ApplyState();
}

void PlayerPictureVideoPreviewKeeper::ApplyState() {
  // Enabling can come before Init, when both pointers are still null.
  if (playerPicture) {
    playerPicture->HideAvatarImage();
    playerPicture->SetAvatarIndex(colorIndex);
    playerPicture->SetOutlineColorIndex(colorIndex);
  }
  // Runs every frame, so a preview that is playing or still starting must not be started again.
  if (preview && !preview->IsPreviewPlaying() && !preview->IsPreviewStarting()) preview->Play();
}

}  // namespace game
