// The humanoid skeleton: parts given to bones, the ragdoll falling to rest on its joints, and
// the animator's states, triggers and step marks.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh.h"
#include "engine/scene_object.h"
#include "engine/world/character_animator.h"
#include "engine/world/humanoid.h"
#include "engine/world/ragdoll.h"

namespace engine {
namespace {

// Bones are given to connected pieces, not to single vertices, so all corners of a box must get
// the same bone. The left hand (y 0.7) and the hips (y 0.74) are almost level, so the sideways
// distance has to tell them apart.
TEST(HumanoidTest, EachPieceOfAMeshFollowsTheNearestBone) {
  struct Case {
    const char* name;
    glm::vec3 at;
    HumanBone bone;
  };
  const Case cases[] = {
      {"head", {0, 1.45f, 0}, HumanBone::Head},
      {"torso", {0, 1.0f, 0}, HumanBone::Spine},
      {"hips", {0, 0.74f, 0}, HumanBone::Hips},
      {"left hand", {-0.25f, 0.7f, 0}, HumanBone::LeftArm},
      {"right sleeve", {0.25f, 1.1f, 0}, HumanBone::RightArm},
      {"left shoe", {-0.09f, 0.04f, 0.03f}, HumanBone::LeftLeg},
      {"right leg", {0.09f, 0.4f, 0}, HumanBone::RightLeg},
  };
  // One mesh made of small boxes (each box's faces share corners, so a box is one piece).
  Mesh mesh;
  for (const Case& c : cases) {
    auto box = Mesh::Box(glm::vec3(0.06f));
    // Taken before this box's corners are appended: box indices start at 0 and must be shifted
    // past the vertices already in the mesh, by 24 for the second box and 48 for the third.
    const auto base = static_cast<uint32_t>(mesh.positions.size());
    for (const glm::vec3& p : box->positions) mesh.positions.push_back(p + c.at);
    for (uint32_t i : box->indices) mesh.indices.push_back(base + i);
  }
  AssignHumanBones(mesh);
  ASSERT_EQ(mesh.boneIndices.size(), mesh.positions.size());
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].name);
    // A box has 24 vertices, four for each of its six faces, so case k owns k * 24 up to (k + 1) *
    // 24; for the hips, k = 2, that is 48 to 71.
    for (size_t v = k * 24; v < (k + 1) * 24; ++v)
      EXPECT_EQ(mesh.boneIndices[v], static_cast<int>(cases[k].bone));
  }
}

// Builds a floor and a player whose child carries the skeleton, with an animator and a ragdoll
// both working on the same bones. The raw pointers refer to objects made through app and must not
// be used after it is gone.
class RagdollTest : public ::testing::Test {
 protected:
  RagdollTest() {
    App::Scope scope(app);
    SceneObject& floor = app.CreateObject("Floor");
    // The box is 1 thick and centred at -0.5, so its top lies at y = 0, the level the height
    // checks count from.
    floor.GetTransform().localPosition = {0, -0.5f, 0};
    floor.AddComponent<BoxCollider>().size = {30, 1, 30};
    SceneObject& player = app.CreateObject("Player");
    player.GetTransform().localPosition = {0, 0.5f, 0};
    rig = &player.CreateChild("Character");
    skeleton = &HumanoidSkeleton::Build(*rig);
    animator = &rig->AddComponent<CharacterAnimator>();
    animator->skeleton = skeleton;
    ragdoll = &Ragdoll::Build(*skeleton);
    // This link lets SetRagdoll switch the animator off. With both active, each would try to place
    // the same bones.
    ragdoll->animator = animator;
  }
  App app;
  SceneObject* rig;
  HumanoidSkeleton* skeleton;
  CharacterAnimator* animator;
  Ragdoll* ragdoll;
};

// Runs two phases on one rig. While the ragdoll is off, its bodies are kinematic and its colliders
// disabled, so the animation alone moves the bones. Once on, physics takes over and the body is
// pushed up, falls and must come to rest.
TEST_F(RagdollTest, OffItFollowsTheAnimationOnItFallsToRestInOnePiece) {
  animator->SetFloat("Speed", 5);
  app.StepFor(0.5);
  for (Rigidbody* b : ragdoll->Bodies()) EXPECT_TRUE(b->isKinematic);
  for (Collider* c : ragdoll->Colliders()) EXPECT_FALSE(c->IsEnabled());
  EXPECT_TRUE(animator->IsEnabled());
  // The legs swing while running.
  EXPECT_GT(std::abs(skeleton->Bone(HumanBone::LeftLeg).localRotation.x), 0.01f);

  ragdoll->SetRagdoll(true);
  EXPECT_FALSE(animator->IsEnabled());
  app.Step(1.0 / 60);
  ragdoll->MainBody().AddForce({0, 250, 0}, ForceMode::Impulse);
  float highest = 0;
  // Steps eight seconds at 60 per second. The peak is recorded on the way because the push can no
  // longer be seen once the body lies still.
  for (int i = 0; i < 60 * 8; ++i) {
    app.Step(1.0 / 60);
    highest = std::max(highest, ragdoll->MainBody().GetTransform().Position().y);
  }
  for (Rigidbody* b : ragdoll->Bodies()) {
    EXPECT_FALSE(b->isKinematic);
    // Almost no speed means the body has settled, and the height check below catches a part that
    // sank through the floor.
    EXPECT_LT(glm::length(b->Velocity()), 0.2f) << b->GetObject().Name();
    EXPECT_GT(b->GetTransform().Position().y, -0.05f) << b->GetObject().Name();
  }
  for (Collider* c : ragdoll->Colliders()) EXPECT_TRUE(c->IsEnabled());
  EXPECT_GT(highest, 1.6f);  // the push lifted it
  EXPECT_LT(ragdoll->MainBody().GetTransform().Position().y, 0.45f);
  // The joints held: each bone still starts where its parent holds it.
  const auto& layout = HumanoidLayout();
  // Starts at 1 because bone 0 is the root and has no parent to be compared with.
  for (int i = 1; i < kHumanBoneCount; ++i) {
    Transform& bone = skeleton->Bone(i);
    Transform& parent = skeleton->Bone(layout[i].parent);
    // The rest position is an offset in the parent's space. The w of 1 makes the matrix apply the
    // parent's translation as well as its rotation, giving the world point where the joint should
    // be. The 0.06 below is the allowed joint drift.
    glm::vec3 held = glm::vec3(parent.WorldMatrix() * glm::vec4(skeleton->RestPosition(i), 1));
    EXPECT_LT(glm::distance(bone.Position(), held), 0.06f) << layout[i].name;
  }
}

