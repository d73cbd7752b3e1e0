#pragma once

#include <string>
#include <vector>

#include "core/app/phase_subscription.h"
#include "engine/component.h"
#include "ui/lobby/hub_subscription.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class InputField;
class ScrollRect;
class Text;
}  // namespace engine::ui

namespace game {

class AvatarSelectUI;
class PlayerPictureUI;

// The inspector of the local player's own card: the nickname (checked as it is typed by the
// profile's nickname rules, stored on close), the avatar choices (those other players in the
// lobby wear are locked) and, in a room, the leave button.
class SelfPlayerCardInspectorUI : public engine::Component {
 public:
  engine::SceneObject* holder = nullptr;
  engine::ui::InputField* playerNameInputField = nullptr;
  engine::ui::Text* placeHolderText = nullptr;
  engine::ui::Text* errorText = nullptr;
  // Indexed by avatar index.
  std::vector<AvatarSelectUI*> avatarSelectUIs;
  engine::SceneObject* leaveRoomButton = nullptr;
  PlayerPictureUI* playerPicture = nullptr;
  engine::ui::ScrollRect* scrollRect = nullptr;
  bool didChangeName = false;

  void ShowUi();
  void HideUi();
  void OnClickedCloseButton();
  void OnClickLeaveRoom();
  void OnClickedSetAvatarImageButton(int avatarIndex);
  void OnNameValueChanged(const std::string& text);
  void UpdateAvatarImagesMenu();

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Subscribe();
  void Unsubscribe();
  void ValidateName();
  void ApplyName();
  void ShowError(const std::string& error);
  void RefreshPicture();

  bool started_ = false;
  bool userDataSubscribed_ = false;
  PhaseSubscription phase_;
  HubSubscription hub_{this};
};

}  // namespace game
