#pragma once

#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/event.h"

namespace engine {

struct Image;
class Texture;

// Stand-in for a clip player: its "video" is one still picture, copied into the target
// texture as the first frame. Prepared one frame after Prepare; the first frame arrives on
// the first frame after Play.
class VideoPlayer : public Component {
 public:
  // Name of the clip it stands in for.
  std::string clipName;
  // The picture shown as the clip's frames.
  std::shared_ptr<const Image> clip;
  // Where frames go (CPU pixels; scaled to its size).
  std::shared_ptr<Texture> targetTexture;
  // Raises frameReady for delivered frames.
  bool sendFrameReadyEvents = false;
  Event<VideoPlayer&> frameReady;
  // Test switch: plays but never delivers a frame.
  bool neverDeliverFrames = false;

  void Prepare();
  bool IsPrepared() const;
  void Play();
  // Stops and releases the prepared clip.
  void Stop();
  bool IsPlaying() const { return playing_; }
  // Frames delivered since the last Play.
  int FramesDelivered() const { return delivered_; }
  // Fills the target with transparent black.
  void ClearTarget();

 protected:
  void Update() override;

 private:
  void CopyClipToTarget();

  bool preparing_ = false;
  int64_t prepareFrame_ = 0;
  bool playing_ = false;
  int64_t playFrame_ = 0;
  int delivered_ = 0;
};

}  // namespace engine
