/*
 * Gives a humanoid skeleton a physics body and switches it between animation and simulation. Build
 * puts a collider and a rigid body on each bone, joins them to their parents and ends in the
 * animated state. SetRagdoll then flips the bodies, colliders and animator together, and
 * ResetTransforms puts back the local pose that Build recorded.
 */
#include "engine/world/ragdoll.h"

#include <algorithm>

#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene_object.h"

namespace engine {

Ragdoll& Ragdoll::Build(HumanoidSkeleton& skeleton, int layer, float totalMass) {
  auto& ragdoll = skeleton.GetObject().AddComponent<Ragdoll>();
  ragdoll.skeleton_ = &skeleton;
  const auto& layout = HumanoidLayout();
  float layoutMass = 0;
  // The layout's masses serve as shares: with a sum of 50, a bone of 10 in a body of 70 weighs 14.
  for (const HumanBoneSpec& s : layout) layoutMass += s.mass;
  for (int i = 0; i < kHumanBoneCount; ++i) {
    const HumanBoneSpec& s = layout[i];
    SceneObject& bone = skeleton.Bone(i).Owner();
    const glm::vec3 seg = s.end - s.joint;
    const float len = glm::length(seg);
    Collider* c = nullptr;
    if (static_cast<HumanBone>(i) == HumanBone::Hips) {
      auto& box = bone.AddComponent<BoxCollider>();
      box.center = seg * 0.5f;
      box.size = {0.34f, std::max(len, 0.14f), 0.22f};
      c = &box;
    } else if (static_cast<HumanBone>(i) == HumanBone::Head) {
      auto& sphere = bone.AddComponent<SphereCollider>();
      sphere.center = s.joint + seg * 0.55f - s.joint;
      sphere.radius = s.radius + 0.03f;
      c = &sphere;
    } else {
      auto& capsule = bone.AddComponent<CapsuleCollider>();
      capsule.center = seg * 0.5f;
      capsule.radius = s.radius;
      // Ends inside the segment, so bones that are not joined never touch at rest.
      capsule.height = std::max(len, 2 * s.radius);
      capsule.direction = 1;
      c = &capsule;
    }
    c->layer = layer;
    c->SetEnabled(false);
    auto& body = bone.AddComponent<Rigidbody>();
    body.mass = totalMass * s.mass / layoutMass;
    // Kinematic bodies are not moved by forces, so the animation keeps control of the bones.
    body.isKinematic = true;
    body.drag = 0.05f;
    body.angularDrag = 0.2f;
    ragdoll.bodies_[i] = &body;
    ragdoll.colliders_[i] = c;
    // ResetTransforms returns to the pose the skeleton has at this moment, so Build must run while
    // it is in the wanted pose.
    ragdoll.localPositions_[i] = bone.GetTransform().localPosition;
    ragdoll.localRotations_[i] = bone.GetTransform().localRotation;
  }
  // A second pass, because a joint needs its parent's body whatever order the bones come in. A
  // bone without a parent gets no joint.
  for (int i = 0; i < kHumanBoneCount; ++i) {
    const HumanBoneSpec& s = layout[i];
    if (s.parent < 0) continue;
    SceneObject& bone = skeleton.Bone(i).Owner();
    auto& joint = bone.AddComponent<Joint>();
    joint.kind = Joint::Kind::ConeTwist;
    joint.connectedBody = ragdoll.bodies_[s.parent];
    joint.anchor = glm::vec3(0);
    const glm::vec3 seg = s.end - s.joint;
    // Twist turns about the bone's own length; a bone of no length falls back to up.
    joint.axis = glm::length(seg) > 0 ? glm::normalize(seg) : glm::vec3(0, 1, 0);
    const HumanBone b = static_cast<HumanBone>(i);
    const bool arm = b == HumanBone::LeftArm || b == HumanBone::RightArm;
    const bool leg = b == HumanBone::LeftLeg || b == HumanBone::RightLeg;
    joint.swingLimit = arm ? 80 : leg ? 50 : 30;
    joint.twistLimit = arm ? 40 : 15;
  }
  ragdoll.SetRagdoll(false);
  return ragdoll;
}

void Ragdoll::SetRagdoll(bool active) {
  active_ = active;
  // The animator goes off while physics drives the bones, or both would write the same transforms.
  if (animator) animator->SetEnabled(!active);
  for (int i = 0; i < kHumanBoneCount; ++i) {
    if (bodies_[i] && !bodies_[i]->IsDestroyed()) bodies_[i]->isKinematic = !active;
    // A collider on the ragdoll's own object is skipped and keeps its state through the switch.
    if (colliders_[i] && !colliders_[i]->IsDestroyed() &&
        &colliders_[i]->GetObject() != &GetObject())
      colliders_[i]->SetEnabled(active);
  }
}

// Restores local transforms only; the ragdoll mode and the bodies' velocities are not touched
// here.
void Ragdoll::ResetTransforms() {
  for (int i = 0; i < kHumanBoneCount; ++i) {
    if (!skeleton_) break;
    Transform& t = skeleton_->Bone(i);
    t.localPosition = localPositions_[i];
    t.localRotation = localRotations_[i];
  }
}

}  // namespace engine
