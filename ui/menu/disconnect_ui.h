#pragma once

#include <optional>
#include <string>

#include "core/session/nimbra_auth_client.h"
#include "core/session/session_screens.h"
#include "core/session/session_types.h"
#include "engine/component.h"
#include "engine/event.h"
#include "net/net_types.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Text;
}

namespace game {

class MatchMaker;

// The panel that turns connection failures into user texts, with an OK button back to the
// menu and, where an update would help, a store-page button.
class DisconnectUI : public engine::Component, public IDisconnectPanel {
 public:
  // The last one created.
  static DisconnectUI* I();

  engine::SceneObject* disconnectPanel = nullptr;
  engine::ui::Text* disconnectMessage = nullptr;
  engine::SceneObject* updateAppButton = nullptr;
  std::string clientOutdatedMessage =
      "Version Mismatch, your version is outdated.\nPlease update the app to the latest "
      "version.";
  std::string hostOutdatedMessage =
      "Version Mismatch, host version is outdated.\nPlease ask the host to update the app to "
      "the latest version.";
  std::string countryBlockedMessage = "This service is not available in your region.";
  std::string authenticationFailedMessage =
      "Could not authenticate. Please check your connection and try again.";
  // Store pages: the address takes the package identifier as its `id` query value.
  std::string storePageAddress = "https://store.example/apps/details";
  std::string iosStoreAddress = "https://apps.example/app/id";
  std::string iosAppId = "0";

  // The user text of a failure reason; none for ok, host migration and unknown codes.
  static std::optional<std::string> ShutdownText(int reasonCode);

  void OnShutdown(net::ShutdownReason reason);
  void OnVersionMismatch(VersionMismatchType type);
  void OnAuthenticationFailed(const std::optional<NimbraAuthFailure>& failure);
  void OnDisconnectedFromServer(const std::string& reasonName);

  void ShowDisconnectUI(bool showStoreLink);
  void HideDisconnectUI() override;
  void OnDisconnectButtonClicked();
  void OnClickUpdateApp();
  void OpenIosStore();

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;

 private:
  void SetMessage(const std::string& message);
  void Unsubscribe();

  MatchMaker* subscribedTo_ = nullptr;
  int failedHandle_ = 0, mismatchHandle_ = 0, authHandle_ = 0;
};

}  // namespace game
