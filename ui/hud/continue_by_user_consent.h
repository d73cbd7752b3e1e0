#pragma once

#include <functional>
#include <vector>

#include "engine/component.h"

namespace engine {
class SceneObject;
}

namespace game {

class InGameUserDataContainer;
class PlayerPictureUI;

// One slot of the consent strip: a player's picture, shown once the player has tapped continue.
class UI_UserConsentElement : public engine::Component {
 public:
  PlayerPictureUI* playerPic = nullptr;
  const InGameUserDataContainer* container = nullptr;
};

// The strip of player pictures that pop in one by one as players tap continue.
class UI_ContinueByUserConsent : public engine::Component {
 public:
  // Makes a slot under the given parent (the strip's slot template).
  std::function<UI_UserConsentElement&(engine::SceneObject& parent)> slotTemplate;
  engine::SceneObject* holder = nullptr;
  std::vector<UI_UserConsentElement*> liveElements;

  // One hidden picture per record, in order; the strip shows when there is more than one.
  void ConfigPictures(const std::vector<const InGameUserDataContainer*>& records);
  // Pops in the picture of that record (the same object), if it has a slot.
  void UserChecked(const InGameUserDataContainer* record);
  void ResetChecks();
};

}  // namespace game
