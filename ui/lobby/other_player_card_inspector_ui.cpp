#include "ui/lobby/other_player_card_inspector_ui.h"

#include "core/room/lobby_info.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/scene_object.h"
#include "engine/ui/text.h"
#include "ui/lobby/lobby_session.h"
#include "ui/lobby/player_card_ui.h"
#include "ui/lobby/player_picture_ui.h"

namespace game {

void OtherPlayerCardInspectorUI::Start() {
  started_ = true;
  phase_.Subscribe("OtherPlayerCardInspectorUI", [this](GamePhase) { HideUi(); });
}

void OtherPlayerCardInspectorUI::OnEnable() {
  if (started_) phase_.Subscribe("OtherPlayerCardInspectorUI", [this](GamePhase) { HideUi(); });
}

void OtherPlayerCardInspectorUI::OnDisable() {
  phase_.Unsubscribe();
}

void OtherPlayerCardInspectorUI::ConfigAndShow(const PlayerCardConfig& config) {
  if (playerNameText) playerNameText->text = config.NickName;
  if (pictureUI) pictureUI->ConfigCard(config.AvatarPictureIndex, false, false, 0);
  inspectedPlayer = PlayerRegistry::GetPlayer(config.PlayerRef);
  if (kickButton) kickButton->SetActive(IsSessionHost());
  ShowUi();
}

void OtherPlayerCardInspectorUI::ShowUi() {
  if (holder) holder->SetActive(true);
}

void OtherPlayerCardInspectorUI::HideUi() {
  if (holder) holder->SetActive(false);
}

void OtherPlayerCardInspectorUI::OnClickedCloseButton() {
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
  HideUi();
}

void OtherPlayerCardInspectorUI::OnClickedKickButton() {
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
  if (!IsSessionHost()) return;
  LobbyInfo* lobby = LobbyInfo::I();
  // The record may have gone since the inspector opened.
  if (lobby && inspectedPlayer &&
      PlayerRegistry::GetPlayer(inspectedPlayer->Ref) == inspectedPlayer)
    lobby->KickPlayer(inspectedPlayer->Ref);
  HideUi();
}

}  // namespace game
