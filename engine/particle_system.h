#pragma once

#include "engine/component.h"

namespace engine {

// Stand-in for a particle emitter until effects land: it counts the plays
// asked of it and whether it is playing.
class ParticleSystem : public Component {
 public:
  void Play() {
    ++playCount_;
    playing_ = true;
  }
  void Stop() { playing_ = false; }
  bool IsPlaying() const { return playing_; }
  int PlayCount() const { return playCount_; }

 private:
  int playCount_ = 0;
  bool playing_ = false;
};

}  // namespace engine
