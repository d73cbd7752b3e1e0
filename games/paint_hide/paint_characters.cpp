/*
 * Builds the hider and hunter bodies, their cameras and the hunter's shot effect out of
 * primitives, components and child objects. The hider's mesh and its base picture rely on one UV
 * layout: the parts are merged into a single skinned mesh, and the picture puts the eyes where
 * that layout places the head. BuildHiderObject joins mesh, skeleton, paint surface, animator and
 * pointer input by handing components plain pointers to one another. Those pointers are set after
 * AddComponent returns, so code that runs inside AddComponent cannot count on them. Several parts
 * start inactive or disabled and must be switched on before use.
 */
#include "games/paint_hide/paint_characters.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "core/app/character_looks.h"
#include "engine/animator.h"
#include "engine/app.h"
#include "engine/particle_system.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/render_material.h"
#include "engine/render/renderers.h"
#include "engine/scene_object.h"
#include "engine/tween.h"
#include "engine/tween_transform.h"
#include "engine/world/character_controller.h"
#include "engine/world/humanoid.h"
#include "engine/world/mesh_paint.h"
#include "games/paint_hide/hider_camera_controller.h"
#include "games/paint_hide/hider_network_painter.h"
#include "games/paint_hide/hider_player_controller.h"
#include "games/paint_hide/hunter_camera_controller.h"
#include "games/paint_hide/hunter_player_controller.h"
#include "games/paint_hide/hunter_shot_effect.h"
#include "net/network_transform.h"

