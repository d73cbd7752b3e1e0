#pragma once

#include "engine/component.h"

namespace game {

class OtherPlayerCardInspectorUI;
class SelfPlayerCardInspectorUI;

// Opens the inspector a tapped party card asks for.
class PlayerCardInspectorController : public engine::Component {
 public:
  static PlayerCardInspectorController* I();

  SelfPlayerCardInspectorUI* selfPlayerCardInspectorUI = nullptr;
  OtherPlayerCardInspectorUI* otherPlayerCardInspectorUI = nullptr;

  void OnClickedInspectPlayerCardButton_Me();
  // `playerIndex` is the player's slot index.
  void OnClickedInspectPlayerCardButton_Other(int playerIndex);

 protected:
  void Awake() override;
};

}  // namespace game
