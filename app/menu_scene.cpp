#include "app/menu_scene.h"

#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "ui/hud/hud_factory.h"
#include "ui/hud/peer_notification_manager.h"
#include "ui/hud/ui_end_game.h"
#include "ui/hud/ui_game.h"
#include "ui/menu/game_cards_factory.h"
#include "ui/menu/main_menu_factory.h"
#include "ui/menu/menu_background_factory.h"
#include "ui/menu/placeholder_widgets.h"
#include "ui/menu/shell_factory.h"
#include "ui/menu/ui_canvas_scale_by_orientation.h"
#include "ui/menu/ui_menu.h"

namespace game {

void BuildMenuScreens(engine::App& app) {
  engine::ui::Canvas& canvas = engine::ui::CreateCanvas(app, "Canvas");
  engine::SceneObject& root = canvas.GetObject();
  auto& scaler = *root.GetComponent<engine::ui::CanvasScaler>();
  scaler.uiScaleMode = engine::ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler.referenceResolution = {1080, 1920};
  scaler.matchWidthOrHeight = 1;
  root.AddComponent<UI_CanvasScaleByOrientation>().canvasScaler = &scaler;

  // The tiled background belongs to the menu panel, so a running game's scene shows instead.
  engine::ui::RectTransform& menuHolder = Placeholder::FullNode(root, "UIMenuHolder");
  CreateMenuBackground(menuHolder.GetObject());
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
  CreateCountDown(root);
  PeerNotificationManager::Create(canvas);
  CreateConnectingOverlay(root);
  CreateHostBackgroundPopUp(root);
  CreateDisconnectPanel(root);
  CreateConfirmDialog(root);
}

}  // namespace game
