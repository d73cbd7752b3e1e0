#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "core/app/sound_type.h"
#include "engine/component.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace game::Audio {

using ClipTable = std::vector<std::shared_ptr<engine::AudioClip>>;

// Plays the app's sound effects: one-shots by SoundType from a pool of
// sources, and loops keyed by LoopSoundType and a caller id. Local to each
// peer. Kept across scene loads; a second copy destroys its own object.
class AudioService : public engine::Component {
 public:
  static AudioService* I();

  AudioService() = default;
  // The clip tables, as the scene sets them (sized to the enums at creation).
  AudioService(ClipTable clips, ClipTable loopClips, int poolSize = 10, int loopPoolSize = 8);

  bool isAudioEnabled = true;
  float audioVolumeMultiplier = 0.6f;
  ClipTable clips;
  int poolSize = 10;
  ClipTable loopClips;
  int loopPoolSize = 8;

  void PlaySound(SoundType type, float minPitch, float maxPitch, float volume);
  // Starts or updates the loop keyed by (type, id); null when audio is off,
  // the clip is missing or every loop source is busy.
  engine::AudioSource* StartLoop(LoopSoundType type, int id, float volume, float pitch,
                                 float startPercent);
  void StopLoop(LoopSoundType type, int id);
  void StopAllLoops(LoopSoundType type);
  void StopAllLoops();

  // Sizes both clip tables to their enums (the editor's validation step).
  void OnValidate();

  const std::vector<engine::AudioSource*>& OneShotPool() const { return pool_; }
  const std::vector<engine::AudioSource*>& LoopPool() const { return loopPool_; }
  size_t ActiveLoopCount() const { return activeLoops_.size(); }

  // Seeks a source to a fraction of its clip (clamped, never past the last sample).
  static void SeekToFraction(engine::AudioSource& source, float startPercent);

 protected:
  void Awake() override;

 private:
  void StopAndClear(engine::AudioSource* source);

  std::vector<engine::AudioSource*> pool_;
  std::vector<engine::AudioSource*> loopPool_;
  std::unordered_map<LoopKey, engine::AudioSource*, LoopKeyHash> activeLoops_;
  bool inert_ = false;
};

}  // namespace game::Audio
