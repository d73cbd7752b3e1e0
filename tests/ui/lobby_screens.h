#pragma once

// Session peers (the real session manager on a loopback cloud) with the lobby screens as the
// main scene builds them, on a 1080 x 1920 portrait screen: the party cards, the lobby block
// with the phase switcher that shows it, the invite popup, the game-settings popups, the
// inspectors, the disconnect panel (which takes a peer that left back to the menu) and the
// confirmation dialog. The test mini-game stands behind the drawing and band games, so a start
// really loads a game.

#include <memory>
#include <string>
#include <vector>

#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "core/room/screen_hooks.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/inspect.h"
#include "engine/ui/rect_transform.h"
#include "tests/room/test_game.h"
#include "tests/session/session_fixture.h"
#include "ui/lobby/lobby_factories.h"
#include "ui/lobby/ui_lobby.h"
#include "ui/menu/placeholder_widgets.h"
#include "ui/menu/shell_factory.h"

namespace game::lobbytest {

inline constexpr const char* kRoomName = "Canvas/Lobby/RoomName";
inline constexpr const char* kLobbyUI = "Canvas/Lobby/LobbyUI";
inline constexpr const char* kStart =
    "Canvas/Lobby/LobbyUI/GameActions/StartButtonHolder/StartButton";
inline constexpr const char* kStartHolder = "Canvas/Lobby/LobbyUI/GameActions/StartButtonHolder";
inline constexpr const char* kSwitch = "Canvas/Lobby/LobbyUI/GameActions/ReadySwitch";
inline constexpr const char* kKnob = "Canvas/Lobby/LobbyUI/GameActions/ReadySwitch/Knob";
inline constexpr const char* kRefusal = "Canvas/Lobby/LobbyUI/RequirementError";
inline constexpr const char* kInviteButton = "Canvas/UIMenuHolder/TopSection/InviteButton";
inline constexpr const char* kInvite = "Canvas/InvitePopup";
inline constexpr const char* kFrame = "Canvas/InvitePopup/Frame";
inline constexpr const char* kSelf = "Canvas/SelfInspector";
inline constexpr const char* kOther = "Canvas/OtherInspector";
inline constexpr int kDrawIt = 0;
inline constexpr int kPaintHide = 2;
inline constexpr int kSnake = 6;
inline constexpr int kBand = 12;

// Card `i` of the strip: 0 is the own card, then the other players in registry order.
inline std::string Card(int i) {
  return "Canvas/UIMenuHolder/TopSection/Party/Slot" + std::to_string(i) + "/Card";
}
inline std::string PopUp(const std::string& gameKey) {
  return "Canvas/GameSettings/" + gameKey;
}

// Toasts, recorded.
struct Notices : IPeerNotifications {
  std::vector<std::string> lines;
  void ShowNotification(const std::string& message, NotificationBgColor color) override {
    lines.push_back(std::to_string(static_cast<int>(color)) + " " + message);
  }
};

class LobbyFixture : public sessiontest::SessionFixture {
 public:
  LobbyFixture() : SessionFixture({{"eu", 20}}) {}
  // The Apps outlive this fixture's members.
  ~LobbyFixture() override {
    for (auto& p : peers_) p->app->SetSingleton<IPeerNotifications>(nullptr);
  }

  sessiontest::SessionPeer& AddLobbyPeer(const std::string& nickname) {
    sessiontest::SessionPeer& p = AddPeer(nickname);
    engine::App& app = *p.app;
    {
      engine::App::Scope scope(app);
      app.GetScreen().width = 1080;
      app.GetScreen().height = 1920;
      roomtest::RegisterTestGame(app);
      notices_.push_back(std::make_unique<Notices>());
      app.SetSingleton<IPeerNotifications>(notices_.back().get());
      engine::ui::Canvas& canvas = engine::ui::CreateCanvas(app, "Canvas");
      engine::SceneObject& root = canvas.GetObject();
      engine::ui::RectTransform& holder = Placeholder::FullNode(root, "UIMenuHolder");
      PartyPanel party = CreatePartyPanel(holder.GetObject(), root);
      Ui_Lobby& lobby = CreateLobbyScreen(root, party.topSection);
      CreateUiManager(root, {nullptr, &lobby});
      CreateInvitePopup(root, *party.controller);
      CreateGameSettingsPopUps(root);
      CreatePlayerCardInspectors(root);
      CreateDisconnectPanel(root);
      CreateConfirmDialog(root);
    }
    Frame();
    return p;
  }
  // Hosts a private room and waits until the lobby shows; with `closeInvite` the invite popup
  // that opens for a fresh host is closed again.
  std::string Host(sessiontest::SessionPeer& p, bool closeInvite = false) {
    std::string code = HostRoom(p);
    EXPECT_TRUE(StepUntil([&] { return p.Phase() == GamePhase::Lobby; }));
    Seconds(0.5);
    if (closeInvite) {
      EXPECT_TRUE(engine::ui::Press(*p.app, std::string(kFrame) + "/CloseButton"));
      Seconds(0.4);
    }
    return code;
  }
  void Join(sessiontest::SessionPeer& p, const std::string& code) {
    JoinRoom(p, code);
    EXPECT_TRUE(StepUntil([&] { return p.Phase() == GamePhase::Lobby; }));
    EXPECT_TRUE(StepUntil([&] {
      for (auto& q : peers_)
        if (q->Runner() && q->RoomPlayers() != static_cast<int>(Running().size())) return false;
      return true;
    }));
    Seconds(0.5);
  }
  std::vector<sessiontest::SessionPeer*> Running() {
    std::vector<sessiontest::SessionPeer*> out;
    for (auto& q : peers_)
      if (q->Runner()) out.push_back(q.get());
    return out;
  }
  static Notices& NoticesOf(sessiontest::SessionPeer& p) {
    return *static_cast<Notices*>(p.app->Singleton<IPeerNotifications>());
  }
  // The peer's own record.
  static PlayerObject* Me(sessiontest::SessionPeer& p) {
    return p.In([] { return PlayerObject::Local(); });
  }
  // Controllers the test game spawned on the peer.
  static size_t Loads(sessiontest::SessionPeer& p) {
    return p.app->State<roomtest::GameLog>().CountPrefix("HostConfigGame");
  }
  static size_t Haptic(sessiontest::SessionPeer& p, const char* preset) {
    return p.app->GetPlatform().Haptics().CallCount(std::string("Play ") + preset);
  }

 private:
  std::vector<std::unique_ptr<Notices>> notices_;
};

}  // namespace game::lobbytest
