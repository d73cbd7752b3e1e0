#pragma once

// The menu screens as the main scene builds them, on a session peer's portrait screen: the
// menu panel (shown in Menu and Lobby) holding the main menu, the back button, the connecting
// overlay and the disconnect panel.

#include <string>

#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "ui/menu/main_menu_factory.h"
#include "ui/menu/placeholder_widgets.h"
#include "ui/menu/shell_factory.h"
#include "ui/menu/ui_menu.h"

namespace game::menutest {

// Paths of the main menu's nodes below `root` ("Canvas/MainMenu" or, inside the menu panel,
// "Canvas/UIMenuHolder/MainMenu").
struct MenuPaths {
  std::string root = "Canvas/MainMenu";
  std::string HostJoin() const { return root + "/HostJoin"; }
  std::string JoinOrHost() const { return HostJoin() + "/GameActions/JoinOrHost"; }
  std::string Row() const { return JoinOrHost() + "/Row"; }
  std::string Switch() const { return Row() + "/Switch"; }
  std::string Find() const { return Row() + "/MatchmakingButton"; }
  std::string Friends() const { return Row() + "/PlayWithFriends"; }
  std::string Panel() const { return Friends() + "/Panel"; }
  std::string Host() const { return Panel() + "/Content/HostButton"; }
  std::string OpenJoin() const { return Panel() + "/Content/JoinButton"; }
  std::string CloseFriends() const { return Panel() + "/CloseButton"; }
  std::string Single() const { return JoinOrHost() + "/SinglePlayerButton"; }
  std::string RejoinBlock() const { return HostJoin() + "/GameActions/RejoinBlock"; }
  std::string Rejoin() const { return RejoinBlock() + "/RejoinButton"; }
  std::string CloseRejoin() const { return RejoinBlock() + "/CloseRejoinButton"; }
  std::string GameActions() const { return HostJoin() + "/GameActions"; }
  std::string RateUs() const { return HostJoin() + "/RateUsActions"; }
  std::string Popup() const { return root + "/JoinPopup"; }
  std::string Field() const { return Popup() + "/Card/CodeField"; }
  std::string Join() const { return Popup() + "/Card/JoinButton"; }
  std::string ClosePopup() const { return Popup() + "/Card/CloseButton"; }
};

inline constexpr const char* kOverlay = "Canvas/ConnectingOverlay";
inline constexpr const char* kOverlayCard = "Canvas/ConnectingOverlay/Card";
inline constexpr const char* kOverlayMessage = "Canvas/ConnectingOverlay/Card/Message";
inline constexpr const char* kWaitDetails = "Canvas/ConnectingOverlay/Card/WaitDetails";
inline constexpr const char* kWaitTime = "Canvas/ConnectingOverlay/Card/WaitDetails/WaitTime";
inline constexpr const char* kEstimated = "Canvas/ConnectingOverlay/Card/WaitDetails/Estimated";
inline constexpr const char* kCancel = "Canvas/ConnectingOverlay/Card/CancelButton";
inline constexpr const char* kBack = "Canvas/BackButton";
inline constexpr const char* kBackPopup = "Canvas/BackPopup";
inline constexpr const char* kBackText = "Canvas/BackPopup/Card/Message";
inline constexpr const char* kBackYes = "Canvas/BackPopup/Card/YesButton";
inline constexpr const char* kBackNo = "Canvas/BackPopup/Card/NoButton";
inline constexpr const char* kDisconnectPanel = "Canvas/DisconnectPanel";

// Builds the screens in `app` (whose managers exist) and returns the main menu's paths.
inline MenuPaths BuildMenuScreens(engine::App& app) {
  engine::App::Scope scope(app);
  engine::ui::Canvas& canvas = engine::ui::CreateCanvas(app, "Canvas");
  engine::SceneObject& root = canvas.GetObject();
  engine::ui::RectTransform& holder = Placeholder::FullNode(root, "UIMenuHolder");
  root.CreateChild("Ui_Menu").AddComponent<Ui_Menu>().UIMenuHolder = &holder.GetObject();
  CreateMainMenu(holder.GetObject());
  CreateBackButton(root);
  CreateConnectingOverlay(root);
  CreateDisconnectPanel(root);
  return MenuPaths{"Canvas/UIMenuHolder/MainMenu"};
}

}  // namespace game::menutest
