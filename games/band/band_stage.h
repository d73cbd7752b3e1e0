#pragma once

#include <vector>

#include "engine/component.h"

namespace engine {
class Camera;
class SceneObject;
}  // namespace engine
namespace engine::ui {
class RectTransform;
class Text;
}  // namespace engine::ui

namespace game::OurBand {

class GameLogic;

// The band's small stage: a platform before a curtain, under the game's fog colour, with one
// character per seat standing in a row and its name label above. The camera frames the row
// for the screen's shape.
class BandStage : public engine::Component {
 public:
  // Metres between neighbouring seats.
  static constexpr float kSeatSpacing = 0.8f;

  GameLogic* gameLogic = nullptr;
  engine::Camera* stageCamera = nullptr;
  // One per seat, in record order, once the game is ready.
  std::vector<engine::SceneObject*> characters;
  std::vector<engine::ui::Text*> nameLabels;

  // Builds the stage's fixed parts under `owner`.
  static BandStage& Create(engine::SceneObject& owner, GameLogic& logic);
  // Where seat `seat` of `seats` stands.
  static float SeatX(int seat, int seats);

 protected:
  void Update() override;
  void LateUpdate() override;

 private:
  void BuildCharacters();
  void FrameCamera();

  engine::SceneObject* band_ = nullptr;
  std::vector<engine::ui::RectTransform*> labelRoots_;
  bool built_ = false;
};

}  // namespace game::OurBand
