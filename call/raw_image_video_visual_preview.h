#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/routine.h"

namespace engine {
class Texture;
class VideoPlayer;
namespace ui {
class RawImage;
}
}  // namespace engine

namespace game {

// The preprocessing of a preview frame: crop, rotation, mirror, flip and two-level grey, drawn
// from the player's frame into the output picture.
struct VideoPreviewMaterial {
  bool enabled = true;
};

// Plays a short looping clip into a tiny picture shown by a raw image: the clip's frames come
// from the video player, and each redraw copies the current frame into the output texture,
// through the preprocessing when there is one.
class RawImageVideoVisualPreview : public engine::Component {
 public:
  engine::VideoPlayer* videoPlayer = nullptr;
  engine::ui::RawImage* rawImage = nullptr;
  // The clip to play: the video player's picture.
  bool hasClip = true;
  bool playOnEnable = true;
  bool loop = true;
  float playbackSpeed = 1;
  int outputWidth = 48;
  int outputHeight = 48;
  bool cropCenterSquare = true;
  bool quantizeGray2 = true;
  bool mirrorX = false;
  bool flipY = false;
  float rotation = 0;
  bool forceSquareRawImage = true;
  const VideoPreviewMaterial* preprocessMaterial = nullptr;
  bool updateEveryFrame = true;
  float refreshRate = 24;

  void Play();
  void Stop();
  bool IsPreviewPlaying() const;
  bool IsPreviewStarting() const { return isStarting_; }
  const std::shared_ptr<engine::Texture>& OutputTexture() const { return output_; }
  void RestoreRawImageTexture();
  // Redraws so far (tests).
  int Draws() const { return draws_; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void SetUpPlayer();
  engine::Routine StartPlayback();
  void DrawPreview();

  std::shared_ptr<engine::Texture> output_;
  // The player's frame, which it fills when a frame arrives.
  std::shared_ptr<engine::Texture> frame_;
  engine::RoutineHandle start_ = 0;
  float timer_ = 0;
  bool isStarting_ = false;
  int draws_ = 0;
};

}  // namespace game
