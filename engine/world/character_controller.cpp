/*
 * Moves an upright capsule through the physics world by sweeping it, so its motion comes from this
 * code and not from the solver. Move is the core: it works out the vertical speed and the ground's
 * carry, slides horizontally, tries a step up, moves vertically, keeps to the ground, and then
 * writes the transform and syncs the body. UpdateGround runs last and records what the character
 * stands on, which the next Move uses for carry, steps and snapping. Positions here are the feet;
 * the capsule's centre is half its height above them.
 */
#include "engine/world/character_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/physics/bullet_bridge.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene_object.h"

namespace engine {

namespace {

// Bounds the work in corners, where each slide can run into the next wall. Motion left after the
// last pass is dropped.
constexpr int kSlideIterations = 4;
constexpr float kEpsilon = 1e-6f;
const glm::vec3 kUp(0, 1, 0);

// A fraction of 1 means the whole sweep was free. `child` is the part of the body that was hit, or
// -1 when Bullet gives no index.
struct SweepResult {
  bool hit = false;
  float fraction = 1;
  glm::vec3 normal{0};
  glm::vec3 point{0};
  const btCollisionObject* object = nullptr;
  int child = -1;
};

// What can block the character: not itself, not a trigger, and on one of its layers (a body
// when one of its parts is; the part hit is tested again per hit).
bool CanBlock(const PhysicsWorld::Impl& impl, const btCollisionObject* o,
              const btCollisionObject* self, uint32_t mask) {
  return o != self && impl.ObjectMayPass(o, mask, false);
}

// The nearest blocking hit of the capsule, skipping its own body, triggers, other layers and
// surfaces it is already leaving.
struct CharacterSweep : btCollisionWorld::ConvexResultCallback {
  const btCollisionObject* self = nullptr;
  PhysicsWorld::Impl* impl = nullptr;
  uint32_t mask = kAllLayers;
  // Need not be unit length, since just the sign of its dot product with the normal is used.
  btVector3 dir;
  SweepResult best;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return CanBlock(*impl, static_cast<btCollisionObject*>(proxy->m_clientObject), self, mask);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    // Bullet may hand over the normal in the hit object's own space, so it is turned into world
    // space before it is compared with the direction.
    btVector3 n = normalInWorld
                      ? r.m_hitNormalLocal
                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Returning the fraction unchanged ignores this hit without cutting the sweep short. It lets a
    // capsule that touches a wall move away from it or along it.
    if (n.dot(dir) >= 0) return m_closestHitFraction;
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = impl->ColliderOf(r.m_hitCollisionObject, child);
    // needsCollision lets a body through when one of its parts may block, so the part that was
    // really hit is checked here.
    if (!c || c->isTrigger || (LayerBit(c->layer) & mask) == 0) return m_closestHitFraction;
    if (r.m_hitFraction < best.fraction) {
      best.hit = true;
      best.fraction = r.m_hitFraction;
      best.normal = glm::normalize(ToGlm(n));
      best.point = ToGlm(r.m_hitPointLocal);
      best.object = r.m_hitCollisionObject;
      best.child = child;
      // A smaller closest fraction tells Bullet that hits further away no longer matter.
      m_closestHitFraction = r.m_hitFraction;
    }
    return m_closestHitFraction;
  }
};

// The first blocking surface along a ray, skipping the character itself.
struct GroundRay : btCollisionWorld::ClosestRayResultCallback {
  const PhysicsWorld::Impl* impl = nullptr;
  const btCollisionObject* self = nullptr;
  uint32_t mask = kAllLayers;
  GroundRay(const btVector3& a, const btVector3& b) : ClosestRayResultCallback(a, b) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return CanBlock(*impl, static_cast<btCollisionObject*>(proxy->m_clientObject), self, mask);
  }
};

// A sweep touching an edge gets a slanted normal; the face just beyond the touch point (away
// from the capsule's axis) is what the character stands on. Its normal, or the sweep's.
glm::vec3 FaceBeyondEdge(PhysicsWorld::Impl& impl, const btCollisionObject* self, uint32_t mask,
                         const SweepResult& h, const glm::vec3& feet) {
  glm::vec3 in(h.point.x - feet.x, 0, h.point.z - feet.z);
  // Moves the ray 0.02 past the edge. When the touch point lies right under the axis there is no
  // direction to take, and the ray goes almost straight through the point.
  if (glm::length(in) > kEpsilon) in = glm::normalize(in) * 0.02f;
  const glm::vec3 from = h.point + in + kUp * 0.05f;
  // Looks from 0.05 above the touch point to 0.05 below it, so a surface at a clearly different
  // height is not taken for the face.
  GroundRay ray(ToBt(from), ToBt(from - kUp * 0.1f));
  ray.impl = &impl;
  ray.self = self;
  ray.mask = mask;
  impl.dynamics->rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
  return ray.hasHit() ? glm::normalize(ToGlm(ray.m_hitNormalWorld)) : h.normal;
}

