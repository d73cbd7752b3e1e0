#pragma once

#include "engine/component.h"

namespace engine {
class SceneObject;
}

namespace game {

class OnBoarding_CharacterSelection;
class PlayerPictureUI;
class SelfPlayerCardInspectorUI;

// One avatar choice of the self inspector, and of the onboarding's character step: its picture,
// a border while chosen and a lock while another player in the lobby wears it.
class AvatarSelectUI : public engine::Component {
 public:
  int index = 0;
  PlayerPictureUI* playerPicture = nullptr;
  engine::SceneObject* selectedBorder = nullptr;
  engine::SceneObject* lockedIcon = nullptr;
  bool isLocked = false;
  // The onboarding's character step takes the choice instead of the inspector.
  bool isOnboarding = false;
  SelfPlayerCardInspectorUI* inspectorUI = nullptr;
  OnBoarding_CharacterSelection* onboarding = nullptr;

  void OnClicked();
  void SetSelected();
  void SetUnselected();
  void SetLocked();

 protected:
  void Start() override;
};

}  // namespace game
