#include "games/band/band_stage.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "core/app/character_looks.h"
#include "core/app/global_visual_settings.h"
#include "core/room/in_game_user_data_container.h"
#include "engine/app.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh.h"
#include "engine/render/render_material.h"
#include "engine/render/renderers.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "games/band/game_logic.h"
#include "games/band/gc_our_band.h"

namespace game::OurBand {

namespace {

constexpr float kVerticalFov = 30;
constexpr float kPlatformTop = 0.8f;
// Label height on screen stays the same: canvas units per metre shrink with the distance.
constexpr float kLabelScalePerMetre = 0.00042f;
constexpr float kLabelHeight = 2.0f;
constexpr float kLabelHeightUnits = 60;

engine::MeshRenderer& Block(engine::SceneObject& parent, const char* name,
                            std::shared_ptr<engine::Mesh> mesh, glm::vec4 color, glm::vec3 position,
                            bool lit = true) {
  engine::SceneObject& o = parent.CreateChild(name);
  o.GetTransform().localPosition = position;
  auto& renderer = o.AddComponent<engine::MeshRenderer>();
  // The stage takes the band's shadows; its own would fall behind the curtain, out of view.
  renderer.castShadows = false;
  renderer.sharedMesh = std::move(mesh);
  renderer.SetMaterial(lit ? engine::RenderMaterial::Lit(color, name)
                           : engine::RenderMaterial::Unlit(color, name));
  return renderer;
}

glm::quat Euler(float pitch, float yaw) {
  return glm::quat(glm::radians(glm::vec3(pitch, yaw, 0)));
}

}  // namespace

float BandStage::SeatX(int seat, int seats) {
  return (static_cast<float>(seat) - static_cast<float>(seats - 1) * 0.5f) * kSeatSpacing;
}

BandStage& BandStage::Create(engine::SceneObject& owner, GameLogic& logic) {
  engine::SceneObject& stage = owner.CreateChild("Stage");
  auto& self = stage.AddComponent<BandStage>();
  self.gameLogic = &logic;
  const glm::vec4 fog = logic.gc ? logic.gc->fogColor : glm::vec4(0.3f, 0.16f, 0.42f, 1);

  engine::SceneObject& cameraObject = stage.CreateChild("Camera");
  auto& camera = cameraObject.AddComponent<engine::Camera>();
  camera.isMainCamera = true;
  camera.fieldOfView = kVerticalFov;
  camera.nearClipPlane = 0.3f;
  camera.farClipPlane = 120;
  camera.backgroundColor = fog;
  self.stageCamera = &camera;

  engine::SceneObject& lightObject = stage.CreateChild("Light");
  lightObject.GetTransform().localRotation = Euler(48, 28);
  auto& light = lightObject.AddComponent<engine::Light>();
  light.color = {1, 0.95f, 0.88f, 1};
  light.intensity = 1.1f;
  // Hard shadows: a software renderer draws the stage within a frame at 60 per second.
  light.shadows = engine::LightShadows::Hard;

  // The band first: drawn before what stands behind it, whose hidden pixels are then skipped.
  self.band_ = &stage.CreateChild("Band");
  Block(stage, "Floor", engine::Mesh::Plane({80, 80}), {0.16f, 0.10f, 0.24f, 1}, {0, 0, 0});
  // The stage: a wooden platform with a gold trim and footlights along its front.
  Block(stage, "Platform", engine::Mesh::Box({8.6f, kPlatformTop, 3.0f}), {0.58f, 0.36f, 0.22f, 1},
        {0, kPlatformTop / 2, 0.4f});
  Block(stage, "Trim", engine::Mesh::Box({8.7f, 0.08f, 0.1f}), {0.95f, 0.78f, 0.35f, 1},
        {0, kPlatformTop - 0.04f, -1.12f});
  for (int i = 0; i < 8; ++i)
    Block(stage, "Footlight", engine::Mesh::Box({0.3f, 0.12f, 0.12f}), {1, 0.9f, 0.55f, 1},
          {-3.5f + static_cast<float>(i), kPlatformTop * 0.45f, -1.12f}, false);
  Block(stage, "Curtain", engine::Mesh::Box({18, 10, 0.3f}), {0.55f, 0.08f, 0.22f, 1},
        {0, 5, 2.0f});
  // Folds of the curtain, a pelmet along its top and two speaker stacks on the stage.
  for (int i = 0; i < 11; ++i)
    Block(stage, "Fold", engine::Mesh::Box({0.22f, 10, 0.1f}), {0.42f, 0.05f, 0.17f, 1},
          {-8.0f + 1.6f * static_cast<float>(i), 5, 1.82f});
  Block(stage, "Pelmet", engine::Mesh::Box({18, 1.0f, 0.2f}), {0.78f, 0.58f, 0.22f, 1},
        {0, 9.4f, 1.7f});
  for (float x : {-3.8f, 3.8f}) {
    Block(stage, "Speaker", engine::Mesh::Box({0.6f, 1.2f, 0.55f}), {0.12f, 0.12f, 0.14f, 1},
          {x, kPlatformTop + 0.6f, 1.2f})
        .castShadows = true;
    Block(stage, "Cone", engine::Mesh::Cylinder(0.19f, 0.05f, 20), {0.4f, 0.4f, 0.45f, 1},
          {x, kPlatformTop + 0.8f, 0.91f})
        .GetTransform()
        .localRotation = Euler(90, 0);
  }
  // Spotlight discs on the curtain above the band.
  const glm::vec4 spots[] = {{1, 0.85f, 0.35f, 1}, {1, 0.45f, 0.75f, 1}, {0.45f, 0.8f, 1, 1}};
  for (int i = 0; i < 3; ++i)
    Block(stage, "Spot", engine::Mesh::Cylinder(0.5f, 0.02f, 28), spots[i],
          {-2.4f + 2.4f * static_cast<float>(i), 4.2f, 1.83f}, false)
        .GetTransform()
        .localRotation = Euler(90, 0);

  return self;
}

void BandStage::Update() {
  if (!built_ && gameLogic && gameLogic->isGameReady) BuildCharacters();
}

void BandStage::BuildCharacters() {
  built_ = true;
  const auto& records = gameLogic->allPlayerInGameData;
  const int seats = static_cast<int>(records.size());
  const auto& looks = CharacterLooks(GetApp());
  const GlobalVisualSettings* visuals = GlobalVisualSettings::I();
  for (int i = 0; i < seats; ++i) {
    const InGameUserDataContainer* record = records[static_cast<size_t>(i)];
    if (!record) continue;
    engine::SceneObject& seat = band_->CreateChild("Seat" + std::to_string(i));
    seat.GetTransform().localPosition = {SeatX(i, seats), kPlatformTop, 0};
    // Facing the camera, which stands in front of the stage.
    seat.GetTransform().localRotation = Euler(0, 180);
    CharacterModelConfig& rig = CreateCharacterRig(seat);
    rig.models = looks;
    rig.ConfigChar(record->avatarIndex, record->isAi);
    characters.push_back(&seat);

    // The name label: a small world-space canvas above the head, turned back to face the camera.
    engine::SceneObject& labelObject = seat.CreateChild("NameLabel");
    auto& canvas = labelObject.AddComponent<engine::ui::Canvas>();
    canvas.renderMode = engine::ui::RenderMode::WorldSpace;
    labelObject.AddComponent<engine::ui::RectTransform>();
    labelObject.GetTransform().localPosition = {0, kLabelHeight, 0};
    labelObject.GetTransform().localRotation = Euler(0, 180);
    engine::SceneObject& back = labelObject.CreateChild("Back");
    auto& backRect = back.AddComponent<engine::ui::RectTransform>();
    auto& backImage = back.AddComponent<engine::ui::Image>();
    backImage.color = {0.05f, 0.03f, 0.1f, 0.7f};
    backImage.cornerRadius = 22;
    backImage.raycastTarget = false;
    engine::SceneObject& textObject = back.CreateChild("Text");
    textObject.AddComponent<engine::ui::RectTransform>().FillParent({14, 14, 4, 4});
    auto& text = textObject.AddComponent<engine::ui::Text>();
    text.text = record->nickName;
    text.richText = false;
    text.wrap = false;
    text.bold = true;
    text.alignment = engine::ui::TextAnchor::MiddleCenter;
    text.autoSize = true;
    text.minSize = 14;
    text.fontSize = 40;
    text.maxSize = 40;
    text.raycastTarget = false;
    text.color = record->isRealPlayer && visuals ? visuals->playerTextColor
                                                 : glm::vec4(0.96f, 0.94f, 1.0f, 1);
    nameLabels.push_back(&text);
    labelRoots_.push_back(&backRect);
  }
  FrameCamera();
}

void BandStage::LateUpdate() {
  FrameCamera();
}

void BandStage::FrameCamera() {
  if (!stageCamera) return;
  const int seats = std::max(1, static_cast<int>(characters.size()));
  const float halfWidth = static_cast<float>(seats - 1) * 0.5f * kSeatSpacing + 0.55f;
  const float halfFov = glm::radians(kVerticalFov * 0.5f);
  const float aspect = std::max(stageCamera->Aspect(), 0.1f);
  const float fitWidth = halfWidth / (std::tan(halfFov) * aspect);
  const float fitHeight = 1.6f / std::tan(halfFov);
  const float distance = std::max(fitWidth, fitHeight) * 1.08f;
  // From the audience's eyes, aimed above the band so that its feet stand a third of the way
  // up the screen: the labels and the lights above fill the top, the stage front the bottom.
  const float halfHeight = distance * std::tan(halfFov);
  const glm::vec3 eye{0, 1.5f, -distance};
  const glm::vec3 target{0, kPlatformTop + 0.36f * halfHeight, 0};
  const float pitch = glm::degrees(std::atan2(eye.y - target.y, distance));
  auto& t = stageCamera->GetObject().GetTransform();
  t.localRotation = Euler(pitch, 0);
  t.localPosition = eye;
  // Labels keep their size on screen: canvas units per metre follow the distance. A label is as
  // wide as its name, at most the room it has (two seats when the labels alternate in height).
  const float scale = distance * kLabelScalePerMetre;
  const float room = (seats > 4 ? 2.0f : 1.0f) * kSeatSpacing * 0.94f / scale;
  for (size_t i = 0; i < labelRoots_.size() && i < nameLabels.size(); ++i) {
    engine::ui::RectTransform& back = *labelRoots_[i];
    if (auto* canvasTransform = back.GetObject().GetTransform().Parent()) {
      canvasTransform->localScale = glm::vec3(scale);
      // Every other label one label higher, so that wide names never meet.
      const bool raised = seats > 4 && i % 2 == 1;
      canvasTransform->localPosition.y =
          kLabelHeight + (raised ? kLabelHeightUnits * 1.15f * scale : 0);
    }
    const float wanted = nameLabels[i]->PreferredWidth() + 28;
    back.sizeDelta = {std::min(wanted, room), kLabelHeightUnits};
  }
}

}  // namespace game::OurBand
