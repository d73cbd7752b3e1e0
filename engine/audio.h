#pragma once

namespace engine {

// Sound output: sources mixed on the SDL audio device, or on a null device
// that plays silently on the App's clock.
class AudioSystem {
 public:
  explicit AudioSystem(bool nullDevice);
  ~AudioSystem();
  // Advances playback; the App calls it once per frame.
  void Update(float unscaledDt);
};

}  // namespace engine
