/*
 * Builds the screens of the boot and main scenes in code and registers the two builders with the
 * app. The main builder puts nearly everything under one canvas root or its menu holder, and
 * passes objects made early to the screens that refer to them. The order of the calls therefore
 * matters twice: for those references, and for what is drawn over what.
 */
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
#include "ui/lobby/lobby_factories.h"
#include "ui/lobby/ui_lobby.h"
#include "ui/menu/boot_screen_factory.h"
#include "ui/menu/game_cards_factory.h"
#include "ui/menu/main_menu_factory.h"
#include "ui/menu/menu_background_factory.h"
#include "ui/menu/on_boarding_factory.h"
#include "ui/menu/placeholder_widgets.h"
#include "ui/menu/settings_factory.h"
#include "ui/menu/shell_factory.h"
#include "ui/menu/ui_canvas_scale_by_orientation.h"
#include "ui/menu/ui_menu.h"
#include "ui/menu/ui_tile_anim.h"

namespace game {

void BuildMenuScreens(engine::App& app) {
  engine::ui::Canvas& canvas = Placeholder::PortraitCanvas(app, "Canvas");
  engine::SceneObject& root = canvas.GetObject();
  // Dereferenced without a check, so the portrait canvas must come with a CanvasScaler.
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
  // Built before the lobby and the invite popup, because the lobby takes its top section and the
  // popup its controller.
  PartyPanel party = CreatePartyPanel(menuHolder.GetObject(), root);
  Ui_Lobby& lobby = CreateLobbyScreen(root, party.topSection);
  CreateBackButton(root);
  Ui_Game& gamePanel = CreateGamePanel(root);
  CreateLatencyMark(root);
  Ui_EndGame& endScreen = CreateEndScreen(root);
  // One panel per phase value.
  CreateUiManager(root, {nullptr, &lobby, &gamePanel, &endScreen});
  // The gold bar sits over the background and under the menu's popups.
  if (engine::SceneObject* gold = root.FindChild("GoldBar"))
    engine::ui::RectOf(*gold)->SetSiblingIndex(menuHolder.GetSiblingIndex());
  CreateCountDown(root);
  // The settings screens come before the button in the menu holder, since the button takes a
  // reference to them. The button still belongs to the menu panel, while the screens hang from the
  // root.
  UI_Settings& settings = CreateSettingsScreens(root);
  CreateMenuSettingsButton(menuHolder.GetObject(), settings);
  CreateOnBoarding(root, menuHolder.GetObject());
  // Under the overlays and dialogs.
  CreateCallControlPanel(root);
  CreateInvitePopup(root, *party.controller);
  CreateGameSettingsPopUps(root);
  CreatePlayerCardInspectors(root);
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

// Passes the builder functions on without calling them, so no screen exists yet when this returns.
void AddScreens(engine::App& app) {
  AddBootSceneBuilder(app, BuildBootScreen);
  AddMainSceneBuilder(app, BuildMenuScreens);
}

}  // namespace game
