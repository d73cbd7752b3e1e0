#pragma once

#include "engine/component.h"

namespace engine::ui {
class RawImage;
}

namespace game {

// Keeps the tiles of a repeating raw image square in any window: its uv rect spans the node's
// size in tiles of `tileSize` canvas units (the offset is left to the scroll).
class UiTileFit : public engine::Component {
 public:
  engine::ui::RawImage* image = nullptr;
  float tileSize = 216;

 protected:
  void Update() override;
};

}  // namespace game
