#pragma once

#include "engine/component.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Image;
}

namespace game {

class GameCard;

// The menu background's two glow images; the focused card reports itself here.
class MenuBgGlow : public engine::Component {
 public:
  // The first one created in the App.
  static MenuBgGlow* I();

  engine::ui::Image* glowImage0 = nullptr;
  engine::ui::Image* glowImage1 = nullptr;

  // Called by every card that takes the focus; the background keeps its look.
  void OnGameCardOnFocusChange(GameCard* selectedCard);

 protected:
  void Awake() override;
};

// Two soft glows filling `parent`, with the component on a "MenuBgGlow" node.
MenuBgGlow& CreateMenuBgGlow(engine::SceneObject& parent);

}  // namespace game
