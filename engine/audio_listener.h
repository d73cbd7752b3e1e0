#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {

class AudioClip;
class AudioSource;

// The ears of the scene for 3D sounds: after every frame's updates it sets each spatial
// source's left and right gains from its distance (rolloff between the source's min and max
// distance) and its side (equal-power pan) as heard from this object.
class AudioListener : public Component {
 public:
  // Gains for a source at `sourcePos` heard by a listener at `pos` facing `rotation`.
  static glm::vec2 Gains(const AudioSource& source, const glm::vec3& sourcePos,
                         const glm::vec3& pos, const glm::quat& rotation);
  // The enabled listener, if any.
  static AudioListener* Main(App& app);

  // Plays a clip once at a world point on a source of its own, removed when it ends.
  static AudioSource& PlayClipAtPoint(App& app, std::shared_ptr<AudioClip> clip,
                                      const glm::vec3& position, float volume = 1);

 protected:
  void LateUpdate() override;
};

}  // namespace engine
