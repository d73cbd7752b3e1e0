// Failure texts of the disconnect panel and the shared confirmation dialog, pressed
// through the UI event path.

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "core/app/game_manager.h"
#include "core/session/match_maker.h"
#include "engine/platform.h"
#include "engine/platform_os.h"
#include "engine/ui/inspect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/ui/ui_fixture.h"
#include "ui/menu/confirm_dialog.h"
#include "ui/menu/disconnect_ui.h"

namespace game {
namespace {

// Builds a bare panel by hand and sends failures through the match maker's events, so the texts
// are tested without a session or the real menu layout.
class DisconnectUiTest : public UiFixture {
 protected:
  // The game manager and match maker are created before the panel's component, following the
  // member order below. The panel's pointers are then filled in before the first step, so no frame
  // runs with them unset.
  DisconnectUiTest()
      : gm(app.CreateObject("GameManager").AddComponent<GameManager>()),
        mm(app.CreateObject("MatchMaker").AddComponent<MatchMaker>()),
        ui(app.CreateObject("DisconnectUI").AddComponent<DisconnectUI>()) {
    ui.disconnectPanel = &Box("Panel", 0, 0, 1000, 1000).GetObject();
    ui.disconnectMessage = &engine::ui::AddNode(*ui.disconnectPanel, "Message")
                                .GetObject()
                                .AddComponent<engine::ui::Text>();
    ui.updateAppButton = &engine::ui::AddNode(*ui.disconnectPanel, "Update").GetObject();
    // Starts hidden, so a visible panel in a test is the work of the event just sent.
    ui.disconnectPanel->SetActive(false);
    Step();
  }
  bool PanelShown() const { return ui.disconnectPanel->ActiveSelf(); }
  bool StoreShown() const { return ui.updateAppButton->ActiveSelf(); }
  const std::string& Message() const { return ui.disconnectMessage->text; }
  // Leaves a "-" that none of the failure texts equals. If it is still there afterwards, the
  // handler wrote nothing.
  void Reset() {
    ui.HideDisconnectUI();
    ui.disconnectMessage->text.assign(1, '-');
  }
  GameManager& gm;
  MatchMaker& mm;
  DisconnectUI& ui;
};

TEST_F(DisconnectUiTest, EveryShutdownReasonShowsItsText) {
  // Plain numbers are used so that the table pins the codes themselves and not just the enum's
  // names. Code 17 is left out here because it shows nothing, as checked further down.
  const struct {
    int code;
    const char* text;
  } cases[] = {{1, "Internal Error."},
               {2, "Incompatible Configuration."},
               {3, "Server already exists."},
               {4, "Host disconnected."},
               {5, "Game closed."},
               {6, "Room doesn't exists."},
               {7, "Max players reached."},
               {8, "Invalid region."},
               {9, "Room name already exists."},
               {10, "Room is full."},
               {11, "Invalid authentication."},
               {12, "Custom authentication failed."},
               {13, "Authentication ticket expired."},
               {14, "Server Cloud timeout."},
               {15, "You are already in server. Try to reconnect."},
               {16, "Invalid arguments."},
               {18, "Connection timeout."},
               {19, "Kicked by host."},
               {20, "Operation timeout."},
               {21, "Operation canceled."},
               {22, "Too many tries from your network. Please wait a minute and try again."}};
  // The phase matters: during End these same reasons would show nothing.
  gm.ChangeGameState(GamePhase::Lobby);
  for (const auto& c : cases) {
    Reset();
    // Switched on beforehand, so each row proves that a connection failure actively hides the
    // store button rather than finding it hidden.
    ui.updateAppButton->SetActive(true);
    mm.OnConnectionFailed.Invoke(static_cast<net::ShutdownReason>(c.code));
    EXPECT_EQ(Message(), c.text) << "code " << c.code;
    EXPECT_TRUE(PanelShown()) << "code " << c.code;
    EXPECT_FALSE(StoreShown()) << "code " << c.code;
  }
  // Unknown codes and host migration show nothing.
  for (int code : {17, 23, -1}) {
    Reset();
    mm.OnConnectionFailed.Invoke(static_cast<net::ShutdownReason>(code));
    EXPECT_FALSE(PanelShown()) << "code " << code;
    EXPECT_EQ(Message(), "-") << "code " << code;
  }
  // None of the codes above moves the game out of the lobby; with a failure panel up, that waits
  // for the player's OK.
  EXPECT_EQ(gm.currentGamePhase, GamePhase::Lobby);
}

// Three ways to end without a panel: a shutdown with reason Ok, any failure during the End phase,
// and a shutdown marked as intended.
TEST_F(DisconnectUiTest, OkReturnsQuietlyAndTheEndScreenOrTheHostsEndShutdownShowNothing) {
  gm.ChangeGameState(GamePhase::Lobby);
  mm.OnConnectionFailed.Invoke(net::ShutdownReason::Ok);
  EXPECT_FALSE(PanelShown());
  EXPECT_EQ(gm.currentGamePhase, GamePhase::Menu);

  gm.ChangeGameState(GamePhase::Game);
  gm.ChangeGameState(GamePhase::End);
  // In the End phase even Ok, which led from the lobby to the menu above, leaves the phase alone
  // so the end screen stays.
  mm.OnConnectionFailed.Invoke(net::ShutdownReason::RoomIsFull);
  mm.OnConnectionFailed.Invoke(net::ShutdownReason::Ok);
  EXPECT_FALSE(PanelShown());
  EXPECT_EQ(gm.currentGamePhase, GamePhase::End);

  gm.ChangeGameState(GamePhase::Menu);
  ui.ShowDisconnectUI(false);
  // The mark has to be set before the failure arrives. The phase is Menu again by now, so the End
  // rule cannot be what keeps the panel hidden.
  mm.MarkIntentionalEndShutdown();
  mm.OnConnectionFailed.Invoke(net::ShutdownReason::ConnectionRefused);
  EXPECT_FALSE(PanelShown());
  EXPECT_NE(Message(), "Kicked by host.");
}

// A message sent with the failure wins over the built-in text, while the store button depends on
// the failure code alone.
TEST_F(DisconnectUiTest, VersionAndLoginFailuresPickTheirTextAndStoreButton) {
  const std::string generic = "Could not authenticate. Please check your connection and try again.";
  const struct {
    // A message made only of blanks counts as missing: " \n" for a blocked country falls back to
    // that code's own text, and "\t" for an invalid package to the generic one. Only the
    // unsupported client version brings up the store button.
    NimbraAuthFailureCode code;
    const char* message;
    std::string expected;
    bool store;
  } cases[] = {
      {NimbraAuthFailureCode::ClientVersionUnsupported, "", generic, true},
      {NimbraAuthFailureCode::ClientVersionUnsupported, "Update me", "Update me", true},
      {NimbraAuthFailureCode::CountryBlocked, "Not here", "Not here", false},
      {NimbraAuthFailureCode::CountryBlocked, " \n",
       "This service is not available in your region.", false},
      {NimbraAuthFailureCode::InvalidPackage, "\t", generic, false},
      {NimbraAuthFailureCode::NetworkOrServerError, "Down", "Down", false},
  };
  for (const auto& c : cases) {
    Reset();
    NimbraAuthFailure f(c.code, "CODE", c.message);
    mm.OnNimbraAuthenticationFailed.Invoke(f);
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ(Message(), c.expected) << NimbraAuthFailureCodeName(c.code);
    EXPECT_EQ(StoreShown(), c.store) << NimbraAuthFailureCodeName(c.code);
  }
  Reset();
  // With no failure details at all, the panel still opens with the generic text and no store
  // button.
  ui.OnAuthenticationFailed(std::nullopt);
  EXPECT_EQ(Message(), generic);
  EXPECT_FALSE(StoreShown());

  mm.OnVersionMismatch.Invoke(VersionMismatchType::ClientOutdated);
  EXPECT_EQ(Message(),
            "Version Mismatch, your version is outdated.\nPlease update the app to the latest "
            "version.");
  EXPECT_TRUE(StoreShown());
  // Sent without a reset, so it also shows that the store button left on by the previous mismatch
  // is taken away: updating this player's app would not help when the host is behind.
  mm.OnVersionMismatch.Invoke(VersionMismatchType::HostOutdated);
  EXPECT_EQ(Message(),
            "Version Mismatch, host version is outdated.\nPlease ask the host to update the app "
            "to the latest version.");
  EXPECT_FALSE(StoreShown());
  // Needed before the unknown type: the panel is still open from the mismatch above and would hide
  // the fact that nothing new was shown.
  Reset();
  mm.OnVersionMismatch.Invoke(static_cast<VersionMismatchType>(7));
  EXPECT_FALSE(PanelShown());
}

// The handlers are called directly here, since the panel built above has no clickable button
// components.
TEST_F(DisconnectUiTest, OkButtonGoesToTheMenuAndTheStoreButtonOpensThePage) {
  EXPECT_EQ(ScreenHook<IDisconnectPanel>(), &ui);
  gm.ChangeGameState(GamePhase::Lobby);
  mm.OnConnectionFailed.Invoke(net::ShutdownReason::RoomNotFound);
  ui.OnDisconnectButtonClicked();
  EXPECT_FALSE(PanelShown());
  EXPECT_EQ(gm.currentGamePhase, GamePhase::Menu);

  engine::OsBridge& os = app.GetPlatform().OsBridge();
  // The page address is built from the package name, so the name is set before the click.
  os.SetPackageName("com.example.party");
  ui.OnClickUpdateApp();
  // Fatal because calling back() on an empty list is undefined.
  ASSERT_FALSE(os.OpenedUrls().empty());
  EXPECT_EQ(os.OpenedUrls().back(), ui.storePageAddress + "?id=com.example.party");
}

// The dialog component sits on an object of its own, apart from the root it shows and hides, so
// closing the dialog does not switch off the component itself.
class ConfirmDialogTest : public UiFixture {
 protected:
  ConfirmDialogTest() : gm(app.CreateObject("GameManager").AddComponent<GameManager>()) {
    auto& rootRect = Box("Dialog", 0, 0, 1000, 1000);
    auto& yes = Box("Yes", 100, 100, 200, 100);
    auto& no = Box("No", 600, 100, 200, 100);
    // Moving the buttons under the root gives them the paths used below, such as
    // Canvas/Dialog/Yes, and makes them appear and vanish with it.
    yes.GetObject().SetParent(&rootRect.GetObject());
    no.GetObject().SetParent(&rootRect.GetObject());
    dialog = &app.CreateObject("ConfirmDialog").AddComponent<ConfirmDialog>();
    dialog->root = &rootRect.GetObject();
    dialog->messageText = &engine::ui::AddNode(rootRect.GetObject(), "Message")
                               .GetObject()
                               .AddComponent<engine::ui::Text>();
    dialog->yesButton = &yes.GetObject().AddComponent<engine::ui::Button>();
    dialog->cancelButton = &no.GetObject().AddComponent<engine::ui::Button>();
    Step();
  }
  GameManager& gm;
  ConfirmDialog* dialog;
  std::string log;
};

TEST_F(ConfirmDialogTest, ButtonsRunTheirCallbackOnceAndClose) {
  // The fixture never hides the root, so the dialog has done that itself by the end of the first
  // step.
  EXPECT_FALSE(dialog->root->ActiveSelf());
  // Replaced by the next call before anyone answers. The final log is "y" alone, so neither
  // callback of the first question runs, not even its cancel.
  dialog->Show(
      "first", [this] { log += "y1"; }, [this] { log += "c1"; });
  dialog->Show(
      "You are about to leave the game!", [this] { log += "y"; }, [this] { log += "c"; });
  Step();
  EXPECT_EQ(engine::ui::NodeText(app, "Canvas/Dialog/Message"), "You are about to leave the game!");
  ASSERT_TRUE(engine::ui::Press(app, "Canvas/Dialog/Yes"));
  Step();
  EXPECT_EQ(log, "y");
  EXPECT_FALSE(dialog->IsShowing());
  EXPECT_FALSE(dialog->root->ActiveSelf());

  // A null callback is allowed: pressing No just closes the dialog and leaves the log at "y".
  dialog->Show(
      "again", [this] { log += "y"; }, nullptr);
  Step();
  ASSERT_TRUE(engine::ui::Press(app, "Canvas/Dialog/No"));
  Step();
  EXPECT_EQ(log, "y");
  EXPECT_FALSE(dialog->IsShowing());
}

TEST_F(ConfirmDialogTest, AThrowingCallbackStillClosesAndAPhaseChangeDropsTheCallbacks) {
  // The exception must not escape from the click, or the test would fail here, and the dialog must
  // not stay open because of it.
  dialog->Show(
      "x", [] { throw std::runtime_error("boom"); }, nullptr);
  dialog->OnYesClicked();
  EXPECT_FALSE(dialog->IsShowing());

  dialog->Show(
      "x", [this] { log += "y"; }, nullptr);
  // The question belonged to the old phase, so the change closes it. A late click on Yes then
  // finds no callback to run and the log stays empty.
  gm.ChangeGameState(GamePhase::Lobby);
  EXPECT_FALSE(dialog->IsShowing());
  dialog->OnYesClicked();
  EXPECT_EQ(log, "");

  // A second dialog must not take over the shared instance, even after it has had frames to start.
  auto& second = app.CreateObject("Second").AddComponent<ConfirmDialog>();
  (void)second;
  Step(2);
  EXPECT_EQ(ConfirmDialog::I(), dialog);
}

}  // namespace
}  // namespace game
