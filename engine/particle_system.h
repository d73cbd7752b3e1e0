#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {

class Texture;

enum class ParticleShape { Point, Sphere, Hemisphere, Cone, Box };
// Billboard faces the camera; Horizontal lies flat on the ground (decals); Stretched is drawn
// long along its velocity (sparks, trails).
enum class ParticleRenderMode { Billboard, Horizontal, Stretched };
enum class ParticleSpace { World, Local };

struct ParticleBurst {
  float time = 0;
  int count = 10;
};

// One particle as the GPU reads it: where and when it was born and how it starts; its motion
// and fade over its life are computed in the vertex shader, so the CPU only writes births.
struct GpuParticle {
  glm::vec4 origin;    // xyz, birth time on the system's clock
  glm::vec4 velocity;  // xyz, lifetime (0: a free slot)
  glm::vec4 size;      // start size, end size, rotation (radians), random 0..1
  glm::vec4 startColor;
  glm::vec4 endColor;
};

// An emitter drawn in one instanced draw: a fixed ring of particle slots (allocated once, so a
// pooled emitter allocates nothing in play), filled by the emission rate, by distance moved,
// by bursts and by Emit. Play and Stop act on its children's systems too unless told not to.
class ParticleSystem : public Component {
 public:
  // Ring size, fixed at the first emission.
  int maxParticles = 128;
  float duration = 1;
  bool loop = false;
  bool playOnAwake = false;
  // The emission switch (the sub-emitters of a decal system are turned on and off by it).
  bool emissionEnabled = true;
  float rateOverTime = 0;
  float rateOverDistance = 0;
  std::vector<ParticleBurst> bursts;

  float lifetimeMin = 0.6f, lifetimeMax = 1.0f;
  float speedMin = 1, speedMax = 3;
  float sizeMin = 0.2f, sizeMax = 0.4f;
  // Size at the end of life, as a factor of the start size.
  float endSize = 0.3f;
  float rotationMax = 3.14159f;
  glm::vec4 startColor{1};
  glm::vec4 endColor{1, 1, 1, 0};
  // Scales the world's gravity (9.81 down).
  float gravityModifier = 0;
  float drag = 0;

  ParticleShape shape = ParticleShape::Sphere;
  float shapeRadius = 0.1f;
  float coneAngle = 25;  // degrees around the object's up
  glm::vec3 boxSize{1};

  ParticleRenderMode renderMode = ParticleRenderMode::Billboard;
  ParticleSpace space = ParticleSpace::World;
  float stretch = 0.08f;
  bool additive = false;
  // Null: a soft round dot.
  std::shared_ptr<Texture> texture;

  // Starts (or restarts) the emission cycle.
  void Play(bool withChildren = true);
  // Stops emitting; particles already out live on unless `clear`.
  void Stop(bool withChildren = true, bool clear = false);
  void Clear(bool withChildren = true);
  // Births `count` particles now.
  void Emit(int count);

  // Emitting, or particles still alive.
  bool IsPlaying() const;
  bool IsEmitting() const { return emitting_; }
  int AliveCount() const;
  int PlayCount() const { return playCount_; }

  // For the renderer.
  const std::vector<GpuParticle>& Particles() const { return ring_; }
  float Clock() const { return clock_; }
  uint64_t Version() const { return version_; }
  // Slots in use from the start of the ring (the draw covers these).
  int UsedSlots() const { return used_; }

  // Advances by dt seconds (Update calls it with the frame's scaled delta).
  void Advance(float dt);

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;

 private:
  float Random01();
  void Spawn();
  template <class Fn>
  void ForSystems(bool withChildren, Fn&& fn);

  std::vector<GpuParticle> ring_;
  int next_ = 0;
  int used_ = 0;
  float clock_ = 0;
  float cycle_ = 0;
  float rateCarry_ = 0;
  float distanceCarry_ = 0;
  float lastBirth_ = -1e9f;
  float longestLife_ = 0;
  glm::vec3 lastPosition_{0};
  bool hasLastPosition_ = false;
  bool emitting_ = false;
  size_t nextBurst_ = 0;
  int playCount_ = 0;
  uint64_t version_ = 0;
  uint32_t rng_ = 0;
};

}  // namespace engine