struct PenetrationProbe : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* self = nullptr;
  uint32_t mask = kAllLayers;
  PhysicsWorld::Impl* impl = nullptr;
  glm::vec3 push{0};
  float deepest = 0;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return CanBlock(*impl, static_cast<btCollisionObject*>(proxy->m_clientObject), self, mask);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    const float d = cp.getDistance();
    if (d >= 0) return 0;
    const bool selfIsA = a->getCollisionObject() == self;
    const btCollisionObjectWrapper* other = selfIsA ? b : a;
    Collider* c = impl->ColliderOf(other->getCollisionObject(), other->m_index);
    if (!c || c->isTrigger || (LayerBit(c->layer) & mask) == 0) return 0;
    // The normal on B points from B towards A.
    glm::vec3 n = ToGlm(cp.m_normalWorldOnB);
    if (!selfIsA) n = -n;
    if (-d > deepest) {
      deepest = -d;
      push = n * (-d);
    }
    return 0;
  }
};

}  // namespace

// What the controller keeps between moves, along with its Bullet objects. The shape is declared
// before the probe that points to it, so it is destroyed after the probe.
struct CharacterState {
  std::unique_ptr<btCapsuleShape> shape;
  // Negative sizes differ from a real radius or height, so the first EnsureParts builds the shape.
  float builtRadius = -1, builtHeight = -1;
  CapsuleCollider* collider = nullptr;
  Rigidbody* body = nullptr;
  btCollisionObject probe;
  float verticalVelocity = 0;
  bool grounded = false;
  bool jumpedSinceGrounded = false;
  // Starts huge, so a character that has never stood on anything gets no late jump.
  float timeSinceGrounded = 1e9f;
  glm::vec3 realVelocity{0};
  glm::vec3 groundNormal{0, 1, 0};
  glm::vec3 groundVelocity{0};
  // By instance id: the ground may go away between moves.
  int groundColliderId = 0;
  int groundBodyId = 0;
};

namespace {
// Null for id 0, which means no ground body, and for a body that has since left the world.
Rigidbody* FindBody(App& app, int id) {
  if (!id) return nullptr;
  auto& bodies = PhysicsWorld::Of(app).GetImpl().bodies;
  auto it = bodies.find(id);
  return it == bodies.end() ? nullptr : it->second;
}
}  // namespace

CharacterController::CharacterController() : state_(std::make_unique<CharacterState>()) {}
// Defined here, where CharacterState is complete, as deleting the state requires.
CharacterController::~CharacterController() = default;

void CharacterController::Awake() {
  EnsureParts();
}

void CharacterController::OnEnable() {
  EnsureParts();
}

// Finds or adds the collider and the body, then copies the settings into them. Move calls it each
// time, so a changed radius, height or layer takes effect at the next move, and a part destroyed
// in between is replaced.
void CharacterController::EnsureParts() {
  CharacterState& s = *state_;
  SceneObject& o = GetObject();
  if (!s.collider || s.collider->IsDestroyed()) {
    s.collider = o.GetComponent<CapsuleCollider>();
    if (!s.collider) s.collider = &o.AddComponent<CapsuleCollider>();
  }
  if (!s.body || s.body->IsDestroyed()) {
    s.body = o.GetComponent<Rigidbody>();
    if (!s.body) s.body = &o.AddComponent<Rigidbody>();
  }
  // Kinematic and without gravity: Move sets the position and applies its own gravity, and the
  // solver must not add to either.
  s.body->isKinematic = true;
  s.body->useGravity = false;
  s.collider->radius = radius;
  // A capsule cannot be lower than its two caps, so a height below twice the radius becomes a
  // sphere.
  s.collider->height = std::max(height, 2 * radius);
  // Raising the centre by half the height puts the object's origin at the feet.
  s.collider->center = glm::vec3(0, std::max(height, 2 * radius) * 0.5f, 0);
  s.collider->layer = layer;
  s.collider->tag = tag;
  if (s.builtRadius != radius || s.builtHeight != height) {
    const float h = std::max(height, 2 * radius);
    // Bullet wants the distance between the cap centres, not the full height: height 1.8 and
    // radius 0.3 give 1.2.
    s.shape = std::make_unique<btCapsuleShape>(radius, h - 2 * radius);
    s.builtRadius = radius;
    s.builtHeight = height;
    // The assignment above freed the old shape, so the probe must be given the new one.
    s.probe.setCollisionShape(s.shape.get());
  }
}

