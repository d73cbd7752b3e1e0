/*
 * Places two large, faint discs at fixed points of the menu and publishes the component that holds
 * them as an App singleton. The image pointers are filled in after the component is added, and a
 * focus report from a card changes nothing.
 */
#include "ui/menu/menu_bg_glow.h"

#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace game {

MenuBgGlow* MenuBgGlow::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<MenuBgGlow>() : nullptr;
}

void MenuBgGlow::Awake() {
  if (!GetApp().Singleton<MenuBgGlow>()) GetApp().SetSingleton<MenuBgGlow>(this);
}

void MenuBgGlow::OnGameCardOnFocusChange(GameCard* /*selectedCard*/) {}

MenuBgGlow& CreateMenuBgGlow(engine::SceneObject& parent) {
  using namespace engine::ui;
  RectTransform& root = AddNode(parent, "MenuBgGlow");
  root.FillParent();
  auto glow = [&](const char* name, glm::vec2 at, glm::vec4 color) -> Image& {
    RectTransform& r = AddNode(root.GetObject(), name);
    // With both anchors on one point, sizeDelta is the full size, and the corner radius of half of
    // 1300 makes the square a circle.
    r.anchorMin = r.anchorMax = at;
    r.sizeDelta = {1300, 1300};
    Image& image = r.GetObject().AddComponent<Image>();
    image.color = color;
    image.cornerRadius = 650;
    image.raycastTarget = false;
    return image;
  };
  Image& g0 = glow("Glow0", {0.2f, 0.75f}, {0.45f, 0.3f, 0.95f, 0.18f});
  Image& g1 = glow("Glow1", {0.8f, 0.3f}, {0.2f, 0.75f, 0.95f, 0.14f});
  auto& component = root.GetObject().AddComponent<MenuBgGlow>();
  component.glowImage0 = &g0;
  component.glowImage1 = &g1;
  return component;
}

}  // namespace game
