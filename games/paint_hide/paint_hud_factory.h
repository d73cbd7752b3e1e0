#pragma once

#include <string>
#include <vector>

namespace engine {
class SceneObject;
}

namespace game::PaintAndSeek {

class HiderInputCollector;
class HunterInputCollector;
class WhistleIndicator;
namespace UI {
class UIManager;
}

struct PaintHudOptions {
  HiderInputCollector* hiderInput = nullptr;
  HunterInputCollector* hunterInput = nullptr;
  std::vector<std::string> poseNames;
};

// The paint game's screen layer (its own canvas, under the room's HUD) under `parent`: timer,
// player row, banner, the hider's controls with the paint panel and pose picker, the hunter's
// controls with the fire button's ring, and the parent of the whistle markers.
UI::UIManager& CreatePaintHud(engine::SceneObject& parent, const PaintHudOptions& options);
// One whistle marker under `parent`.
WhistleIndicator& CreateWhistleMarker(engine::SceneObject& parent);

}  // namespace game::PaintAndSeek
