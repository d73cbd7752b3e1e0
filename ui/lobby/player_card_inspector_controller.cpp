/*
 * Routes a tap on a party card to the right inspector: the self inspector is simply shown, while
 * the other one is first given a fresh copy of the tapped player's data. Awake registers the
 * component as an app singleton, so cards reach it through I() without holding a pointer.
 */
#include "ui/lobby/player_card_inspector_controller.h"

#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "ui/lobby/other_player_card_inspector_ui.h"
#include "ui/lobby/player_card_ui.h"
#include "ui/lobby/self_player_card_inspector_ui.h"

namespace game {

// Null when there is no current app, so callers check the result before use.
PlayerCardInspectorController* PlayerCardInspectorController::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<PlayerCardInspectorController>() : nullptr;
}

void PlayerCardInspectorController::Awake() {
  GetApp().SetSingleton<PlayerCardInspectorController>(this);
}

void PlayerCardInspectorController::OnClickedInspectPlayerCardButton_Me() {
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
  if (selfPlayerCardInspectorUI) selfPlayerCardInspectorUI->ShowUi();
}

void PlayerCardInspectorController::OnClickedInspectPlayerCardButton_Other(int playerIndex) {
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
  // A card keeps just an index, so the player is looked up at the tap. If nobody has that index
  // any more, nothing opens.
  PlayerObject* player = PlayerRegistry::First(
      [playerIndex](PlayerObject* p) { return static_cast<int>(p->Index) == playerIndex; });
  if (!player || !otherPlayerCardInspectorUI) return;
  PlayerCardConfig config;
  config.NickName = player->Nickname->Value();
  config.AvatarPictureIndex = player->AvatarIndex;
  config.IsHostCard = player->Index == 0;
  config.IsReadyToPlay = player->isPlayerReadyForGame;
  config.PlayerIndex = player->Index;
  config.PlayerRef = player->Ref;
  otherPlayerCardInspectorUI->ConfigAndShow(config);
}

}  // namespace game
