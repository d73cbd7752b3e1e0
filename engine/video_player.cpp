/*
 * Shows a clip as one still picture: Play arms the player, and a later Update copies the picture
 * into the target once and then raises frameReady if asked.
 */
#include "engine/video_player.h"

#include <algorithm>
#include <cstring>

#include "engine/app.h"
#include "engine/image.h"
#include "engine/render/texture.h"

namespace engine {

void VideoPlayer::Prepare() {
  // A repeated call keeps the first frame number, so it can't postpone readiness.
  if (preparing_) return;
  preparing_ = true;
  prepareFrame_ = GetApp().GetTime().frameCount;
}

bool VideoPlayer::IsPrepared() const {
  // Prepared in frame 10, this turns true in frame 11.
  return preparing_ && GetApp().GetTime().frameCount > prepareFrame_;
}

void VideoPlayer::Play() {
  Prepare();
  playing_ = true;
  playFrame_ = GetApp().GetTime().frameCount;
  delivered_ = 0;
}

void VideoPlayer::Stop() {
  playing_ = false;
  preparing_ = false;
  delivered_ = 0;
}

void VideoPlayer::ClearTarget() {
  if (!targetTexture || targetTexture->IsRenderTarget()) {
    if (targetTexture) targetTexture->RequestClear(glm::vec4(0));
    return;
  }
  std::fill(targetTexture->Data().begin(), targetTexture->Data().end(), 0);
  targetTexture->MarkDirty();
}

void VideoPlayer::Update() {
  if (!playing_ || delivered_ > 0 || neverDeliverFrames) return;
  // Even a clip prepared long ago waits for the frame after Play.
  if (!IsPrepared() || GetApp().GetTime().frameCount <= playFrame_) return;
  CopyClipToTarget();
  // Counted before the event, so a handler sees 1, and one that calls Play again resets it and
  // gets another frame.
  ++delivered_;
  if (sendFrameReadyEvents) frameReady.Invoke(*this);
}

// Nearest-pixel copy of the clip picture into the target.
void VideoPlayer::CopyClipToTarget() {
  if (!targetTexture || targetTexture->IsRenderTarget() ||
      targetTexture->Format() != TextureFormat::RGBA8 || !clip || clip->Empty())
    return;
  const int w = targetTexture->Width(), h = targetTexture->Height();
  auto& data = targetTexture->Data();
  if (data.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 4) return;
  for (int y = 0; y < h; ++y) {
    // Integer scaling: with 100 clip rows and 50 target rows, row 10 reads clip row 20.
    const int sy = std::min(clip->height - 1, y * clip->height / std::max(h, 1));
    for (int x = 0; x < w; ++x) {
      const int sx = std::min(clip->width - 1, x * clip->width / std::max(w, 1));
      std::memcpy(
          &data[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4],
          clip->Pixel(sx, sy), 4);
    }
  }
  targetTexture->MarkDirty();
}

}  // namespace engine
