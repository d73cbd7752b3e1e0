/*
 * Holds one fixed set of bones and keeps two things in step with it: the bone number stored on
 * each mesh vertex, and a tree of scene objects placed at the same joints. AssignHumanBones tags a
 * mesh, Build makes the tree under a rig, and BindPoses supplies the matrices that tie the two
 * together. A bone's position in the layout array is its number everywhere, so reordering entries
 * invalidates meshes already tagged.
 */
#include "engine/world/humanoid.h"

#include <algorithm>
#include <limits>
#include <map>
#include <numeric>
#include <tuple>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/mesh.h"
#include "engine/scene_object.h"

namespace engine {

namespace {

float SegmentDistance(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
  glm::vec3 ab = b - a;
  float len2 = glm::dot(ab, ab);
  float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + ab * t));
}

// Disjoint sets of vertex numbers. A set is named by its root, the one member that is its own
// parent.
struct UnionFind {
  std::vector<uint32_t> parent;
  explicit UnionFind(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0u); }
  // Points each visited vertex at its grandparent on the way up, so later lookups take fewer
  // steps.
  uint32_t Find(uint32_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  }
  void Join(uint32_t a, uint32_t b) { parent[Find(a)] = Find(b); }
};

}  // namespace

// Parents stand before their children, which Build relies on. Joints are in rig space, not
// relative to the parent.
const std::array<HumanBoneSpec, kHumanBoneCount>& HumanoidLayout() {
  // The character faces +z with x to its right: its left side is -x.
  static const std::array<HumanBoneSpec, kHumanBoneCount> layout = {{
      {"Hips", -1, {0, 0.78f, 0}, {0, 0.86f, 0}, 0.16f, 14},
      {"Spine", 0, {0, 0.86f, 0}, {0, 1.27f, 0}, 0.17f, 20},
      {"Head", 1, {0, 1.27f, 0}, {0, 1.62f, 0}, 0.17f, 6},
      {"LeftArm", 1, {-0.25f, 1.2f, 0}, {-0.25f, 0.7f, 0}, 0.07f, 5},
      {"RightArm", 1, {0.25f, 1.2f, 0}, {0.25f, 0.7f, 0}, 0.07f, 5},
      {"LeftLeg", 0, {-0.09f, 0.78f, 0}, {-0.09f, 0.06f, 0}, 0.08f, 10},
      {"RightLeg", 0, {0.09f, 0.78f, 0}, {0.09f, 0.06f, 0}, 0.08f, 10},
  }};
  return layout;
}

void AssignHumanBones(Mesh& mesh) {
  const size_t n = mesh.positions.size();
  mesh.boneIndices.assign(n, 0);
  if (n == 0) return;
  UnionFind pieces(n);
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
    // An index past the last vertex would make Join write outside the parent array.
    if (a >= n || b >= n || c >= n) continue;
    pieces.Join(a, b);
    pieces.Join(b, c);
  }
  // Vertices duplicated along a seam share no triangle, so equal positions join them. The match is
  // exact: even a tiny gap leaves two pieces.
  std::map<std::tuple<float, float, float>, uint32_t> byPosition;
  for (uint32_t v = 0; v < n; ++v) {
    const glm::vec3& p = mesh.positions[v];
    auto [it, fresh] = byPosition.emplace(std::make_tuple(p.x, p.y, p.z), v);
    if (!fresh) pieces.Join(v, it->second);
  }
  std::map<uint32_t, std::pair<glm::vec3, int>> centres;
  for (uint32_t v = 0; v < n; ++v) {
    auto& [sum, count] = centres[pieces.Find(v)];
    sum += mesh.positions[v];
    ++count;
  }
  std::map<uint32_t, uint8_t> boneOf;
  for (auto& [root, sc] : centres) {
    const glm::vec3 c = sc.first / static_cast<float>(sc.second);
    float best = std::numeric_limits<float>::max();
    uint8_t bone = 0;
    for (int b = 0; b < kHumanBoneCount; ++b) {
      const HumanBoneSpec& s = HumanoidLayout()[b];
      float d = SegmentDistance(c, s.joint, s.end);
      // The margin makes near ties go to the lower bone number. A piece centred at (0, 0.5, 0) is
      // 0.09 from both legs and goes to LeftLeg.
      if (d < best - 1e-5f) {
        best = d;
        bone = static_cast<uint8_t>(b);
      }
    }
    boneOf[root] = bone;
  }
  for (uint32_t v = 0; v < n; ++v) mesh.boneIndices[v] = boneOf[pieces.Find(v)];
}

HumanoidSkeleton& HumanoidSkeleton::Build(SceneObject& rig) {
  auto& skeleton = rig.AddComponent<HumanoidSkeleton>();
  const auto& layout = HumanoidLayout();
  for (int i = 0; i < kHumanBoneCount; ++i) {
    const HumanBoneSpec& s = layout[i];
    SceneObject& parent = s.parent < 0 ? rig : skeleton.bones_[s.parent]->Owner();
    SceneObject& bone = parent.CreateChild(s.name);
    glm::vec3 parentJoint = s.parent < 0 ? glm::vec3(0) : layout[s.parent].joint;
    // Bones have no rotation at rest, so subtracting joints gives the local offset: LeftArm under
    // Spine gets (-0.25, 0.34, 0).
    skeleton.restPositions_[i] = s.joint - parentJoint;
    bone.GetTransform().localPosition = skeleton.restPositions_[i];
    skeleton.bones_[i] = &bone.GetTransform();
  }
  return skeleton;
}

// Each matrix undoes its bone's rest placement, which is a pure translation.
std::array<glm::mat4, kHumanBoneCount> HumanoidSkeleton::BindPoses() const {
  std::array<glm::mat4, kHumanBoneCount> out;
  for (int i = 0; i < kHumanBoneCount; ++i)
    out[i] = glm::translate(glm::mat4(1), -HumanoidLayout()[i].joint);
  return out;
}

// Needs a skeleton filled by Build, as the bone pointers start out null.
void HumanoidSkeleton::ResetPose() {
  for (int i = 0; i < kHumanBoneCount; ++i) {
    bones_[i]->localPosition = restPositions_[i];
    bones_[i]->localRotation = glm::quat(1, 0, 0, 0);
    bones_[i]->localScale = glm::vec3(1);
  }
}

}  // namespace engine
