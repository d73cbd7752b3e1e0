/*
 * Follows the MatchMaker's failure events and shows a text for them on a panel, unless the end was
 * intended or needs no text. The handlers choose the text, set it with SetMessage and open the
 * panel through ShowDisconnectUI, whose flag decides about the store button. Start keeps the
 * MatchMaker and the subscription handles that Unsubscribe needs later.
 */
#include "ui/menu/disconnect_ui.h"

#include <algorithm>
#include <cctype>

#include "core/app/game_manager.h"
#include "core/session/match_maker.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/platform_os.h"
#include "engine/scene_object.h"
#include "engine/ui/text.h"

namespace game {
namespace {

// An empty text counts as blank too, since all_of holds for an empty range. The unsigned char
// matters because isspace is undefined for negative values.
bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

DisconnectUI* DisconnectUI::I() {
  return ScreenHook<DisconnectUI>();
}

// The numbers are the values of net::ShutdownReason, cast in OnShutdown, so renumbering that enum
// would silently change the texts. 17 has no case, and OnShutdown returns before asking for it.
std::optional<std::string> DisconnectUI::ShutdownText(int reasonCode) {
  switch (reasonCode) {
    case 1:
      return "Internal Error.";
    case 2:
      return "Incompatible Configuration.";
    case 3:
      return "Server already exists.";
    case 4:
      return "Host disconnected.";
    case 5:
      return "Game closed.";
    case 6:
      return "Room doesn't exists.";
    case 7:
      return "Max players reached.";
    case 8:
      return "Invalid region.";
    case 9:
      return "Room name already exists.";
    case 10:
      return "Room is full.";
    case 11:
      return "Invalid authentication.";
    case 12:
      return "Custom authentication failed.";
    case 13:
      return "Authentication ticket expired.";
    case 14:
      return "Server Cloud timeout.";
    case 15:
      return "You are already in server. Try to reconnect.";
    case 16:
      return "Invalid arguments.";
    case 18:
      return "Connection timeout.";
    case 19:
      return "Kicked by host.";
    case 20:
      return "Operation timeout.";
    case 21:
      return "Operation canceled.";
    case 22:
      return "Too many tries from your network. Please wait a minute and try again.";
    default:
      return std::nullopt;
  }
}

void DisconnectUI::Awake() {
  GetApp().SetSingleton<DisconnectUI>(this);
  // Registered under the interface as well, for callers that know only IDisconnectPanel.
  GetApp().SetSingleton<IDisconnectPanel>(this);
}

void DisconnectUI::Start() {
  MatchMaker* mm = MatchMaker::I();
  if (!mm) {
    engine::LogWarning("DisconnectUI: no MatchMaker to follow");
    return;
  }
  subscribedTo_ = mm;
  failedHandle_ = mm->OnConnectionFailed.Add([this](net::ShutdownReason r) { OnShutdown(r); });
  mismatchHandle_ =
      mm->OnVersionMismatch.Add([this](VersionMismatchType t) { OnVersionMismatch(t); });
  authHandle_ = mm->OnNimbraAuthenticationFailed.Add(
      [this](const NimbraAuthFailure& f) { OnAuthenticationFailed(f); });
}

void DisconnectUI::OnDisable() {
  Unsubscribe();
}

void DisconnectUI::Unsubscribe() {
  // Compared with the current MatchMaker before use, as the saved one may no longer exist.
  // Clearing the pointer afterwards makes a second call harmless.
  if (subscribedTo_ && subscribedTo_ == MatchMaker::I()) {
    subscribedTo_->OnConnectionFailed.Remove(failedHandle_);
    subscribedTo_->OnVersionMismatch.Remove(mismatchHandle_);
    subscribedTo_->OnNimbraAuthenticationFailed.Remove(authHandle_);
  }
  subscribedTo_ = nullptr;
}

void DisconnectUI::SetMessage(const std::string& message) {
  if (disconnectMessage) disconnectMessage->text = message;
}

// The order of the checks matters: an intended end closes the panel whatever the reason is, and
// only what passes the later checks gets a text.
void DisconnectUI::OnShutdown(net::ShutdownReason reason) {
  MatchMaker* mm = MatchMaker::I();
  if (mm && mm->IsIntentionalEndShutdown()) {
    HideDisconnectUI();
    return;
  }
  const int code = static_cast<int>(reason);
  GameManager* gm = GameManager::I();
  // Leaves the panel as it stands, neither opened nor closed. Because this comes before the Ok
  // check, an Ok shutdown during the End phase doesn't switch to Menu here.
  if (code == 17 || (gm && gm->currentGamePhase == GamePhase::End)) return;
  if (reason == net::ShutdownReason::Ok) {
    HideDisconnectUI();
    if (gm) gm->ChangeGameState(GamePhase::Menu);
    return;
  }
  std::optional<std::string> text = ShutdownText(code);
  // A code without a text is logged and doesn't open the panel, which would otherwise show an old
  // message.
  if (!text) {
    engine::LogError("DisconnectUI: shutdown reason " + std::to_string(code) + " is out of range");
    return;
  }
  SetMessage(*text);
  ShowDisconnectUI(false);
}

void DisconnectUI::OnVersionMismatch(VersionMismatchType type) {
  switch (type) {
    case VersionMismatchType::ClientOutdated:
      SetMessage(clientOutdatedMessage);
      // Only this case offers the store button: updating the local app can't help when the host is
      // the outdated one.
      ShowDisconnectUI(true);
      return;
    case VersionMismatchType::HostOutdated:
      SetMessage(hostOutdatedMessage);
      ShowDisconnectUI(false);
      return;
  }
  engine::LogError("DisconnectUI: unknown version mismatch " +
                   std::to_string(static_cast<int>(type)));
}

// The event wired in Start always passes a failure, so the empty case is for direct callers. A
// failure's own message wins unless it is blank; a CountryBlocked failure with only spaces in it
// shows countryBlockedMessage.
void DisconnectUI::OnAuthenticationFailed(const std::optional<NimbraAuthFailure>& failure) {
  bool store = false;
  if (!failure) {
    SetMessage(authenticationFailedMessage);
  } else {
    const bool blocked = failure->Code == NimbraAuthFailureCode::CountryBlocked;
    const std::string& fallback = blocked ? countryBlockedMessage : authenticationFailedMessage;
    SetMessage(IsBlank(failure->Message) ? fallback : failure->Message);
    store = failure->Code == NimbraAuthFailureCode::ClientVersionUnsupported;
  }
  ShowDisconnectUI(store);
}

// Shows the name as given, without a lookup in ShutdownText.
void DisconnectUI::OnDisconnectedFromServer(const std::string& reasonName) {
  MatchMaker* mm = MatchMaker::I();
  if (mm && mm->IsIntentionalEndShutdown()) {
    HideDisconnectUI();
    return;
  }
  SetMessage(reasonName);
  ShowDisconnectUI(false);
}

void DisconnectUI::ShowDisconnectUI(bool showStoreLink) {
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::MediumImpact);
  if (disconnectPanel) disconnectPanel->SetActive(true);
  // Set on each showing, so the button doesn't linger from an earlier failure.
  if (updateAppButton) updateAppButton->SetActive(showStoreLink);
}

void DisconnectUI::HideDisconnectUI() {
  if (disconnectPanel) disconnectPanel->SetActive(false);
}

void DisconnectUI::OnDisconnectButtonClicked() {
  if (GameManager* gm = GameManager::I()) gm->ChangeGameState(GamePhase::Menu);
  HideDisconnectUI();
}

void DisconnectUI::OnClickUpdateApp() {
  engine::OsBridge& os = GetApp().GetPlatform().OsBridge();
  // The query is appended here, so storePageAddress must not carry one of its own.
  os.OpenUrl(storePageAddress + "?id=" + os.PackageName());
}

void DisconnectUI::OpenIosStore() {
  // Joined without a separator, so iosStoreAddress must end exactly where the identifier begins.
  GetApp().GetPlatform().OsBridge().OpenUrl(iosStoreAddress + iosAppId);
}

}  // namespace game
