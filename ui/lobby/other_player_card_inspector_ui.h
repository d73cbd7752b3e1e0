#pragma once

#include "core/app/phase_subscription.h"
#include "engine/component.h"
#include "net/player_ref.h"
#include "ui/lobby/hub_subscription.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Text;
}

namespace game {

class PlayerObject;
class PlayerPictureUI;
struct PlayerCardConfig;

// The inspector of another player's card: name and picture, and for the host a kick button.
class OtherPlayerCardInspectorUI : public engine::Component {
 public:
  engine::SceneObject* holder = nullptr;
  engine::ui::Text* playerNameText = nullptr;
  PlayerPictureUI* pictureUI = nullptr;
  engine::SceneObject* kickButton = nullptr;
  // Null once the player has left; the record is never read after that.
  PlayerObject* inspectedPlayer = nullptr;

  void ConfigAndShow(const PlayerCardConfig& config);
  void ShowUi();
  void HideUi();
  void OnClickedCloseButton();
  void OnClickedKickButton();

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Subscribe();
  void Unsubscribe();
  // Closes the inspector when its player is no longer in the room.
  void OnRoomChanged();

  bool started_ = false;
  PhaseSubscription phase_;
  HubSubscription hub_{this};
  net::PlayerRef inspectedRef_;
};

}  // namespace game