namespace game::PaintAndSeek {

namespace {

using engine::HumanBone;

// One body part: a primitive placed in the rig's space, its bone and its island of the layout.
struct Part {
  std::shared_ptr<engine::Mesh> mesh;
  // Added to each vertex when the parts are merged, so the finished mesh needs no offset per part.
  glm::vec3 at;
  HumanBone bone;
  glm::vec4 uvRect;  // u, v, width, height
};

// Kept as App state so that hiders of one App share a mesh. The pointer is null until the first
// BuildHiderObject call fills it.
struct HiderMeshCache {
  std::shared_ptr<engine::Mesh> mesh;
};

// The layout is a 4 by 4 grid, so one cell is 64 of the 256 texels wide.
constexpr float kCell = 0.25f;
// Three texels are left free on each side of an island, which puts six between neighbours and
// keeps a stroke's edge from bleeding onto another body part.
constexpr float kInset = 3.0f / kHiderPaintTexels;

// Turns whole grid cells into an inset UV rectangle. Cells(2, 2, 2, 2) starts at 0.5 + 0.0117 =
// 0.5117 and is 0.5 - 0.0234 = 0.4766 wide and high.
glm::vec4 Cells(int u, int v, int w, int h) {
  return {u * kCell + kInset, v * kCell + kInset, w * kCell - 2 * kInset, h * kCell - 2 * kInset};
}

// Makes new primitives on each call, which is why the merged result is cached by the caller. The
// left side of the body is at negative x.
std::vector<Part> Parts() {
  using engine::Mesh;
  // Cell ranges must not overlap, or paint on one part would show on another. Spine and head get 2
  // by 2 cells, while each arm and leg gets one. The head's range is repeated in HiderBaseImage,
  // so both have to change together.
  return {
      {Mesh::Capsule(0.2f, 0.62f, 20, 8), {0, 1.07f, 0}, HumanBone::Spine, Cells(0, 2, 2, 2)},
      {Mesh::Sphere(0.17f, 20, 14), {0, 1.47f, 0}, HumanBone::Head, Cells(2, 2, 2, 2)},
      {Mesh::Capsule(0.16f, 0.34f, 18, 6), {0, 0.82f, 0}, HumanBone::Hips, Cells(0, 1, 2, 1)},
      {Mesh::Capsule(0.065f, 0.58f, 12, 6),
       {-0.27f, 0.93f, 0},
       HumanBone::LeftArm,
       Cells(2, 0, 1, 1)},
      {Mesh::Capsule(0.065f, 0.58f, 12, 6),
       {0.27f, 0.93f, 0},
       HumanBone::RightArm,
       Cells(3, 0, 1, 1)},
      {Mesh::Capsule(0.085f, 0.8f, 14, 6), {-0.1f, 0.4f, 0}, HumanBone::LeftLeg, Cells(0, 0, 1, 1)},
      {Mesh::Capsule(0.085f, 0.8f, 14, 6), {0.1f, 0.4f, 0}, HumanBone::RightLeg, Cells(1, 0, 1, 1)},
  };
}

// Adds a child with its own mesh and a lit material, and returns the renderer so that callers can
// go on to rotate the child or replace the material.
engine::MeshRenderer& Shape(engine::SceneObject& parent, const char* name,
                            std::shared_ptr<engine::Mesh> mesh, glm::vec4 color, glm::vec3 at,
                            bool castShadows = true) {
  engine::SceneObject& o = parent.CreateChild(name);
  o.GetTransform().localPosition = at;
  auto& r = o.AddComponent<engine::MeshRenderer>();
  r.sharedMesh = std::move(mesh);
  r.SetMaterial(engine::RenderMaterial::Lit(color, name));
  r.castShadows = castShadows;
  return r;
}

// Adds a one-shot particle burst one unit above the parent's origin. Both callers pass an end
// colour with alpha 0, so the particles fade out.
engine::ParticleSystem& Burst(engine::SceneObject& parent, const char* name, glm::vec4 from,
                              glm::vec4 to, int count) {
  engine::SceneObject& o = parent.CreateChild(name);
  o.GetTransform().localPosition = {0, 1, 0};
  auto& p = o.AddComponent<engine::ParticleSystem>();
  // Leaves eight particles of room above the burst: 60 gives a limit of 68.
  p.maxParticles = count + 8;
  p.bursts = {{0, count}};
  p.speedMin = 1.5f;
  p.speedMax = 4;
  p.sizeMin = 0.15f;
  p.sizeMax = 0.35f;
  p.lifetimeMin = 0.5f;
  p.lifetimeMax = 1.0f;
  p.gravityModifier = 0.6f;
  p.startColor = from;
  p.endColor = to;
  return p;
}

}  // namespace

// Merges the parts into one mesh with rigid skinning: each vertex follows exactly one bone.
// Positions, normals, uvs and bone indices are pushed together and so stay the same length.
std::shared_ptr<engine::Mesh> BuildHiderMesh() {
  auto mesh = std::make_shared<engine::Mesh>();
  mesh->name = "Hider";
  for (const Part& part : Parts()) {
    // Part indices start at 0, so they are shifted by the number of vertices already merged. Index
    // 5 of a part added after 300 vertices becomes 305.
    const auto base = static_cast<uint32_t>(mesh->positions.size());
    for (size_t v = 0; v < part.mesh->positions.size(); ++v) {
      mesh->positions.push_back(part.mesh->positions[v] + part.at);
      mesh->normals.push_back(part.mesh->normals[v]);
      // A coordinate even slightly outside 0..1 would land outside the part's island, so it is
      // clamped before being scaled into the rectangle.
      const glm::vec2 uv = glm::clamp(part.mesh->uvs[v], 0.0f, 1.0f);
      mesh->uvs.push_back(glm::vec2(part.uvRect) + uv * glm::vec2(part.uvRect.z, part.uvRect.w));
      // The enum value is stored as the index, so the renderer's bone list has to be in HumanBone
      // order, as BuildHiderObject fills it.
      mesh->boneIndices.push_back(static_cast<uint8_t>(part.bone));
    }
    for (uint32_t i : part.mesh->indices) mesh->indices.push_back(base + i);
  }
  return mesh;
}

// Fills the picture with a checker of 4 by 4 texel squares, then draws the eyes over it. Positions
// come from UVs times size, so the eyes stay in place at other sizes, though their extent in
// texels is fixed.
engine::Image HiderBaseImage(int size) {
  engine::Image img(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      uint8_t* p = img.Pixel(x, y);
      // A faint weave, so unpainted parts read as cloth.
      const uint8_t shade = static_cast<uint8_t>(((x / 4 + y / 4) % 2) ? 236 : 226);
      p[0] = shade;
      p[1] = shade;
      // Blue is 8 above the grey, giving 244 or 234 for the two shades; the limit matters only if
      // a shade goes above 247.
      p[2] = static_cast<uint8_t>(shade + 8 > 255 ? 255 : shade + 8);
      p[3] = 255;
    }
  // Two eyes on the head's island, which faces +z at a quarter of its width.
  const glm::vec4 head = Cells(2, 2, 2, 2);
  for (float du : {-0.045f, 0.045f}) {
    const float u = head.x + (0.25f + du) * head.z;
    const float v = head.y + 0.56f * head.w;
    // Image rows run opposite to v, hence the flip. At size 256, v is about 0.7786, which gives
    // 199 and so row 56; the eyes' centres fall in columns 156 and 166.
    const int cx = static_cast<int>(u * size), cy = size - 1 - static_cast<int>(v * size);
    for (int dy = -5; dy <= 5; ++dy)
      for (int dx = -3; dx <= 3; ++dx)
        if (dx * dx * 4 + dy * dy * 1 <= 28)
          if (uint8_t* p = img.Pixel(cx + dx, cy + dy)) p[0] = p[1] = p[2] = 30;
  }
  return img;
}

// Expects a fresh object, since it adds components and children without looking for existing ones.
// The controller, painter and paint components keep plain pointers into this object's tree, so
// those parts must live as long as they do.
void BuildHiderObject(engine::SceneObject& o, const std::vector<engine::HumanPose>& poses) {
  auto& nt = o.AddComponent<net::NetworkTransform>();
  auto& kcc = o.AddComponent<engine::CharacterController>();
  kcc.radius = 0.3f;
  kcc.height = 1.7f;
  kcc.layer = kHiderLayer;
  // Every character starts on the one spawn point: characters walk through each other.
  kcc.collisionMask &= ~(engine::LayerBit(kHiderLayer) | engine::LayerBit(kHunterLayer));
  auto& hider = o.AddComponent<HiderPlayerController>();
  hider.kcc = &kcc;
  // Hiders climb the arena, not each other (they all start on the one spawn point).
  hider.climbableLayers &= ~engine::LayerBit(kHiderLayer);
  hider.netTransform = &nt;
  // Count and list come from the same vector, so the controller's pose numbers and the animator's
  // held poses agree in size.
  hider.poseCount = static_cast<int>(poses.size());
  auto& painter = o.AddComponent<HiderNetworkPainter>();
  hider.networkPainter = &painter;

  engine::SceneObject& visual = o.CreateChild("Visual");
  hider.visualRoot = &visual.GetTransform();
  engine::HumanoidSkeleton& skeleton = engine::HumanoidSkeleton::Build(visual);
  auto& skin = visual.AddComponent<engine::SkinnedMeshRenderer>();
  // One mesh for every hider of the App; each has its own paint.
  std::shared_ptr<engine::Mesh>& mesh = o.GetApp().State<HiderMeshCache>().mesh;
  // Only the first hider of the App pays for building the mesh. Since it is shared, changing its
  // vertices would alter every hider that uses it.
  if (!mesh) mesh = BuildHiderMesh();
  skin.sharedMesh = mesh;
  skin.SetMaterial(engine::RenderMaterial::Lit(glm::vec4(1), "HiderPaint"));
  // Bones are added in index order, because the mesh stores bone numbers and the bind poses are
  // copied in the skeleton's order.
  for (int b = 0; b < engine::kHumanBoneCount; ++b) skin.bones.push_back(&skeleton.Bone(b));
  const auto bind = skeleton.BindPoses();
  skin.bindPoses.assign(bind.begin(), bind.end());
  hider.playerRenderer = &skin;
  auto& paintable = visual.AddComponent<engine::PaintableMesh>();
  paintable.renderer = &skin;
  // The object's root, not the visual child, is the paint space, and the painter's paintSpaceRoot
  // below is the same transform.
  paintable.space = &o.GetTransform();
  const engine::Image base = HiderBaseImage();
  paintable.Build(kHiderPaintTexels, kHiderPaintTexels, &base);
  auto& brush = visual.AddComponent<engine::MeshPaintBrush>();
  brush.target = &paintable;
  brush.color = glm::vec4(1);
  brush.radius = 0.1f;

  auto& animator = visual.AddComponent<engine::CharacterAnimator>();
  animator.skeleton = &skeleton;
  animator.heldPoses = poses;
  // Taking the name from the controller keeps both sides on one parameter.
  animator.heldPoseParameter = hider.poseParameter;
  animator.triggerClips = {{"Jump", engine::AnimationClip::Jump}};
  // The conditions overlap: in the air, not climbing, with Speed 0.5, both Fall and the last Run
  // hold. Keep the order when adding states.
  animator.states = {
      {[](const engine::Animator& a) {
         return a.GetBool("IsClimbing") && a.GetFloat("Speed") > 0.1f;
       },
       engine::AnimationClip::Run},
      {[](const engine::Animator& a) {
         return !a.GetBool("IsGrounded") && !a.GetBool("IsClimbing");
       },
       engine::AnimationClip::Fall},
      {[](const engine::Animator& a) { return a.GetFloat("Speed") > 0.1f; },
       engine::AnimationClip::Run},
  };
  hider.animator = &animator;

  auto& hit = o.AddComponent<engine::MeshPaintHitScreen>();
  hit.target = &paintable;
  // The receivers are looked for from the hider's own root, so this hit screen serves this hider's
  // surfaces.
  hit.receiversRoot = &o;
  auto& touch = o.AddComponent<engine::PaintPointerSource>();
  touch.kind = engine::PaintPointerSource::Kind::Touch;
  touch.hitScreen = &hit;
  // Both pointer sources start disabled, so a touch or click paints nothing until one is enabled
  // through the painter's pointers.
  touch.SetEnabled(false);
  auto& mouse = o.AddComponent<engine::PaintPointerSource>();
  mouse.kind = engine::PaintPointerSource::Kind::Mouse;
  mouse.hitScreen = &hit;
  mouse.SetEnabled(false);
  painter.hitScreen = &hit;
  painter.TouchInput = &touch;
  painter.MouseInput = &mouse;
  painter.paintSphere = &brush;
  painter.paintSpaceRoot = &o.GetTransform();

  auto sizeMaterial = engine::RenderMaterial::Unlit({1, 1, 1, 0.35f}, "SizeSphere");
  sizeMaterial->transparent = true;
  auto& sphere =
      Shape(o, "SizeSphere", engine::Mesh::Sphere(0.5f, 16, 10), glm::vec4(1), {0, 1, 0}, false);
  // Replaces the opaque lit material that Shape has just set, so the white passed to Shape has no
  // effect.
  sphere.SetMaterial(sizeMaterial);
  sphere.GetObject().SetActive(false);
  painter.paintSizeSphere = &sphere.GetTransform();

  engine::SceneObject& normal = o.CreateChild("NormalCameraTarget");
  normal.GetTransform().localPosition = {0, 1.55f, 0};
  hider.normalModeCameraTarget = &normal.GetTransform();
  engine::SceneObject& paint = o.CreateChild("PaintCameraTarget");
  paint.GetTransform().localPosition = {0, 1.0f, 0};
  hider.paintModeCameraTarget = &paint.GetTransform();
  hider.dieSplatEffect = &Burst(o, "DieSplat", {0.95f, 0.2f, 0.5f, 1}, {0.3f, 0.9f, 1, 0}, 60);
  hider.HideEffect = &Burst(o, "HideEffect", {1, 1, 1, 0.8f}, {0.8f, 0.8f, 1, 0}, 24);
}

// Wires a hunter like a hider but without paint, held poses or camera targets, and with the shared
// character rig for a body.
void BuildHunterObject(engine::SceneObject& o) {
  auto& nt = o.AddComponent<net::NetworkTransform>();
  auto& kcc = o.AddComponent<engine::CharacterController>();
  kcc.radius = 0.3f;
  kcc.height = 1.75f;
  kcc.layer = kHunterLayer;
  // Clears the hider and hunter bits and leaves the rest of the mask, so the arena still blocks
  // the hunter.
  kcc.collisionMask &= ~(engine::LayerBit(kHiderLayer) | engine::LayerBit(kHunterLayer));
  auto& hunter = o.AddComponent<HunterPlayerController>();
  hunter.kcc = &kcc;
  hunter.netTransform = &nt;
  engine::SceneObject& visual = o.CreateChild("Visual");
  hunter.visualRoot = &visual.GetTransform();
  CharacterModelConfig& rig = CreateCharacterRig(visual);
  // Relies on CreateCharacterRig having put the skeleton on the rig's own object, since the result
  // is passed on without a null test.
  auto* skeleton = rig.GetObject().GetComponent<engine::HumanoidSkeleton>();
  auto& animator = rig.GetObject().AddComponent<engine::CharacterAnimator>();
  animator.skeleton = skeleton;
  animator.triggerClips = {{"Jump", engine::AnimationClip::Jump}};
  animator.states = {
      {[](const engine::Animator& a) { return a.GetBool("Prone"); }, engine::AnimationClip::Lose},
      {[](const engine::Animator& a) { return a.GetBool("Run"); }, engine::AnimationClip::Run},
  };
  hunter.characterAnimator = &animator;
  // A paint blaster in the body's right hand, seen by the others.
  Shape(visual, "Blaster", engine::Mesh::Box({0.1f, 0.12f, 0.45f}), {0.2f, 0.2f, 0.25f, 1},
        {0.27f, 1.0f, 0.25f});
}

// Nests camera under pivot under rig, so turning the pivot swings the camera round it at a
// distance. The camera object is left inactive; it and the hunter's camera are both marked main,
// so only one should be active at a time.
HiderCameraController& BuildHiderCamera(engine::SceneObject& parent) {
  engine::SceneObject& rig = parent.CreateChild("HiderCamera");
  auto& controller = rig.AddComponent<HiderCameraController>();
  engine::SceneObject& pivot = rig.CreateChild("Pivot");
  engine::SceneObject& camObject = pivot.CreateChild("Camera");
  camObject.GetTransform().localPosition = {0, 0, -3};
  auto& camera = camObject.AddComponent<engine::Camera>();
  camera.isMainCamera = true;
  camera.fieldOfView = 60;
  camera.nearClipPlane = 0.1f;
  camera.farClipPlane = 60;
  camera.backgroundColor = {0, 0, 0, 1};
  controller.hiderCamera = &camera;
  controller.cameraPivot = &pivot.GetTransform();
  controller.cameraOffset = {0, 1.55f, 0};
  // Distances are negative because the camera sits behind the pivot on z. The minimum is the
  // nearer position although its number is the larger one.
  controller.minCamZoomDistance = -1.6f;
  controller.maxCamZoomDistance = -4.5f;
  controller.zoomT = 0.25f;
  camObject.SetActive(false);
  return controller;
}

// Builds the first-person view. Hands and blaster are children of the camera, so they move with
// the look, and they cast no shadows.
HunterCameraController& BuildHunterCamera(engine::SceneObject& parent) {
  engine::SceneObject& rig = parent.CreateChild("HunterCamera");
  auto& controller = rig.AddComponent<HunterCameraController>();
  engine::SceneObject& camObject = rig.CreateChild("Camera");
  auto& camera = camObject.AddComponent<engine::Camera>();
  camera.isMainCamera = true;
  camera.fieldOfView = 65;
  // Closer than the hider camera's 0.1, as the hands sit within half a unit of the eye.
  camera.nearClipPlane = 0.05f;
  camera.farClipPlane = 60;
  camera.backgroundColor = {0, 0, 0, 1};
  controller.hunterCamera = &camera;
  // The hands and the blaster in front of the eye.
  engine::SceneObject& holder = camObject.CreateChild("Hands");
  const glm::vec4 skin{0.93f, 0.74f, 0.6f, 1};
  // Capsules stand along y; turning by 80 degrees about x lays them almost flat, pointing forward
  // along z.
  Shape(holder, "LeftHand", engine::Mesh::Capsule(0.045f, 0.32f, 10, 4), skin,
        {-0.16f, -0.22f, 0.42f}, false)
      .GetTransform()
      .localRotation = glm::angleAxis(glm::radians(80.0f), glm::vec3(1, 0, 0));
  Shape(holder, "RightHand", engine::Mesh::Capsule(0.045f, 0.32f, 10, 4), skin,
        {0.18f, -0.24f, 0.36f}, false)
      .GetTransform()
      .localRotation = glm::angleAxis(glm::radians(80.0f), glm::vec3(1, 0, 0));
  Shape(holder, "Blaster", engine::Mesh::Box({0.09f, 0.11f, 0.5f}), {0.22f, 0.22f, 0.28f, 1},
        {0.12f, -0.18f, 0.55f}, false);
  Shape(holder, "Tank", engine::Mesh::Cylinder(0.05f, 0.16f, 12), {0.95f, 0.3f, 0.55f, 1},
        {0.12f, -0.1f, 0.45f}, false);
  engine::SceneObject& muzzle = holder.CreateChild("Muzzle");
  // Shares the blaster's x and lies 0.27 in front of its centre (0.82 against 0.55), so move the
  // two together.
  muzzle.GetTransform().localPosition = {0.12f, -0.17f, 0.82f};
  controller.localShotStartPoint = &muzzle.GetTransform();
  controller.holder = &holder;
  auto& hands = holder.AddComponent<engine::Animator>();
  engine::Transform* holderTransform = &holder.GetTransform();
  // There are no clips behind this animator: the "Shot" trigger is turned into a short kick up and
  // back, and other names do nothing. The lambda holds the transform of the object that owns the
  // animator, so both go together.
  hands.onTrigger = [holderTransform](const std::string& name) {
    if (name == "Shot")
      engine::TweenPunchLocalPosition(*holderTransform, {0, 0.02f, -0.08f}, 0.2f, 6, 0.5f);
  };
  controller.handAnims = &hands;
  // The holder has its own switch below the camera's, so activating the camera alone does not show
  // the hands.
  holder.SetActive(false);
  camObject.SetActive(false);
  return controller;
}

// Builds a tracer line and a separate hit object, so the particles can be placed at the point of
// impact apart from the line.
HunterShotEffect& BuildShotEffect(engine::SceneObject& parent) {
  engine::SceneObject& o = parent.CreateChild("ShotEffect");
  auto& effect = o.AddComponent<HunterShotEffect>();
  auto& line = o.AddComponent<engine::LineRenderer>();
  line.startWidth = 0.05f;
  line.endWidth = 0.02f;
  line.startColor = {1, 0.95f, 0.5f, 1};
  line.endColor = {1, 0.4f, 0.7f, 0.8f};
  // Disabled so that no line is drawn before the first shot.
  line.SetEnabled(false);
  effect.lineRenderer = &line;
  engine::SceneObject& hit = o.CreateChild("Hit");
  auto& p = hit.AddComponent<engine::ParticleSystem>();
  p.maxParticles = 24;
  p.bursts = {{0, 16}};
  p.speedMin = 1;
  p.speedMax = 3;
  p.sizeMin = 0.08f;
  p.sizeMax = 0.16f;
  p.lifetimeMin = 0.2f;
  p.lifetimeMax = 0.45f;
  p.shape = engine::ParticleShape::Hemisphere;
  p.startColor = {1, 0.4f, 0.7f, 1};
  p.endColor = {1, 0.9f, 0.4f, 0};
  effect.hitParticle = &p;
  return effect;
}

}  // namespace game::PaintAndSeek
