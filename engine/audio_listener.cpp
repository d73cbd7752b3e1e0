/*
 * Turns the place of a sound relative to a listener into a left and a right gain, and hands these
 * to the sources. Gains is the pure calculation; LateUpdate applies it to the sources the
 * AudioSystem lists, after the Update hooks have moved things. PlayClipAtPoint builds a temporary
 * object with a source and a helper component that destroys it when playback is over.
 */
#include "engine/audio_listener.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/app.h"
#include "engine/audio.h"
#include "engine/audio_source.h"
#include "engine/scene_object.h"

namespace engine {

namespace {

// Removes its object once its source has finished.
class OneShotSound : public Component {
 protected:
  void Update() override {
    auto* s = GetObject().GetComponent<AudioSource>();
    if (!s || !s->IsPlaying()) GetApp().Destroy(GetObject());
  }
};

}  // namespace

glm::vec2 AudioListener::Gains(const AudioSource& source, const glm::vec3& sourcePos,
                               const glm::vec3& pos, const glm::quat& rotation) {
  const float blend = std::clamp(source.spatialBlend, 0.0f, 1.0f);
  // The floor keeps minD above zero. When maxD equals minD, the dist >= maxD test catches what
  // lies beyond, so the divisions by maxD - minD below are not reached with zero.
  const float minD = std::max(source.minDistance, 0.01f);
  const float maxD = std::max(source.maxDistance, minD);
  const glm::vec3 d = sourcePos - pos;
  const float dist = glm::length(d);
  float att = 1;
  if (dist >= maxD) {
    att = 0;
  } else if (dist > minD) {
    // With min 1, max 50 and distance 10, Linear gives 1 - 9/49 = 0.82 and the other curve 0.1 *
    // 0.82 = 0.082.
    if (source.rolloff == AudioSource::Rolloff::Linear) {
      att = 1 - (dist - minD) / (maxD - minD);
    } else {
      // Inverse distance, faded to nothing at the far end.
      att = minD / dist * (1 - (dist - minD) / (maxD - minD));
    }
  }
  // Side: -1 fully left, 1 fully right.
  float pan = 0;
  // At nearly the same point there is no direction to normalise, so the sound stays centred.
  if (dist > 1e-4f)
    pan = std::clamp(glm::dot(d / dist, rotation * glm::vec3(1, 0, 0)), -1.0f, 1.0f);
  // Maps pan to 0..90 degrees. Straight ahead is 45 degrees, where both sides come to 1; fully
  // right gives 0 and 1.41, which mixed caps at 1.
  const float angle = (pan + 1) * 0.25f * 3.14159265f;
  const float left = std::cos(angle) * 1.41421356f, right = std::sin(angle) * 1.41421356f;
  auto mixed = [&](float side) { return (1 - blend) + blend * att * std::min(side, 1.0f); };
  return {mixed(left), mixed(right)};
}

AudioListener* AudioListener::Main(App& app) {
  for (AudioListener* l : app.FindObjectsOfType<AudioListener>())
    if (l->IsActiveAndEnabled()) return l;
  return nullptr;
}

AudioSource& AudioListener::PlayClipAtPoint(App& app, std::shared_ptr<AudioClip> clip,
                                            const glm::vec3& position, float volume) {
  SceneObject& o = app.CreateObject("One shot audio");
  o.GetTransform().localPosition = position;
  auto& s = o.AddComponent<AudioSource>();
  s.spatialBlend = 1;
  s.SetClip(std::move(clip));
  s.SetVolume(volume);
  // Sets the gains before playback, as otherwise the source would keep its default full gains
  // until the next LateUpdate.
  if (AudioListener* l = Main(app)) {
    glm::vec2 g = Gains(s, position, l->GetTransform().Position(), l->GetTransform().Rotation());
    s.SetSpatialGains(g.x, g.y);
  }
  s.Play();
  // With a null clip Play does nothing, so this helper removes the object at its first Update. The
  // returned reference must not be used after the object is gone.
  o.AddComponent<OneShotSound>();
  return s;
}

void AudioListener::LateUpdate() {
  const glm::vec3 pos = GetTransform().Position();
  const glm::quat rot = GetTransform().Rotation();
  for (AudioSource* s : GetApp().Audio().Sources()) {
    if (s->spatialBlend <= 0) {
      s->SetSpatialGains(1, 1);
      continue;
    }
    glm::vec2 g = Gains(*s, s->GetTransform().Position(), pos, rot);
    s->SetSpatialGains(g.x, g.y);
  }
}

}  // namespace engine