// Checks how parameters choose the looping state, first by the default names and then through an
// integer table, and how a trigger plays a clip over that state and ends by itself.
TEST(CharacterAnimatorTest, ParametersPickTheStateAndTriggersPlayOnce) {
  App app;
  App::Scope scope(app);
  SceneObject& rig = app.CreateObject("Character");
  auto& anim = rig.AddComponent<CharacterAnimator>();
  anim.skeleton = &HumanoidSkeleton::Build(rig);
  anim.triggerClips["ThrowBomb"] = AnimationClip::Throw;

  struct Case {
    const char* name;
    std::function<void(Animator&)> set;
    AnimationClip expected;
  };
  // The cases run in this order on one animator and nothing is reset, so they also pin the
  // priority. In the last one Speed is 3 and both Dance and Win are true, and Win must be chosen.
  // Reordering them changes what is tested.
  const Case defaults[] = {
      {"still", [](Animator&) {}, AnimationClip::Idle},
      {"running", [](Animator& a) { a.SetFloat("Speed", 3); }, AnimationClip::Run},
      {"dancing", [](Animator& a) { a.SetBool("Dance", true); }, AnimationClip::Dance},
      {"won", [](Animator& a) { a.SetBool("Win", true); }, AnimationClip::Win},
  };
  for (const Case& c : defaults) {
    SCOPED_TRACE(c.name);
    c.set(anim);
    anim.Advance(1.0f / 60);
    EXPECT_EQ(anim.State(), c.expected);
  }
  // A game's own integer states.
  anim.UseIntegerStates("AnimationIndex", {AnimationClip::Idle, AnimationClip::Run,
                                           AnimationClip::Idle, AnimationClip::Lose});
  // The index selects from the four clips given above; 9 is past the end and gives Idle. Win and
  // Dance are still true from the earlier cases, so the table must override the default
  // parameters.
  for (auto [index, clip] : std::vector<std::pair<int, AnimationClip>>{{1, AnimationClip::Run},
                                                                       {3, AnimationClip::Lose},
                                                                       {0, AnimationClip::Idle},
                                                                       {9, AnimationClip::Idle}}) {
    anim.SetInteger("AnimationIndex", index);
    anim.Advance(1.0f / 60);
    EXPECT_EQ(anim.State(), clip) << index;
  }
  // The throw plays once over the looping state, on the arm.
  anim.SetTrigger("ThrowBomb");
  // No clip is mapped to this name, and setting it must not displace the throw that is already
  // waiting.
  anim.SetTrigger("Unknown");
  anim.Advance(0.2f);
  ASSERT_TRUE(anim.OneShot().has_value());
  EXPECT_EQ(*anim.OneShot(), AnimationClip::Throw);
  EXPECT_GT(std::abs(anim.skeleton->Bone(HumanBone::RightArm).localRotation.x), 0.3f);
  // Another half second brings the total to 0.7 seconds, past the end of the throw.
  for (int i = 0; i < 30; ++i) anim.Advance(1.0f / 60);
  EXPECT_FALSE(anim.OneShot().has_value());
  EXPECT_EQ(anim.TriggerCount("ThrowBomb"), 1);
}

// Counts "Step" events over two seconds of running. The cadence does not scale in proportion to
// speed: 5 gives about 10 steps, while half that speed gives about 7, not 5.
TEST(CharacterAnimatorTest, RunningMarksEachFootstepAtItsCadence) {
  struct Case {
    float speed;
    int stepsPerTwoSeconds;
  };
  for (Case c : {Case{5, 10}, Case{2.5f, 7}}) {
    SCOPED_TRACE(c.speed);
    // A new App and rig for each speed, so the stride starts from the beginning and no parameters
    // carry over.
    App app;
    App::Scope scope(app);
    SceneObject& rig = app.CreateObject("Character");
    auto& anim = rig.AddComponent<CharacterAnimator>();
    anim.skeleton = &HumanoidSkeleton::Build(rig);
    int steps = 0;
    anim.onClipEvent.Add([&](const std::string& e) { steps += e == "Step"; });
    anim.SetFloat("Speed", c.speed);
    for (int i = 0; i < 120; ++i) anim.Advance(1.0f / 60);
    // One step of tolerance, since a footstep may fall just inside or outside the two seconds.
    EXPECT_NEAR(steps, c.stepsPerTwoSeconds, 1);
    // The legs swing opposite each other.
    const float l = anim.skeleton->Bone(HumanBone::LeftLeg).localRotation.x;
    const float r = anim.skeleton->Bone(HumanBone::RightLeg).localRotation.x;
    // A product of zero or less means the legs turn in opposite directions or one is passing
    // through the middle.
    EXPECT_LE(l * r, 0);
  }
}

}  // namespace
}  // namespace engine
