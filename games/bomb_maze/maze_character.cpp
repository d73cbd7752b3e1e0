/*
 * Builds a complete maze character on a given scene object. The logic components and the character
 * controller go on the object itself; the body and its gear hang under a Visual child that the
 * network transform interpolates. The player controller and the power-up manager receive pointers
 * to the parts they work with. The remote, the boots and the shield start hidden.
 */
#include "games/bomb_maze/maze_character.h"

#include <glm/gtc/quaternion.hpp>

#include "core/app/character_looks.h"
#include "core/app/character_model_config.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh.h"
#include "engine/render/render_material.h"
#include "engine/render/renderers.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/world/character_animator.h"
#include "engine/world/character_controller.h"
#include "engine/world/humanoid.h"
#include "engine/world/ragdoll.h"
#include "games/bomb_maze/effects.h"
#include "games/bomb_maze/hud/power_up_collect_indicator_ui.h"
#include "games/bomb_maze/maze_models.h"
#include "games/bomb_maze/player_controller.h"
#include "games/bomb_maze/power_ups.h"
#include "net/network_transform.h"

namespace game::Vadiduriz {

namespace {
// The characters stand about one cell tall.
constexpr float kCharacterScale = 0.58f;
constexpr int kBackBombs = 3;
}  // namespace

// A second call on the same object would add another full set of components and children.
VadidurizPlayerController& BuildSeat(engine::SceneObject& o) {
  const MazeModels& models = MazeModels::Of(o.GetApp());
  auto& controller = o.AddComponent<VadidurizPlayerController>();
  auto& powerUps = o.AddComponent<PlayerPowerUpManager>();
  auto& transform = o.AddComponent<net::NetworkTransform>();
  controller.powerUps = &powerUps;
  powerUps.controller = &controller;

  auto& kcc = o.AddComponent<engine::CharacterController>();
  kcc.radius = 0.27f;
  kcc.height = 1.0f;
  kcc.stepOffset = 0.05f;
  kcc.skinWidth = 0.015f;
  kcc.layer = Layers::kCharacters;
  kcc.tag = VadidurizPlayerController::kPlayerTag;
  // The mask names layer 0, blocks, bombs and chests, but not kCharacters, the layer this
  // controller itself is on.
  kcc.collisionMask = engine::LayerBit(0) | engine::LayerBit(Layers::kBlocks) |
                      engine::LayerBit(Layers::kBombs) | engine::LayerBit(Layers::kChests);
  kcc.pushPower = 0;
  controller.kcc = &kcc;

  engine::SceneObject& visual = o.CreateChild("Visual");
  // The network transform and the player controller share this child, so the drawn body can be
  // smoothed while the root keeps the simulated position; the spectator camera follows the same
  // child.
  transform.interpolationTarget = &visual.GetTransform();
  controller.interpolationTarget = &visual.GetTransform();
  controller.characterRoot = &visual;
  engine::SceneObject& body = visual.CreateChild("Body");
  // Only the body is scaled; the remote, the boots and the shield are its siblings and keep sizes
  // of their own.
  body.GetTransform().localScale = glm::vec3(kCharacterScale);
  CharacterModelConfig& rig = CreateCharacterRig(body);
  controller.characterModelConfig = &rig;
  auto* skeleton = rig.GetObject().GetComponent<engine::HumanoidSkeleton>();
  auto& animator = rig.GetObject().AddComponent<engine::CharacterAnimator>();
  animator.skeleton = skeleton;
  // The list follows PlayerState's order: Stay, Move, PlaceBomb, Dead. PlaceBomb stays on Idle,
  // and the throw comes from the ThrowBomb trigger below.
  animator.UseIntegerStates("AnimationIndex",
                            {engine::AnimationClip::Idle, engine::AnimationClip::Run,
                             engine::AnimationClip::Idle, engine::AnimationClip::Lose});
  animator.triggerClips["ThrowBomb"] = engine::AnimationClip::Throw;
  // Copied once: a later change of moveSpeed does not reach the animator from here.
  animator.fullSpeed = controller.moveSpeed;
  controller.animator = &animator;
  auto& steps = visual.AddComponent<CharStepSoundByAnim>();
  steps.pc = &controller;
  animator.onClipEvent.Add(&steps, [&steps](const std::string& e) {
    if (e == "Step") steps.PlayStepSound();
    if (e == "Jump") steps.PlayJumpSound();
  });
  // A rig without a skeleton gets no ragdoll here, and its back bombs hang on the visual instead
  // of the spine.
  if (skeleton) {
    engine::Ragdoll& ragdoll = engine::Ragdoll::Build(*skeleton, Layers::kRagdolls, 30);
    ragdoll.animator = &animator;
    auto& ragdollController = visual.AddComponent<RagdollController>();
    ragdollController.ragdoll = &ragdoll;
    controller.ragdollController = &ragdollController;
  }

  // The bombs it can still place, on its back.
  engine::Transform* spine = skeleton ? &skeleton->Bone(engine::HumanBone::Spine) : nullptr;
  engine::SceneObject& back = spine ? spine->Owner() : visual;
  for (int i = 0; i < kBackBombs; ++i) {
    engine::SceneObject& item = PaintedPart(back.CreateChild("BackBomb" + std::to_string(i)),
                                            "Model", models.backBomb, {0, 0, 0});
    // The part returned is the inner Model, so its parent is fetched to take the position, the
    // scale and the PlayerBackItem.
    engine::SceneObject& holder = *item.Parent();
    // i - 1 centres a row of three: x is -0.42, 0 and 0.42. Another value of kBackBombs needs
    // another offset here.
    holder.GetTransform().localPosition = {(static_cast<float>(i) - 1) * 0.42f, 0.35f, -0.42f};
    holder.GetTransform().localScale = glm::vec3(0.55f);
    controller.bombModels.push_back(&holder.AddComponent<PlayerBackItem>());
  }
  // The remote in its hand and the kicking boots, shown with their power-ups.
  engine::SceneObject& detonator =
      PaintedPart(visual, "RemoteDetonateVisual", models.detonator, {0.32f, 0.55f, 0.12f});
  detonator.SetActive(false);
  powerUps.remoteDetonateVisual = &detonator;
  // Both boots share one parent, so a single SetActive shows or hides the pair.
  engine::SceneObject& boots = visual.CreateChild("PushBombVisual");
  for (float x : {-0.1f, 0.1f})
    PaintedPart(boots, "Boot", models.boot, {x, 0.06f, 0.03f}).GetTransform().localScale =
        glm::vec3(0.5f);
  boots.SetActive(false);
  powerUps.pushBombVisual = &boots;

  // The shield: a soft blue bubble.
  engine::SceneObject& shield = visual.CreateChild("Shield");
  shield.GetTransform().localPosition = {0, 0.55f, 0};
  shield.GetTransform().localScale = glm::vec3(1.25f);
  auto& bubble = shield.AddComponent<engine::MeshRenderer>();
  bubble.sharedMesh = models.shield;
  auto bubbleMaterial = engine::RenderMaterial::Unlit({0.4f, 0.75f, 1.0f, 0.32f}, "Shield");
  // The colour's alpha of 0.32 needs blending for the character to show through the bubble.
  bubbleMaterial->transparent = true;
  bubble.SetMaterial(bubbleMaterial);
  bubble.castShadows = false;
  shield.SetActive(false);
  controller.shieldEffect = &shield;

  controller.powerUpCollectIndicatorUI = &PowerUpCollectIndicatorUI::Create(o);
  return controller;
}

}  // namespace game::Vadiduriz
