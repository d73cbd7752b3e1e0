#pragma once

#include "core/app/phase_subscription.h"
#include "engine/component.h"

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
  bool started_ = false;
  PhaseSubscription phase_;
};

}  // namespace game
