#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class Camera;
class SceneObject;
class Texture;
}  // namespace engine

namespace game {

class CharacterModelConfig;

// Characters drawn into a texture by an off-screen camera: a row of character rigs far below
// the scene, lit by a light of their own and seen by one orthographic camera that draws into a
// render target. Tile i of the texture (TileUv) shows rig i. Active only while it is shown, so
// its camera and light cost nothing otherwise.
class CharacterStudio : public engine::Component {
 public:
  struct Framing {
    int count = 1;
    // The part of a character each tile shows, in the rig's height (feet at 0, head near 1.6).
    float bottom = -0.1f;
    float top = 2.0f;
    // Width of a tile in the rig's units.
    float tileWidth = 1.4f;
    // Height of a tile in texture pixels.
    int tilePixelHeight = 512;
    // Turn of each character about y, in degrees, for a three-quarter view.
    float turnDegrees = 0;
  };

  std::vector<CharacterModelConfig*> rigs;
  engine::Camera* camera = nullptr;
  std::shared_ptr<engine::Texture> target;

  // A studio under `parent`, placed at `origin` (away from anything else the camera could see).
  static CharacterStudio& Create(engine::SceneObject& parent, const std::string& name,
                                 glm::vec3 origin, const Framing& framing);

  // The raw-image rectangle (x, y, width, height) of tile `index`.
  glm::vec4 TileUv(int index) const;

 private:
  int count_ = 1;
};

}  // namespace game
