#pragma once

#include "engine/component.h"

namespace game {

class RawImageVideoVisualPreview;

// What the preview keeper needs of a player picture (the picture widget implements it).
class VideoPreviewPicture {
 public:
  virtual ~VideoPreviewPicture() = default;
  virtual void HideAvatarImage() = 0;
  virtual void SetAvatarIndex(int avatarIndex) = 0;
  // The picture's outline colour number `index`.
  virtual void SetOutlineColorIndex(int index) = 0;
};

// Keeps a video preview running inside a player picture, with a fixed outline colour.
class PlayerPictureVideoPreviewKeeper : public engine::Component {
 public:
  VideoPreviewPicture* playerPicture = nullptr;
  RawImageVideoVisualPreview* preview = nullptr;
  int colorIndex = 0;

  void Init(VideoPreviewPicture* picture, RawImageVideoVisualPreview* videoPreview, int color);
  void ApplyState();

 protected:
  void OnEnable() override { ApplyState(); }
  void LateUpdate() override { ApplyState(); }
};

}  // namespace game
