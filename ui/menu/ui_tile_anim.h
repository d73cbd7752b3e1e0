#pragma once

#include <memory>

#include "engine/component.h"

namespace engine {
class RenderMaterial;
}
namespace engine::ui {
class RawImage;
}

namespace game {

class GameManager;

// Scrolls the tiled menu background one tile diagonally every 15 s, in the Menu phase only.
class UiTileAnim : public engine::Component {
 public:
  static constexpr float kSecondsPerTile = 15;

  // The tiled background's material; its texture offset is the scroll.
  std::shared_ptr<engine::RenderMaterial> tileMat;
  // The image that shows the tiles on a canvas; its uv rect follows the material's offset.
  engine::ui::RawImage* tileImage = nullptr;
  // Kept for scene wiring; the phase is read from GameManager::I().
  GameManager* gm = nullptr;

 protected:
  void Update() override;
};

}  // namespace game
