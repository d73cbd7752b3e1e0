#pragma once

namespace engine {
class Camera;
class SceneObject;
}  // namespace engine

namespace game {
class ButtonPressEvents;
}

namespace game::ZivuZazarave {

class EndGameUI;
class GC_ZivuZazarave;
class InGameUI;
class InputCollector;
class PlayerNameIndicatorManager;
class TopPicturesManager;
class UIManager;

// The platformer's own screen: the three state pages (with the in-game panel's touch controls
// and skip vote), the row of player pictures, the name labels and the input collector.
struct PlatformerHud {
  UIManager* pages = nullptr;
  InGameUI* inGame = nullptr;
  EndGameUI* end = nullptr;
  TopPicturesManager* topPictures = nullptr;
  PlayerNameIndicatorManager* names = nullptr;
  InputCollector* input = nullptr;
  ButtonPressEvents* left = nullptr;
  ButtonPressEvents* right = nullptr;
  ButtonPressEvents* jump = nullptr;
};

// Builds it under `owner` (the controller's object) for `gc`; labels follow `camera`.
PlatformerHud CreatePlatformerHud(engine::SceneObject& owner, GC_ZivuZazarave& gc,
                                  engine::Camera& camera);

}  // namespace game::ZivuZazarave
