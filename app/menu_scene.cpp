#include "app/menu_scene.h"

#include "call/call_screens.h"
#include "core/app/app_scenes.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "ui/hud/hud_factory.h"
#include "ui/hud/peer_notification_manager.h"
#include "ui/hud/ui_end_game.h"
#include "ui/hud/ui_game.h"
#include "ui/menu/boot_screen_factory.h"
#include "ui/menu/game_cards_factory.h"
#include "ui/menu/main_menu_factory.h"
#include "ui/menu/menu_background_factory.h"
#include "ui/menu/placeholder_widgets.h"
#include "ui/menu/shell_factory.h"
#include "ui/menu/ui_canvas_scale_by_orientation.h"
#include "ui/menu/ui_menu.h"
#include "ui/menu/ui_tile_anim.h"

namespace game {

void BuildMenuScreens(engine::App& app) {
  engine::ui::Canvas& canvas = Placeholder::PortraitCanvas(app, "Canvas");
  engine::SceneObject& root = canvas.GetObject();
  auto& scaler = *root.GetComponent<engine::ui::CanvasScaler>();
  root.AddComponent<UI_CanvasScaleByOrientation>().canvasScaler = &scaler;
  // The tiled background follows the menu panel's rule, so a running game's scene shows.
  engine::SceneObject& background = CreateMenuBackground(root).GetObject();
  root.CreateChild("Ui_MenuBackground").AddComponent<Ui_Menu>().UIMenuHolder = &background;

  engine::ui::RectTransform& menuHolder = Placeholder::FullNode(root, "UIMenuHolder");
  auto& menu = root.CreateChild("Ui_Menu").AddComponent<Ui_Menu>();
  menu.UIMenuHolder = &menuHolder.GetObject();
  CreateGameCardsCarousel(menuHolder.GetObject());
  CreateMainMenu(menuHolder.GetObject());
  CreateBackButton(root);
  Ui_Game& gamePanel = CreateGamePanel(root);
  CreateLatencyMark(root);
  Ui_EndGame& endScreen = CreateEndScreen(root);
  // One panel per phase value; the lobby panel joins index 1 as it lands.
  CreateUiManager(root, {nullptr, nullptr, &gamePanel, &endScreen});
  // The gold bar sits over the background and under the menu's popups.
  if (engine::SceneObject* gold = root.FindChild("GoldBar"))
    engine::ui::RectOf(*gold)->SetSiblingIndex(menuHolder.GetSiblingIndex());
  CreateCountDown(root);
  // Under the overlays and dialogs.
  CreateCallControlPanel(root);
  PeerNotificationManager::Create(canvas);
  CreateConnectingOverlay(root);
  CreateHostBackgroundPopUp(root);
  CreateDisconnectPanel(root);
  CreateConfirmDialog(root);
  CreatePermissionPopup(root);
}

void BuildBootScreen(engine::App& app) {
  CreateBootScreen(app, "partygame");
}

void AddScreens(engine::App& app) {
  AddBootSceneBuilder(app, BuildBootScreen);
  AddMainSceneBuilder(app, BuildMenuScreens);
}

}  // namespace game
