/*
 * Builds a row of character rigs with a camera and a light under one root, and maps tile numbers
 * to parts of the texture the camera draws into. Create derives the rig spacing, the texture size
 * and the camera's view from the same Framing, which is what lines tile i up with rig i. Change
 * one of them alone and TileUv no longer matches the picture.
 */
#include "ui/menu/character_studio.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "core/app/character_looks.h"
#include "core/app/character_model_config.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/texture.h"
#include "engine/scene_object.h"

namespace game {

CharacterStudio& CharacterStudio::Create(engine::SceneObject& parent, const std::string& name,
                                         glm::vec3 origin, const Framing& framing) {
  engine::SceneObject& root = parent.CreateChild(name);
  root.GetTransform().SetPosition(origin);
  auto& studio = root.AddComponent<CharacterStudio>();
  // At least one tile, so the texture has a width and TileUv never divides by zero.
  const int count = std::max(1, framing.count);
  studio.count_ = count;
  // Keeps the division below and the camera's size above zero when top is not above bottom.
  const float height = std::max(0.01f, framing.top - framing.bottom);

  // Rig i stands at -i tiles along x: the camera looks back at the rigs, so x runs leftwards.
  for (int i = 0; i < count; ++i) {
    engine::SceneObject& stand = root.CreateChild("Stand" + std::to_string(i));
    stand.GetTransform().localPosition = {-framing.tileWidth * static_cast<float>(i), 0, 0};
    stand.GetTransform().localRotation =
        glm::angleAxis(glm::radians(framing.turnDegrees), glm::vec3(0, 1, 0));
    studio.rigs.push_back(&CreateCharacterRig(stand));
  }

  // Gives a unit the same number of pixels across as upwards. The default framing is 2.1 units
  // high, so 512 * 1.4 / 2.1 gives 341 pixels per tile.
  const int tilePixelWidth = std::max(
      1, static_cast<int>(std::lround(framing.tilePixelHeight * framing.tileWidth / height)));
  studio.target = engine::Texture::CreateRenderTarget(tilePixelWidth * count,
                                                      std::max(1, framing.tilePixelHeight));
  studio.target->name = name;

  engine::SceneObject& cameraObject = root.CreateChild("Camera");
  // The middle of the row: three rigs 1.4 apart stand at 0, -1.4 and -2.8, so the camera goes to
  // -1.4.
  const float centreX = -framing.tileWidth * static_cast<float>(count - 1) * 0.5f;
  cameraObject.GetTransform().localPosition = {centreX, (framing.bottom + framing.top) * 0.5f, 6};
  // Half a turn makes the camera at z = 6 look along -z. Its clip planes then cover z from 5 to
  // -5, with the rigs in the middle.
  cameraObject.GetTransform().localRotation = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
  auto& camera = cameraObject.AddComponent<engine::Camera>();
  camera.orthographic = true;
  camera.orthographicSize = height * 0.5f;
  camera.nearClipPlane = 1;
  camera.farClipPlane = 11;
  camera.clearFlags = engine::CameraClearFlags::SolidColor;
  camera.backgroundColor = {0, 0, 0, 0};
  camera.renderShadows = false;
  camera.depth = -100;
  camera.targetTexture = studio.target;
  studio.camera = &camera;

  engine::SceneObject& lightObject = root.CreateChild("Light");
  // Runs along -z like the camera's view, so the side the camera sees is the lit one.
  glm::vec3 direction = glm::normalize(glm::vec3(0.35f, -0.55f, -1.0f));
  lightObject.GetTransform().localRotation = glm::quatLookAtLH(direction, glm::vec3(0, 1, 0));
  auto& light = lightObject.AddComponent<engine::Light>();
  light.intensity = 1.1f;
  light.shadows = engine::LightShadows::None;
  return studio;
}

// An index out of range gets the nearest tile. With four tiles, index 2 gives {0.5, 0, 0.25, 1}
// and index 9 the same as 3.
glm::vec4 CharacterStudio::TileUv(int index) const {
  const float w = 1.0f / static_cast<float>(count_);
  return {w * static_cast<float>(std::clamp(index, 0, count_ - 1)), 0, w, 1};
}

}  // namespace game