CapsuleCollider* CharacterController::MainCollider() const {
  return state_->collider && !state_->collider->IsDestroyed() ? state_->collider : nullptr;
}

Rigidbody* CharacterController::Body() const {
  return state_->body && !state_->body->IsDestroyed() ? state_->body : nullptr;
}

void CharacterController::Move(const glm::vec3& velocity, float jumpImpulse, float dt) {
  EnsureParts();
  CharacterState& s = *state_;
  // A dt of zero or less stands for the fixed step. The velocity at the end is a division by dt.
  if (dt <= 0) dt = GetApp().GetTime().fixedDeltaTime;
  PhysicsWorld& world = PhysicsWorld::Of(GetApp());
  world.GetImpl().Resolve();
  PhysicsWorld::Impl& impl = world.GetImpl();
  Transform& t = GetTransform();
  const glm::vec3 start = t.Position();
  const float halfHeight = std::max(height, 2 * radius) * 0.5f;
  const btCollisionObject* self = Body() ? Body()->State().body.get() : nullptr;
  // Normals are compared by cosine: a 45 degree limit accepts an up component of about 0.707 or
  // more. Stopping at 89.9 keeps the cosine above 0, so a vertical wall never counts as ground.
  const float cosLimit = std::cos(glm::radians(std::clamp(slopeLimit, 0.0f, 89.9f)));

  auto sweep = [&](const glm::vec3& from, const glm::vec3& to) {
    CharacterSweep cb;
    cb.self = self;
    cb.impl = &impl;
    cb.mask = collisionMask;
    glm::vec3 d = to - from;
    cb.dir = ToBt(d);
    if (glm::length(d) < kEpsilon) return SweepResult{};
    // Callers pass feet positions, while the shape is swept by its centre.
    const glm::vec3 up(0, halfHeight, 0);
    impl.dynamics->convexSweepTest(s.shape.get(), ToBt(from + up, glm::quat(1, 0, 0, 0)),
                                   ToBt(to + up, glm::quat(1, 0, 0, 0)), cb);
    return cb.best;
  };
  auto walkable = [&](const glm::vec3& n) { return glm::dot(n, kUp) >= cosLimit; };
  auto groundNormal = [&](const SweepResult& h, const glm::vec3& feet) {
    // The ray test is costlier and is needed just for a slanted hit, such as the corner of a step.
    // If neither normal is walkable, the sweep's own is kept.
    if (walkable(h.normal)) return h.normal;
    const glm::vec3 n = FaceBeyondEdge(impl, self, collisionMask, h, feet);
    return walkable(n) ? n : h.normal;
  };
  auto report = [&](const SweepResult& h, const glm::vec3& dir, float len) {
    Collider* c = impl.ColliderOf(h.object, h.child);
    if (!c) return;
    Rigidbody* rb = impl.BodyOf(h.object);
    // Ground is left out, so standing or walking on a loose body does not shove it.
    if (rb && !rb->isKinematic && pushPower > 0 && !walkable(h.normal)) {
      glm::vec3 pushDir(dir.x, 0, dir.z);
      if (glm::length(pushDir) > kEpsilon) {
        pushDir = glm::normalize(pushDir);
        const float speed = glm::length(glm::vec3(velocity.x, 0, velocity.z)) * pushPower;
        const float along = glm::dot(rb->Velocity(), pushDir);
        // Tops the body up to the push speed and no further. Moving at 5 with pushPower 0.5 aims
        // for 2.5; a body already doing 2 that way gets 0.5 more, whatever its mass.
        if (speed > along) rb->AddForce(pushDir * (speed - along), ForceMode::VelocityChange);
      }
    }
    // Handlers run in the middle of the move: the transform still has the old position, and Move
    // overwrites it at the end. Hits of the vertical part are not reported.
    onHit.Invoke(ControllerHit{c, h.point, h.normal, dir, len});
  };
  // Moves along `move`, sliding along what it hits; walls stay vertical (never climbed).
  auto slide = [&](glm::vec3 pos, glm::vec3 move, bool reportHits) {
    for (int i = 0; i < kSlideIterations; ++i) {
      const float len = glm::length(move);
      if (len < kEpsilon) break;
      const glm::vec3 dir = move / len;
      SweepResult h = sweep(pos, pos + move);
      if (!h.hit) {
        pos += move;
        break;
      }
      // Stops a skin width short of the surface, so the next sweep does not begin in contact. The
      // clamp keeps a very near hit from moving the character backwards.
      const float travel = std::max(h.fraction * len - skinWidth, 0.0f);
      pos += dir * travel;
      if (reportHits) report(h, dir, len);
      glm::vec3 n = h.normal;
      if (!walkable(n)) {
        // A steep face is treated as an upright wall; with its real normal, the slide would carry
        // the character up it. A flat ceiling has no horizontal part and keeps its normal.
        glm::vec3 flat(n.x, 0, n.z);
        if (glm::length(flat) > kEpsilon) n = glm::normalize(flat);
      }
      glm::vec3 rest = move - dir * travel;
      // Removes the part that goes into the surface. A move of (1, 0, 1) against a wall with
      // normal (-1, 0, 0) leaves (0, 0, 1).
      move = rest - n * glm::dot(rest, n);
    }
    return pos;
  };
  auto depenetrate = [&](glm::vec3 pos) {
    for (int i = 0; i < 4; ++i) {
      s.probe.setWorldTransform(ToBt(pos + glm::vec3(0, halfHeight, 0), glm::quat(1, 0, 0, 0)));
      PenetrationProbe probe;
      probe.self = self;
      probe.mask = collisionMask;
      probe.impl = &impl;
      impl.dynamics->contactTest(&s.probe, probe);
      if (probe.deepest <= 1e-4f) break;
      pos += probe.push * 1.01f;
    }
    return pos;
  };

  // The result of the previous move. It stays the reference throughout, as s.grounded changes only
  // in UpdateGround at the end.
  const bool wasGrounded = s.grounded;
  // Ground carry.
  glm::vec3 carry(0);
  if (Rigidbody* ground = FindBody(GetApp(), s.groundBodyId);
      wasGrounded && inheritGroundVelocity && ground)
    carry = ground->PointVelocity(start);
  // Vertical speed.
  bool jumped = false;
  if (jumpImpulse > 0) {
    // Falling speed is dropped first, so a late jump is as high as one from the ground: -3 with an
    // impulse of 5 gives 5, while +2 gives 7. Nothing here asks CanJump; that is up to the caller.
    s.verticalVelocity = std::max(s.verticalVelocity, 0.0f) + jumpImpulse;
    jumped = true;
    s.jumpedSinceGrounded = true;
  } else if (wasGrounded && s.verticalVelocity < 0) {
    s.verticalVelocity = 0;
  }
  // Gravity is added with its sign, so a negative value pulls down. The new speed is used for this
  // same step.
  s.verticalVelocity += gravity * dt;
  const glm::vec3 total = velocity + carry + glm::vec3(0, s.verticalVelocity, 0);
  const glm::vec3 horizontal(total.x * dt, 0, total.z * dt);
  const float vertical = total.y * dt;

  glm::vec3 pos = depenetrate(start);
  // Horizontal, with a step up when a wall blocks the way on the ground.
  glm::vec3 plain = slide(pos, horizontal, true);
  if (wasGrounded && stepOffset > 0 && glm::length(horizontal) > kEpsilon) {
    const float want = glm::length(horizontal);
    const float got = glm::length(glm::vec3(plain.x - pos.x, 0, plain.z - pos.z));
    // The step is tried only when the plain slide fell short of the wanted distance, which saves
    // the extra sweeps on open ground.
    if (got < want - 1e-4f) {
      SweepResult up = sweep(pos, pos + kUp * stepOffset);
      // A low ceiling limits the rise to the free space above the head.
      float rise = up.hit ? std::max(up.fraction * stepOffset - skinWidth, 0.0f) : stepOffset;
      glm::vec3 raised = pos + kUp * rise;
      // Reports are off because the plain slide has already reported and pushed what is in the
      // way.
      glm::vec3 across = slide(raised, horizontal, false);
      // Reaches back down to the starting height and two skin widths below it, enough to find a
      // floor the capsule hovers over.
      const float down = rise + skinWidth * 2;
      SweepResult land = sweep(across, across - kUp * down);
      // The landing must be on something no higher than a step above the feet.
      if (land.hit && land.point.y - pos.y <= stepOffset + skinWidth &&
          walkable(groundNormal(land, across))) {
        glm::vec3 landed = across - kUp * std::max(land.fraction * down - skinWidth, 0.0f);
        const float stepGot = glm::length(glm::vec3(landed.x - pos.x, 0, landed.z - pos.z));
        // The step wins only if it gets further. If 0.1 was wanted and the slide made 0.02, a step
        // that makes 0.1 is taken; against a high wall the plain result stays.
        if (stepGot > got + 1e-4f) plain = landed;
      }
    }
  }
  pos = plain;
  // Vertical.
  bool landed = false;
  if (std::abs(vertical) > kEpsilon) {
    const glm::vec3 move(0, vertical, 0);
    SweepResult h = sweep(pos, pos + move);
    if (!h.hit) {
      pos += move;
    } else {
      const float len = std::abs(vertical);
      const float travel = std::max(h.fraction * len - skinWidth, 0.0f);
      pos.y += vertical > 0 ? travel : -travel;
      if (vertical < 0 && walkable(groundNormal(h, pos))) {
        landed = true;
      } else if (vertical > 0) {
        // The head hit something, so the upward speed is cut and the fall begins at once instead
        // of hanging under the ceiling.
        s.verticalVelocity = std::min(s.verticalVelocity, 0.0f);
      } else {
        // Steep ground: slide down along it.
        glm::vec3 rest(0, vertical + travel, 0);
        // What is left of the fall loses its part into the slope and goes on along the surface.
        glm::vec3 along = rest - h.normal * glm::dot(rest, h.normal);
        pos = slide(pos, along, false);
      }
    }
  }
  // Keep to the ground down slopes and steps.
  if (!landed && wasGrounded && !jumped && vertical <= 0) {
    // Without this a walk downhill would leave the ground frame after frame. A stepOffset of 0.3
    // with a skin of 0.02 reaches 0.34 down; a deeper drop becomes a fall.
    const float down = stepOffset + skinWidth * 2;
    SweepResult h = sweep(pos, pos - kUp * down);
    if (h.hit && walkable(groundNormal(h, pos)))
      pos.y -= std::max(h.fraction * down - skinWidth, 0.0f);
  }
  t.SetPosition(pos);
  if (Body()) world.SyncBody(*Body());
  UpdateGround(pos);
  if (s.grounded) {
    s.timeSinceGrounded = 0;
    s.jumpedSinceGrounded = false;
    if (s.verticalVelocity < 0) s.verticalVelocity = 0;
  } else {
    s.timeSinceGrounded += dt;
  }
  // The grounded branch may just have cleared the flag, for example when a low ceiling stopped the
  // jump while the floor was still in reach.
  if (jumped) s.jumpedSinceGrounded = true;
  // Measured from the distance really covered, so it is near 0 against a wall and includes the
  // ground's carry.
  s.realVelocity = (pos - start) / dt;
}

