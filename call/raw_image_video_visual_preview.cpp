/*
 * Plays a clip into a texture of the clip's own size and redraws it, pixel by pixel on the CPU,
 * into a small output texture shown by a raw image. Play starts a routine that prepares the
 * player, creates the output, waits for the first real frame and draws it. From then on Update
 * does the redraws, held off until then by isStarting_. Stop drops the routine and the output and
 * may be called in any state.
 */
#include "call/raw_image_video_visual_preview.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/render/texture.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/video_player.h"

namespace game {

void RawImageVideoVisualPreview::Awake() {
  SetUpPlayer();
}

void RawImageVideoVisualPreview::SetUpPlayer() {
  // Frames go to code only: into a texture of the clip's own size that the preview reads.
  if (!videoPlayer) return;
  videoPlayer->sendFrameReadyEvents = false;
  // Without a usable clip there is no size to take, so the player gets no target and DrawPreview
  // returns early.
  if (videoPlayer->clip && !videoPlayer->clip->Empty())
    frame_ = std::make_shared<engine::Texture>(videoPlayer->clip->width, videoPlayer->clip->height);
  else
    frame_.reset();
  videoPlayer->targetTexture = frame_;
}

void RawImageVideoVisualPreview::OnEnable() {
  if (playOnEnable) Play();
}

void RawImageVideoVisualPreview::OnDisable() {
  Stop();
}

void RawImageVideoVisualPreview::OnDestroy() {
  Stop();
}

bool RawImageVideoVisualPreview::IsPreviewPlaying() const {
  return videoPlayer && videoPlayer->IsPlaying();
}

void RawImageVideoVisualPreview::Play() {
  if (isStarting_ || IsPreviewPlaying()) return;
  // Clears what an earlier run left behind, such as the output of a player that has since stopped
  // playing.
  Stop();
  start_ = StartRoutine(StartPlayback());
}

engine::Routine RawImageVideoVisualPreview::StartPlayback() {
  if (!hasClip || !videoPlayer || !videoPlayer->clip) {
    engine::LogWarning("VideoClip is missing.");
    co_return;
  }
  isStarting_ = true;
  // The clip may have been set or changed since Awake, so the frame texture is made again to fit
  // it.
  SetUpPlayer();
  videoPlayer->Prepare();
  while (!videoPlayer->IsPrepared()) co_await engine::NextFrame();
  output_ = std::make_shared<engine::Texture>(std::max(1, outputWidth), std::max(1, outputHeight));
  output_->filter = engine::FilterMode::Point;
  output_->wrap = engine::WrapMode::Clamp;
  if (rawImage) {
    rawImage->texture = output_;
    if (forceSquareRawImage)
      if (auto* rect = rawImage->GetRectTransform()) {
        // The shorter side wins: 120 by 80 becomes 80 by 80.
        const float side = std::min(rect->sizeDelta.x, rect->sizeDelta.y);
        rect->sizeDelta = {side, side};
      }
  }
  videoPlayer->Play();
  // A real frame: delivered and larger than 16 by 16.
  while (!(videoPlayer->FramesDelivered() > 0 && frame_ && frame_->Width() > 16 &&
           frame_->Height() > 16))
    co_await engine::NextFrame();
  DrawPreview();
  start_ = 0;
  isStarting_ = false;
}

void RawImageVideoVisualPreview::Stop() {
  // The routine goes first, so that it cannot wake from a wait and start the player again.
  if (start_) StopRoutine(start_);
  start_ = 0;
  isStarting_ = false;
  timer_ = 0;
  if (videoPlayer) videoPlayer->Stop();
  // A texture that other code has put on the image in the meantime is left alone.
  if (rawImage && rawImage->texture == output_) rawImage->texture = nullptr;
  output_.reset();
}

void RawImageVideoVisualPreview::RestoreRawImageTexture() {
  if (rawImage && output_) rawImage->texture = output_;
}

void RawImageVideoVisualPreview::Update() {
  if (!IsPreviewPlaying() || isStarting_) return;
  if (updateEveryFrame) {
    DrawPreview();
    return;
  }
  timer_ += GetApp().GetTime().deltaTime;
  // The timer restarts from zero without carrying the remainder over. At a rate of 24 the interval
  // is about 42 ms, so with 16.7 ms frames every third frame draws. A rate of zero or less leaves
  // the first picture standing.
  if (refreshRate > 0 && timer_ >= 1.0f / refreshRate) {
    timer_ = 0;
    DrawPreview();
  }
}

// Both callers have checked that videoPlayer is set.
void RawImageVideoVisualPreview::DrawPreview() {
  if (!frame_ || !output_ || videoPlayer->FramesDelivered() == 0) return;
  const int fw = frame_->Width(), fh = frame_->Height();
  const int ow = output_->Width(), oh = output_->Height();
  const bool pre = preprocessMaterial && preprocessMaterial->enabled;
  // The source square (or the whole frame) sampled by nearest pixel.
  const bool crop = pre && cropCenterSquare;
  const int side = std::min(fw, fh);
  // A 1280 by 720 frame gives a side of 720 and sx0 of 280, so columns 280 to 999 are sampled.
  const float sx0 = crop ? (fw - side) * 0.5f : 0, sy0 = crop ? (fh - side) * 0.5f : 0;
  const float sw = crop ? static_cast<float>(side) : static_cast<float>(fw);
  const float sh = crop ? static_cast<float>(side) : static_cast<float>(fh);
  const float angle = pre ? rotation * 3.14159265f / 180.0f : 0;
  const float c = std::cos(angle), s = std::sin(angle);
  auto& out = output_->Data();
  const auto& in = frame_->Data();
  for (int y = 0; y < oh; ++y) {
    for (int x = 0; x < ow; ++x) {
      // Works backwards from each output pixel to its source. Coordinates run from the picture's
      // middle, so mirror, flip and rotation all turn about the centre.
      float u = (x + 0.5f) / ow - 0.5f, v = (y + 0.5f) / oh - 0.5f;
      if (pre && mirrorX) u = -u;
      if (pre && flipY) v = -v;
      const float ru = c * u - s * v + 0.5f, rv = s * u + c * v + 0.5f;
      // A rotated corner can point beyond the frame; the clamp then repeats the edge pixel instead
      // of reading outside the data.
      const int px = std::clamp(static_cast<int>(sx0 + ru * sw), 0, fw - 1);
      const int py = std::clamp(static_cast<int>(sy0 + rv * sh), 0, fh - 1);
      const uint8_t* p = &in[(static_cast<size_t>(py) * fw + px) * 4];
      uint8_t* q = &out[(static_cast<size_t>(y) * ow + x) * 4];
      if (pre && quantizeGray2) {
        // The weights add up to 1000, keeping grey within 0 to 255. Pure green gives 149 and turns
        // white, pure red gives 76 and turns black.
        const int grey = (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
        const uint8_t level = grey >= 128 ? 255 : 0;
        q[0] = q[1] = q[2] = level;
      } else {
        q[0] = p[0], q[1] = p[1], q[2] = p[2];
      }
      q[3] = p[3];
    }
  }
  output_->MarkDirty();
  ++draws_;
}

}  // namespace game
