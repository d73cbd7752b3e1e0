#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/ui/events.h"
#include "games/paint_hide/game_logic.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui

namespace game {
class InGameUserDataContainer;
class PlayerPictureUI;
}  // namespace game

namespace game::PaintAndSeek {
class DragScreenColorPicker;
class HunterInputCollector;
class UI_PaintToolBox;
}  // namespace game::PaintAndSeek

namespace game::PaintAndSeek::UI {

// Press-and-hold events of one control: a press raises OnPointerEntered while interactable; a
// release raises OnPointerExited always.
class CanvasElementPointerEvents : public engine::Component,
                                   public engine::ui::IPointerDownHandler,
                                   public engine::ui::IPointerUpHandler {
 public:
  bool interactable = false;
  engine::Event<> OnPointerEntered;
  engine::Event<> OnPointerExited;
  void OnPointerDown(engine::ui::PointerEventData&) override {
    if (interactable) OnPointerEntered.Invoke();
  }
  void OnPointerUp(engine::ui::PointerEventData&) override { OnPointerExited.Invoke(); }
};

// One entry of the player row.
class PlayerInfoPicture : public engine::Component {
 public:
  PlayerPictureUI* picture = nullptr;
  engine::ui::Text* PlayerName = nullptr;
  engine::SceneObject* eliminatedIndicator = nullptr;
  void Config(const InGameUserDataContainer& playerData);
  void SetEliminatedIndicator(bool active);
};

// The phase banners.
class StateInfoUIHandler : public engine::Component {
 public:
  engine::ui::Text* stateInfoText = nullptr;
  void ShowText(const std::string& text, float hideTime);

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  bool subscribed_ = false;
};

// The fire button's cooldown ring.
class HunterUIHandler : public engine::Component {
 public:
  HunterInputCollector* inputCollector = nullptr;
  engine::ui::Image* shootBG = nullptr;
  engine::ui::Image* fillUI = nullptr;
  glm::vec4 defaultColor{0.2f, 0.2f, 0.25f, 0.85f};
  glm::vec4 canShootColor{0.95f, 0.3f, 0.35f, 1};

 protected:
  void LateUpdate() override;
};

// The paint game's screen layer: the controls of each phase, the paint panel, the timer, the
// player row and the climb-dependent descent button.
class UIManager : public engine::Component {
 public:
  static UIManager* I();

  engine::SceneObject* hiderUIHolder = nullptr;
  engine::SceneObject* hunterUIHolder = nullptr;
  engine::SceneObject* paintUIHolder = nullptr;
  engine::SceneObject* paintUIOpenButton = nullptr;
  bool isPaintUIOpen = false;
  DragScreenColorPicker* dragScreenColorPicker = nullptr;
  UI_PaintToolBox* paintToolBox = nullptr;
  engine::ui::Button* descentButton = nullptr;
  CanvasElementPointerEvents* canvasElementPointerEvents = nullptr;
  engine::ui::Text* timerUIText = nullptr;
  std::vector<PlayerInfoPicture*> playerInfoPictures;
  // Where the whistle markers go.
  engine::SceneObject* whistleParent = nullptr;

  bool IsSwipingElementsOnUI() const;
  void OnClickedPaintUIOpenButton();
  void OnClickedClosePaintUIOpenButton();

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  void OnStateChanged(GameLogic::GameState state);
  void BuildPlayerRow();
  void OnHiderDead(InGameUserDataContainer* record);
  bool isSizeSliderPressed_ = false;
  bool isZoomSliderPressed_ = false;
  bool subscribed_ = false;
};

}  // namespace game::PaintAndSeek::UI