// Sweeps the capsule a short way down from `pos` and stores the surface, its body and that body's
// velocity at the feet. Relies on the vertical speed already being up to date.
void CharacterController::UpdateGround(glm::vec3 pos) {
  CharacterState& s = *state_;
  PhysicsWorld::Impl& impl = PhysicsWorld::Of(GetApp()).GetImpl();
  const float halfHeight = std::max(height, 2 * radius) * 0.5f;
  const btCollisionObject* self = Body() ? Body()->State().body.get() : nullptr;
  CharacterSweep cb;
  cb.self = self;
  cb.impl = &impl;
  cb.mask = collisionMask;
  // The character rests about one skin width above the floor, so the probe has to reach further
  // than that.
  const float probe = skinWidth * 3;
  cb.dir = btVector3(0, -1, 0);
  const glm::vec3 c = pos + glm::vec3(0, halfHeight, 0);
  impl.dynamics->convexSweepTest(s.shape.get(), ToBt(c, glm::quat(1, 0, 0, 0)),
                                 ToBt(c - kUp * probe, glm::quat(1, 0, 0, 0)), cb);
  const float cosLimit = std::cos(glm::radians(std::clamp(slopeLimit, 0.0f, 89.9f)));
  glm::vec3 normal = cb.best.normal;
  if (cb.best.hit && glm::dot(normal, kUp) < cosLimit)
    normal = FaceBeyondEdge(impl, self, collisionMask, cb.best, pos);
  // A rising character is not grounded even with the floor in reach; otherwise the first frame of
  // a jump would count as a landing.
  s.grounded = cb.best.hit && glm::dot(normal, kUp) >= cosLimit && s.verticalVelocity <= 0.0f;
  if (s.grounded) {
    s.groundNormal = normal;
    Collider* c = impl.ColliderOf(cb.best.object, cb.best.child);
    Rigidbody* b = impl.BodyOf(cb.best.object);
    s.groundColliderId = c ? c->GetInstanceID() : 0;
    s.groundBodyId = b ? b->GetInstanceID() : 0;
    s.groundVelocity = b ? b->PointVelocity(pos) : glm::vec3(0);
  } else {
    s.groundNormal = kUp;
    s.groundColliderId = 0;
    // Clearing the id stops a platform the character has left from carrying it in the next move.
    s.groundBodyId = 0;
    s.groundVelocity = glm::vec3(0);
  }
}

