/*
 * Fills an engine::App with a fixed scene and returns pointers to the parts a test may want to
 * drive or inspect. Build sets up light and camera, then the floor and block grid, the characters,
 * the effects and last the optional HUD, whose tags point at characters made earlier. Each
 * character gets a CircleWalker, which steers its controller after a point moving round a circle
 * and feeds the resulting speed to the animator. Positions, looks and speeds follow from loop
 * indices, with no random numbers drawn here.
 */
#pragma once

// A small 3D world on the world layer for screenshots and benchmarks: a floor, a 25 x 25 grid
// of blocks (walls round the edge, pillars on even cells, crates between), eight dressed
// characters that walk with character controllers and animate, particles (a burst, a trail, a
// decal), the shadowed light and fog, and a HUD with name tags and a joystick.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "core/app/character_looks.h"
#include "engine/app.h"
#include "engine/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh.h"
#include "engine/render/render_material.h"
#include "engine/render/renderers.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/joystick.h"
#include "engine/ui/rect_transform.h"
#include "engine/world/character_animator.h"
#include "engine/world/character_controller.h"
#include "engine/world/humanoid.h"
#include "engine/world/name_tag.h"
#include "engine/world/ragdoll.h"

namespace testsupport {

// Walks its controller round a circle, once per fixed step, and tells the animator its speed.
class CircleWalker : public engine::Component {
 public:
  // Must be set before the first fixed step, since FixedUpdate uses it unchecked; animator may
  // stay null.
  engine::CharacterController* kcc = nullptr;
  engine::CharacterAnimator* animator = nullptr;
  // World x and z of the circle's middle, so centre.y holds a z.
  glm::vec2 centre{0};
  // Divides the speed in FixedUpdate, so it must not be 0.
  float radius = 2;
  float speed = 3;
  float angle = 0;

 protected:
  void FixedUpdate() override {
    const float dt = GetApp().GetTime().fixedDeltaTime;
    // Angular speed is speed over radius: 3 units/s on a radius of 2 gives 1.5 radians/s. The goal
    // moves on even if the controller is held up.
    angle += speed / radius * dt;
    glm::vec3 goal(centre.x + radius * std::cos(angle), 0, centre.y + radius * std::sin(angle));
    glm::vec3 pos = kcc->GetTransform().Position();
    glm::vec3 to(goal.x - pos.x, 0, goal.z - pos.z);
    // Heads from the controller's actual position to the goal, so a walker knocked off the circle
    // steers back to it. The length test keeps normalize from dividing by zero when the two
    // coincide.
    glm::vec3 v = glm::length(to) > 1e-4f ? glm::normalize(to) * speed : glm::vec3(0);
    kcc->Move(v);
    // Yaw is measured from +z, so moving along +x gives 90 degrees. Zero velocity has no
    // direction, so the facing is then left alone.
    if (glm::length(v) > 0) kcc->SetLookRotation(glm::degrees(std::atan2(v.x, v.z)));
    // Uses the velocity the controller reports, not the v asked for.
    if (animator) animator->SetFloat("Speed", glm::length(kcc->RealVelocity()));
  }
};

// The pointers refer to components on objects created in the app. The struct frees none of them,
// so they are good only while those objects exist.
struct TestWorld {
  static constexpr int kGrid = 25;
  engine::Camera* camera = nullptr;
  engine::Light* light = nullptr;
  std::vector<engine::CharacterController*> characters;
  std::vector<engine::NameTag*> tags;
  engine::ParticleSystem* burst = nullptr;
  engine::ParticleSystem* trail = nullptr;
  engine::ParticleSystem* decal = nullptr;
  int blocks = 0;

  // Cells are 1 unit; the grid is centred on the origin.
  static glm::vec3 Cell(int x, int z) {
    // Cell (0, 0) lies at (-12, 0.5, -12) and cell (12, 12) at (0, 0.5, 0). The height is that of
    // a block's centre.
    return {static_cast<float>(x) - (kGrid - 1) * 0.5f, 0.5f,
            static_cast<float>(z) - (kGrid - 1) * 0.5f};
  }

