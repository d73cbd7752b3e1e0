/*
 * Plays one-shot sounds and loops through two fixed pools of audio sources, created as child
 * objects in Awake. A one-shot takes the first idle source, or the first of the pool when all are
 * busy; a loop is refused when its pool is full. Running loops are found again in activeLoops_ by
 * type and id, which lets a caller adjust or stop one. Clips are looked up by the enum's value, so
 * the tables must have one slot for each sound type.
 */
#include "core/app/audio_service.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/app.h"
#include "engine/audio.h"
#include "engine/audio_source.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "engine/text.h"

namespace game::Audio {

namespace {

// Clips already in the table keep their place; added slots are empty, and playing one logs a
// warning.
void SizeTable(ClipTable& table, size_t count) {
  if (table.size() != count) table.resize(count);
}

}  // namespace

// Null when there is no current App, so callers must check the result.
AudioService* AudioService::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<AudioService>() : nullptr;
}

AudioService::AudioService(ClipTable clipTable, ClipTable loopClipTable, int pool, int loopPool)
    : clips(std::move(clipTable)),
      poolSize(pool),
      loopClips(std::move(loopClipTable)),
      loopPoolSize(loopPool) {}

void AudioService::Awake() {
  engine::App& app = GetApp();
  AudioService* current = I();
  // The service outlives scene loads while the main scene builds one each time, so a later one
  // finds the first and removes its own object. inert_ keeps it from playing until then.
  if (current && current != this) {
    inert_ = true;
    GetApp().Destroy(GetObject());
    return;
  }
  app.SetSingleton<AudioService>(this);
  GetObject().SetKeepOnLoad(true);
  // Both tables get their full size here, whatever length the constructor was given.
  OnValidate();
  for (int i = 0; i < poolSize; ++i) {
    auto& child = GetObject().CreateChild("OneShot_" + std::to_string(i));
    auto& source = child.AddComponent<engine::AudioSource>();
    source.SetPlayOnAwake(false);
    source.SetLoop(false);
    pool_.push_back(&source);
  }
  for (int i = 0; i < loopPoolSize; ++i) {
    auto& child = GetObject().CreateChild("Loop_" + std::to_string(i));
    auto& source = child.AddComponent<engine::AudioSource>();
    source.SetPlayOnAwake(false);
    source.SetLoop(true);
    loopPool_.push_back(&source);
  }
}

void AudioService::OnValidate() {
  SizeTable(clips, kSoundTypeCount);
  SizeTable(loopClips, kLoopSoundTypeCount);
}

void AudioService::PlaySound(SoundType type, float minPitch, float maxPitch, float volume) {
  if (!isAudioEnabled || inert_) return;
  int index = static_cast<int>(type);
  // The range check comes first, so a value outside the enum cannot index the table.
  if (index < 0 || index >= static_cast<int>(clips.size()) || !clips[static_cast<size_t>(index)]) {
    engine::LogWarning(std::string("[AudioService] No clip assigned for SoundType.") +
                       SoundTypeName(type));
    return;
  }
  if (pool_.empty()) return;
  // Stays the choice when no source is idle: the new sound then cuts off the one playing there.
  engine::AudioSource* source = pool_.front();
  for (engine::AudioSource* s : pool_) {
    if (!s->IsPlaying()) {
      source = s;
      break;
    }
  }
  source->SetLoop(false);
  source->SetVolume(audioVolumeMultiplier * volume);
  source->SetClip(clips[static_cast<size_t>(index)]);
  source->SetPitch(GetApp().GetRandom().Range(minPitch, maxPitch));
  source->Play();
}

engine::AudioSource* AudioService::StartLoop(LoopSoundType type, int id, float volume, float pitch,
                                             float startPercent) {
  if (!isAudioEnabled || inert_) return nullptr;
  LoopKey key{type, id};
  // A loop already playing under this key is adjusted, not restarted. A negative startPercent
  // leaves its position alone; an entry whose source has stopped is replaced further down.
  if (auto it = activeLoops_.find(key);
      it != activeLoops_.end() && it->second && it->second->IsPlaying()) {
    engine::AudioSource* source = it->second;
    source->SetVolume(audioVolumeMultiplier * volume);
    source->SetPitch(pitch);
    if (startPercent >= 0) SeekToFraction(*source, startPercent);
    return source;
  }
  int index = static_cast<int>(type);
  if (index < 0 || index >= static_cast<int>(loopClips.size()) ||
      !loopClips[static_cast<size_t>(index)]) {
    engine::LogWarning(std::string("[AudioService] No loop clip assigned for LoopSoundType.") +
                       LoopSoundTypeName(type));
    return nullptr;
  }
  engine::AudioSource* source = nullptr;
  for (engine::AudioSource* s : loopPool_) {
    if (!s->IsPlaying()) {
      source = s;
      break;
    }
  }
  // Unlike a one-shot, a loop does not take over a busy source, so callers must expect null here.
  if (!source) {
    engine::LogWarning(
        engine::text::Format("Loop pool exhausted. Increase loopPoolSize. Requested: {0} id={1}",
                             LoopSoundTypeName(type), id));
    return nullptr;
  }
  source->SetLoop(true);
  source->SetClip(loopClips[static_cast<size_t>(index)]);
  source->SetVolume(audioVolumeMultiplier * volume);
  source->SetPitch(pitch);
  // Comes after SetClip, because the position is worked out from the source's clip.
  if (startPercent >= 0) SeekToFraction(*source, startPercent);
  source->Play();
  activeLoops_[key] = source;
  return source;
}

// Taking the clip away as well leaves the idle source holding none.
void AudioService::StopAndClear(engine::AudioSource* source) {
  if (!source) return;
  source->Stop();
  source->SetClip(nullptr);
}

void AudioService::StopLoop(LoopSoundType type, int id) {
  auto it = activeLoops_.find(LoopKey{type, id});
  if (it == activeLoops_.end() || !it->second) return;
  StopAndClear(it->second);
  activeLoops_.erase(it);
}

void AudioService::StopAllLoops(LoopSoundType type) {
  for (auto it = activeLoops_.begin(); it != activeLoops_.end();) {
    if (it->first.Type == type) {
      StopAndClear(it->second);
      // erase returns the next entry; stepping on from the erased one would be invalid.
      it = activeLoops_.erase(it);
    } else {
      ++it;
    }
  }
}

void AudioService::StopAllLoops() {
  for (auto& [key, source] : activeLoops_) StopAndClear(source);
  activeLoops_.clear();
}

// startPercent is a fraction from 0 to 1 despite its name, so 50 counts as 1. In a clip of 48000
// samples, 0.5 gives sample 24000, and 1 is held to 0.9999, sample 47995, so that some sound is
// left to play.
void AudioService::SeekToFraction(engine::AudioSource& source, float startPercent) {
  const auto& clip = source.Clip();
  if (!clip) return;
  float fraction = std::clamp(startPercent, 0.0f, 1.0f);
  if (fraction >= 0.9999f) fraction = 0.9999f;
  const int samples = clip->Samples();
  int position = static_cast<int>(std::floor(fraction * static_cast<float>(samples)));
  // Also covers a clip with no samples, where the position becomes 0.
  position = std::clamp(position, 0, std::max(0, samples - 1));
  if (source.SetTimeSamples(position)) return;
  const float length = clip->Length();
  // Used when the source does not take a sample position: 0.25 of a 2 s clip seeks to 0.5 s, and 1
  // stops at 1.999 s, just short of the end.
  source.SetTime(std::clamp(fraction * length, 0.0f, std::max(0.0f, length - 0.001f)));
}

}  // namespace game::Audio