void CharacterController::Teleport(const glm::vec3& position) {
  GetTransform().SetPosition(position);
  // Forgetting the ground keeps the next Move from applying the old platform's carry or snapping
  // down. The vertical speed is kept; ResetVelocity clears it.
  state_->grounded = false;
  state_->groundBodyId = 0;
  state_->groundColliderId = 0;
  if (Rigidbody* b = Body()) {
    // The body's stored step pose is set to the new place before the sync, so it agrees with the
    // transform.
    b->State().stepPos = position;
    b->State().hasStepPose = true;
    PhysicsWorld::Of(GetApp()).SyncBody(*b);
  }
}

void CharacterController::Teleport(const glm::vec3& position, const glm::quat& rotation) {
  // Turns first, so the sync inside Teleport comes after both the rotation and the position are
  // set.
  SetLookRotation(rotation);
  Teleport(position);
}

void CharacterController::ResetVelocity() {
  state_->verticalVelocity = 0;
  state_->realVelocity = glm::vec3(0);
}

// Keeps the direction of view and drops any roll. Looking forwards and 45 degrees down gives yaw 0
// and pitch 45.
void CharacterController::SetLookRotation(const glm::quat& look) {
  const glm::vec3 f = look * glm::vec3(0, 0, 1);
  const float flat = std::sqrt(f.x * f.x + f.z * f.z);
  SetLookRotation(glm::degrees(std::atan2(f.x, f.z)), glm::degrees(std::atan2(-f.y, flat)));
}

