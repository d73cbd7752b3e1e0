#pragma once

#include <array>
#include <memory>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/component.h"

namespace engine {

class Mesh;
class SceneObject;
class Transform;

// The bones of our characters. Each part of a character follows one bone.
enum class HumanBone { Hips, Spine, Head, LeftArm, RightArm, LeftLeg, RightLeg };
inline constexpr int kHumanBoneCount = 7;

struct HumanBoneSpec {
  const char* name;
  int parent;  // -1: the rig
  // In the rig's space (feet at the origin, facing +z): where the bone turns, and its far end.
  glm::vec3 joint;
  glm::vec3 end;
  // Ragdoll body: capsule radius around the segment, and mass.
  float radius;
  float mass;
};

// The proportions the character looks are built to.
const std::array<HumanBoneSpec, kHumanBoneCount>& HumanoidLayout();

// Gives every vertex of the mesh the bone nearest the centre of the piece it belongs to (pieces
// are vertices joined by triangles or by equal positions), so a piece moves as one.
void AssignHumanBones(Mesh& mesh);

// The bone objects of one character under its rig object, at rest in the layout's pose. Each
// bone object sits at its joint; turning it turns what follows it.
class HumanoidSkeleton : public Component {
 public:
  // Adds the bones ("Hips" with the others below it) and the skeleton to `rig`.
  static HumanoidSkeleton& Build(SceneObject& rig);

  Transform& Bone(HumanBone b) const { return *bones_[static_cast<int>(b)]; }
  Transform& Bone(int i) const { return *bones_[i]; }
  // Bind poses for skinned renderers on the rig (in the rig's space).
  std::array<glm::mat4, kHumanBoneCount> BindPoses() const;
  // Local rest pose of each bone.
  glm::vec3 RestPosition(int i) const { return restPositions_[i]; }
  // Back to the rest pose.
  void ResetPose();

 private:
  std::array<Transform*, kHumanBoneCount> bones_{};
  std::array<glm::vec3, kHumanBoneCount> restPositions_{};
};

}  // namespace engine
