/*
 * Builds the boot scene's canvas, background, title and loading mark in one call and keeps no
 * reference to them afterwards.
 */
#include "ui/menu/boot_screen_factory.h"

#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "ui/menu/loading_mark.h"
#include "ui/menu/menu_background_factory.h"
#include "ui/menu/placeholder_widgets.h"

namespace game {

void CreateBootScreen(engine::App& app, const std::string& title) {
  namespace P = Placeholder;
  engine::SceneObject& root = P::PortraitCanvas(app, "BootCanvas").GetObject();
  CreateMenuBackground(root);
  engine::ui::RectTransform& name = P::Node(root, "Title", {0.5f, 0.5f}, {1000, 200}, {0, 120});
  engine::ui::Text& text = P::Label(name, title, 120, P::kWhite);
  text.bold = true;
  // A title wider than its 1000-unit node stays on one line instead of breaking into the space of
  // the mark.
  text.wrap = false;
  CreateLoadingMark(root, "LoadingMark", 120, {0, -110});
}

}  // namespace game
