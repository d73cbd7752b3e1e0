/*
 * Emits particles into a ring of slots and keeps the clock by which they age. Advance turns
 * elapsed time, distance moved and due bursts into a birth count, Emit caps it, and Spawn writes
 * one slot per birth. A slot is not touched again until it is cleared or overwritten, since age is
 * the clock minus the birth time. Each change to the ring raises the version.
 */
#include "engine/particle_system.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/app.h"
#include "engine/scene_object.h"

namespace engine {

namespace {
// Births per frame are capped so a huge rate cannot stall a frame.
constexpr int kMaxBirthsPerStep = 4096;
}  // namespace

void ParticleSystem::Awake() {
  // The seed must be set before the first Spawn, because xorshift never leaves a zero state. The
  // odd multiplier gives different ids different seeds.
  rng_ = 0x9E3779B9u ^ static_cast<uint32_t>(GetInstanceID() * 2654435761u);
}

void ParticleSystem::OnEnable() {
  hasLastPosition_ = false;
  if (playOnAwake) Play(false);
}

float ParticleSystem::Random01() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result stays below 1.
  return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

template <class Fn>
void ParticleSystem::ForSystems(bool withChildren, Fn&& fn) {
  if (!withChildren) {
    fn(*this);
    return;
  }
  for (ParticleSystem* p : GetObject().GetComponentsInChildren<ParticleSystem>(true)) fn(*p);
}

void ParticleSystem::Play(bool withChildren) {
  ForSystems(withChildren, [](ParticleSystem& p) {
    ++p.playCount_;
    p.emitting_ = true;
    p.cycle_ = 0;
    p.nextBurst_ = 0;
    p.rateCarry_ = 0;
    p.distanceCarry_ = 0;
    p.hasLastPosition_ = false;
    // Bursts at time 0 go out at once.
    p.Advance(0);
  });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
  ForSystems(withChildren, [clear](ParticleSystem& p) {
    p.emitting_ = false;
    // Passes false because ForSystems is already visiting the children.
    if (clear) p.Clear(false);
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForSystems(withChildren, [](ParticleSystem& p) {
    // Lifetime 0 frees a slot; the ring, its write position and the used count stay as they are.
    for (GpuParticle& g : p.ring_) g.velocity.w = 0;
    p.lastBirth_ = -1e9f;
    ++p.version_;
  });
}

void ParticleSystem::Emit(int count) {
  count = std::clamp(count, 0, kMaxBirthsPerStep);
  for (int i = 0; i < count; ++i) Spawn();
}

bool ParticleSystem::IsPlaying() const {
  return emitting_ || AliveCount() > 0;
}

int ParticleSystem::AliveCount() const {
  int n = 0;
  for (const GpuParticle& g : ring_)
    if (g.velocity.w > 0 && clock_ - g.origin.w < g.velocity.w) ++n;
  return n;
}

void ParticleSystem::Spawn() {
  // Later changes to maxParticles have no effect, as the ring is sized only while empty.
  if (ring_.empty()) ring_.assign(static_cast<size_t>(std::clamp(maxParticles, 1, 65536)), {});
  const Transform& t = GetTransform();
  const glm::quat rot = t.Rotation();
  glm::vec3 dir(0, 1, 0);
  glm::vec3 offset(0);
  const float u = Random01(), v = Random01(), w = Random01();
  const float theta = glm::two_pi<float>() * u;
  switch (shape) {
    case ParticleShape::Point:
      dir = glm::vec3(0, 1, 0);
      break;
    case ParticleShape::Sphere:
    case ParticleShape::Hemisphere: {
      // An even spread of height gives an even spread over the sphere's surface; the cube root
      // below does the same for its volume.
      float z = shape == ParticleShape::Sphere ? 2 * v - 1 : v;
      float r = std::sqrt(std::max(0.0f, 1 - z * z));
      dir = glm::vec3(r * std::cos(theta), z, r * std::sin(theta));
      offset = dir * shapeRadius * std::cbrt(w);
      break;
    }
    case ParticleShape::Cone: {
      float a = glm::radians(coneAngle) * std::sqrt(v);
      dir = glm::vec3(std::sin(a) * std::cos(theta), std::cos(a), std::sin(a) * std::sin(theta));
      offset = glm::vec3(std::cos(theta), 0, std::sin(theta)) * shapeRadius * std::sqrt(w);
      break;
    }
    case ParticleShape::Box:
      offset = (glm::vec3(u, v, w) - 0.5f) * boxSize;
      dir = glm::vec3(0, 1, 0);
      break;
  }
  const float speed = speedMin + (speedMax - speedMin) * Random01();
  // The floor keeps a newborn's lifetime above 0, which would mark its slot as free.
  const float life = std::max(lifetimeMin + (lifetimeMax - lifetimeMin) * Random01(), 1e-3f);
  const float size = sizeMin + (sizeMax - sizeMin) * Random01();
  GpuParticle g;
  if (space == ParticleSpace::World) {
    g.origin = glm::vec4(t.Position() + rot * offset, clock_);
    g.velocity = glm::vec4(rot * dir * speed, life);
  } else {
    g.origin = glm::vec4(offset, clock_);
    g.velocity = glm::vec4(dir * speed, life);
  }
  g.size = glm::vec4(size, size * endSize, rotationMax * (2 * Random01() - 1), Random01());
  g.startColor = startColor;
  g.endColor = endColor;
  // A full ring overwrites its oldest slot, even if that particle is still alive.
  ring_[static_cast<size_t>(next_)] = g;
  next_ = (next_ + 1) % static_cast<int>(ring_.size());
  // With 128 slots, three births give 3; the 128th wraps next_ to 0 and gives 128, where it stays.
  used_ = std::max(used_, next_ == 0 ? static_cast<int>(ring_.size()) : next_);
  lastBirth_ = clock_;
  longestLife_ = std::max(longestLife_, life);
  ++version_;
}

void ParticleSystem::Update() {
  Advance(GetApp().GetTime().deltaTime);
}

void ParticleSystem::Advance(float dt) {
  dt = std::max(dt, 0.0f);
  // The clock runs even when emission is off, so particles already out keep ageing.
  clock_ += dt;
  const glm::vec3 pos = GetTransform().Position();
  float moved = hasLastPosition_ ? glm::length(pos - lastPosition_) : 0;
  // Tracked before the early return, so movement with emission off causes no births when it comes
  // back on.
  lastPosition_ = pos;
  hasLastPosition_ = true;
  if (!emitting_ || !emissionEnabled) return;
  cycle_ += dt;
  int births = 0;
  // Bursts must be sorted by time: the loop stops at the first one not yet due.
  while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= cycle_) {
    births += std::max(bursts[nextBurst_].count, 0);
    ++nextBurst_;
  }
  rateCarry_ += rateOverTime * dt;
  distanceCarry_ += rateOverDistance * moved;
  births += static_cast<int>(rateCarry_) + static_cast<int>(distanceCarry_);
  // Fractions carry over: 50 per second at 0.016 s gives 0.8, so no birth, then 1.6, so one birth
  // with 0.6 kept.
  rateCarry_ -= std::floor(rateCarry_);
  distanceCarry_ -= std::floor(distanceCarry_);
  Emit(births);
  if (cycle_ >= duration) {
    if (loop) {
      // Keeps the overshoot: with duration 1, a cycle of 1.05 restarts at 0.05, and a burst at
      // time 0 goes out on the next Advance.
      cycle_ = std::fmod(cycle_, std::max(duration, 1e-3f));
      nextBurst_ = 0;
    } else {
      emitting_ = false;
    }
  }
}

}  // namespace engine