void CharacterController::SetLookRotation(float yawDegrees, float pitchDegrees) {
  yaw_ = yawDegrees;
  pitch_ = pitchDegrees;
  // Just the yaw turns the object, so the body stays upright; the pitch is kept for LookRotation.
  GetTransform().SetRotation(glm::angleAxis(glm::radians(yaw_), kUp));
}

glm::quat CharacterController::LookRotation() const {
  return glm::angleAxis(glm::radians(yaw_), kUp) *
         glm::angleAxis(glm::radians(pitch_), glm::vec3(1, 0, 0));
}

bool CharacterController::IsGrounded() const {
  return state_->grounded;
}
// Allows a jump for coyoteTime after walking off an edge. With 0.1 s, a character that stepped off
// 0.05 s ago may jump, but one that jumped 0.05 s ago may not, because the flag rules out a second
// jump in the air.
bool CharacterController::CanJump() const {
  return state_->grounded ||
         (!state_->jumpedSinceGrounded && state_->timeSinceGrounded <= coyoteTime);
}
float CharacterController::TimeSinceGrounded() const {
  return state_->timeSinceGrounded;
}
glm::vec3 CharacterController::RealVelocity() const {
  return state_->realVelocity;
}
float CharacterController::VerticalVelocity() const {
  return state_->verticalVelocity;
}
glm::vec3 CharacterController::GroundNormal() const {
  return state_->groundNormal;
}
glm::vec3 CharacterController::GroundVelocity() const {
  return state_->groundVelocity;
}
// Looked up by id on each call, so a collider that has gone since the last move gives null and not
// a dangling pointer.
Collider* CharacterController::GroundCollider() const {
  auto& colliders = PhysicsWorld::Of(GetApp()).GetImpl().colliders;
  auto it = colliders.find(state_->groundColliderId);
  return it == colliders.end() ? nullptr : it->second;
}

}  // namespace engine