  // With hud false no canvas is made and tags stays empty. The app must outlive the use of the
  // result.
  static TestWorld Build(engine::App& app, bool hud = true) {
    using namespace engine;
    App::Scope scope(app);
    TestWorld w;
    RenderSettings& rs = GetRenderSettings(app);
    rs.fog = true;
    rs.fogColor = {0.62f, 0.78f, 0.92f, 1};
    rs.fogStartDistance = 14;
    rs.fogEndDistance = 42;
    rs.shadowDistance = 40;
    rs.ambientLight = {0.42f, 0.44f, 0.52f, 1};

    // The sun from the far left: shadows fall to the right, towards the camera.
    SceneObject& sun = app.CreateObject("Sun");
    // The right-hand factor applies first: a pitch of 50 degrees about x, then a turn of 125
    // degrees about the vertical. Swapping them would change the light's direction.
    sun.GetTransform().localRotation = glm::angleAxis(glm::radians(125.0f), glm::vec3(0, 1, 0)) *
                                       glm::angleAxis(glm::radians(50.0f), glm::vec3(1, 0, 0));
    w.light = &sun.AddComponent<Light>();
    w.light->shadowStrength = 0.85f;

    SceneObject& camObj = app.CreateObject("Camera");
    camObj.GetTransform().localPosition = {0, 17, -15};
    camObj.GetTransform().localRotation = glm::quat(glm::radians(glm::vec3(52, 0, 0)));
    w.camera = &camObj.AddComponent<Camera>();
    w.camera->isMainCamera = true;
    w.camera->fieldOfView = 55;
    // Same colour as the fog, so the floor's far edge at z = 30, about 48 units from the camera
    // and past fogEndDistance, blends into the background.
    w.camera->backgroundColor = rs.fogColor;

    // Floor.
    SceneObject& floor = app.CreateObject("Floor");
    // Half the 0.1 thickness below zero, which puts the walking surface at y = 0.
    floor.GetTransform().localPosition = {0, -0.05f, 0};
    auto& fr = floor.AddComponent<MeshRenderer>();
    fr.sharedMesh = Mesh::Box({60, 0.1f, 60});
    fr.SetMaterial(RenderMaterial::Lit({0.56f, 0.74f, 0.42f, 1}, "Grass"));
    floor.AddComponent<BoxCollider>().size = {60, 0.1f, 60};

    // The grid: one instanced renderer per kind of block, a collider per block.
    SceneObject& grid = app.CreateObject("Grid");
    auto cube = Mesh::Box(glm::vec3(0.96f));
    auto& walls = grid.CreateChild("Walls").AddComponent<InstancedMeshRenderer>();
    walls.sharedMesh = cube;
    walls.material = RenderMaterial::Lit({0.45f, 0.47f, 0.55f, 1}, "Wall");
    auto& crates = grid.CreateChild("Crates").AddComponent<InstancedMeshRenderer>();
    crates.sharedMesh = Mesh::Box(glm::vec3(0.86f));
    crates.material = RenderMaterial::Lit({0.78f, 0.55f, 0.3f, 1}, "Crate");
    for (int x = 0; x < kGrid; ++x)
      for (int z = 0; z < kGrid; ++z) {
        const bool edge = x == 0 || z == 0 || x == kGrid - 1 || z == kGrid - 1;
        const bool pillar = x % 2 == 0 && z % 2 == 0;
        // Cell (1, 1) gives 20, a multiple of 5, and so holds a crate. The last test keeps crates
        // out of columns 9 to 15, around the walkers. In all there are 96 edge cells, 121 inner
        // pillars and 58 crates, making 275 blocks.
        const bool crate = !edge && !pillar && (x * 7 + z * 13) % 5 == 0 && std::abs(x - 12) > 3;
        if (!edge && !pillar && !crate) continue;
        const glm::vec3 at = Cell(x, z);
        (crate ? crates : walls).matrices.push_back(glm::translate(glm::mat4(1), at));
        SceneObject& b = grid.CreateChild("Block");
        b.GetTransform().localPosition = at;
        // Matches the mesh sizes above; change both together or the collision no longer fits what
        // is drawn.
        b.AddComponent<BoxCollider>().size = glm::vec3(crate ? 0.86f : 0.96f);
        ++w.blocks;
      }

    // Characters on the open cells around the middle.
    const std::vector<int> looks = {1, 2, 3, 4, 5, 6, 7, 0};
    // The count is tied to the eight entries of looks here and of names in the HUD.
    for (int i = 0; i < 8; ++i) {
      SceneObject& player = app.CreateObject("Player_" + std::to_string(i));
      auto& kcc = player.AddComponent<CharacterController>();
      kcc.radius = 0.3f;
      kcc.gravity = -9.81f * 4;
      kcc.layer = 8;
      const float a = 6.2831853f * static_cast<float>(i) / 8;
      // The first seven stand on a ring of radius 3.5, an eighth of a turn apart: i = 2 starts at
      // about (0, 0.05, 3.5). The last is placed outside the grid.
      const glm::vec3 start = i == 7 ? glm::vec3(30, 0.05f, 4)
                                     : glm::vec3(3.5f * std::cos(a), 0.05f, 3.5f * std::sin(a));
      kcc.Teleport(start);
      game::CharacterModelConfig& rig = game::CreateCharacterRig(player);
      // Entry 1 becomes (0, false), while the 0 for the last character becomes (-1, true).
      rig.ConfigChar(looks[static_cast<size_t>(i)] - 1, looks[static_cast<size_t>(i)] == 0);
      auto* skeleton = rig.GetObject().GetComponent<HumanoidSkeleton>();
      auto& anim = rig.GetObject().AddComponent<CharacterAnimator>();
      anim.skeleton = skeleton;
      // Dereferences the skeleton unchecked, so the rig has to carry a HumanoidSkeleton.
      auto& ragdoll = Ragdoll::Build(*skeleton, 9);
      ragdoll.animator = &anim;
      auto& walker = player.AddComponent<CircleWalker>();
      walker.kcc = &kcc;
      walker.animator = &anim;
      // Puts the centre 1.2 inwards from the start, so that with angle = a the circle begins at
      // the character's own position. For i = 0 the start is x = 3.5 and the centre x = 2.3.
      walker.centre = {start.x - std::cos(a) * 1.2f, start.z - std::sin(a) * 1.2f};
      walker.radius = 1.2f;
      walker.angle = a;
      // Speeds run from 2.5 to 3.7; the last character's 0 freezes its angle and asks for no
      // movement.
      walker.speed = i == 7 ? 0 : 2.5f + 0.2f * static_cast<float>(i);
      if (i == 3) anim.SetBool("Dance", true);
      w.characters.push_back(&kcc);
    }

    // Effects: an explosion burst, a trail along an arm, a scorch decal.
    SceneObject& boom = app.CreateObject("Burst");
    boom.GetTransform().localPosition = Cell(12, 6) + glm::vec3(0, 0.2f, 0);
    w.burst = &boom.AddComponent<ParticleSystem>();
    w.burst->maxParticles = 96;
    w.burst->bursts = {{0, 80}};
    w.burst->speedMin = 2;
    w.burst->speedMax = 6;
    w.burst->sizeMin = 0.45f;
    w.burst->sizeMax = 0.9f;
    w.burst->drag = 2.5f;
    w.burst->gravityModifier = -0.15f;
    w.burst->lifetimeMin = 0.7f;
    w.burst->lifetimeMax = 1.4f;
    w.burst->shape = ParticleShape::Hemisphere;
    w.burst->startColor = {1, 0.85f, 0.3f, 1};
    w.burst->endColor = {0.85f, 0.25f, 0.05f, 0};
    w.burst->loop = true;
    w.burst->duration = 1.2f;
    SceneObject& arm = app.CreateObject("Trail");
    arm.GetTransform().localPosition = Cell(12, 6) + glm::vec3(0, 0.4f, 0);
    w.trail = &arm.AddComponent<ParticleSystem>();
    // Emission by distance needs the object to move, which Build does not do; a caller can move it
    // through trail.
    w.trail->rateOverDistance = 14;
    w.trail->loop = true;
    w.trail->speedMin = 0.1f;
    w.trail->speedMax = 0.4f;
    w.trail->sizeMin = 0.3f;
    w.trail->sizeMax = 0.45f;
    w.trail->startColor = {1, 0.6f, 0.2f, 0.9f};
    w.trail->endColor = {0.4f, 0.4f, 0.4f, 0};
    SceneObject& scorch = app.CreateObject("Decal");
    scorch.GetTransform().localPosition = Cell(12, 6) + glm::vec3(0, -0.48f, 0);
    w.decal = &scorch.AddComponent<ParticleSystem>();
    w.decal->renderMode = ParticleRenderMode::Horizontal;
    w.decal->shape = ParticleShape::Point;
    w.decal->speedMin = w.decal->speedMax = 0;
    w.decal->sizeMin = w.decal->sizeMax = 1.2f;
    w.decal->endSize = 1;
    // The single mark lasts 30 seconds, keeping its colour while its alpha goes from 0.7 to 0.
    w.decal->lifetimeMin = w.decal->lifetimeMax = 30;
    w.decal->startColor = {0.1f, 0.08f, 0.06f, 0.7f};
    w.decal->endColor = {0.1f, 0.08f, 0.06f, 0};
    // Emitted directly, as the decal gets no Play call like the other two.
    w.decal->Emit(1);
    w.burst->Play();
    w.trail->Play();

    if (hud) {
      ui::Canvas& canvas = ui::CreateCanvas(app, "HUD");
      auto* scaler = canvas.GetObject().GetComponent<ui::CanvasScaler>();
      scaler->uiScaleMode = ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
      scaler->referenceResolution = {1080, 1920};
      scaler->matchWidthOrHeight = 0.65f;
      auto& root = *canvas.GetObject().GetComponent<ui::RectTransform>();
      const char* names[] = {"Ada", "Bo", "Cy", "Dee", "Eli", "Fay", "Gus", "Hal"};
      // Keeps tags[i] paired with characters[i], which is why the characters must be built first.
      for (int i = 0; i < 8; ++i) {
        NameTag& tag = NameTag::Create(root, names[i]);
        tag.target = &w.characters[static_cast<size_t>(i)]->GetTransform();
        tag.worldOffset = {0, 2.1f, 0};
        if (i == 0) tag.SetColor({1, 0.92f, 0.3f, 1});
        w.tags.push_back(&tag);
      }
      auto& stick = ui::OnScreenJoystick::Create(canvas.GetObject(), 300);
      auto* rect = stick.GetObject().GetComponent<ui::RectTransform>();
      rect->anchorMin = rect->anchorMax = {0.5f, 0};
      rect->SetAnchoredPosition({0, 260});
    }
    return w;
  }
};

}  // namespace testsupport
