/*
 * Shows one other player's name and picture, and closes itself when the phase subscription fires
 * or that player drops out of the registry. ConfigAndShow fills the widgets and remembers both the
 * player's reference and the record found for it; room events and the kick button later compare
 * the two before going on.
 */
#include "ui/lobby/other_player_card_inspector_ui.h"

#include "core/room/event_manager.h"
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
  // OnEnable does nothing until this is set, so the first subscription is made here and later
  // enables renew it.
  started_ = true;
  Subscribe();
}

void OtherPlayerCardInspectorUI::OnEnable() {
  if (started_) Subscribe();
}

void OtherPlayerCardInspectorUI::OnDisable() {
  Unsubscribe();
}

void OtherPlayerCardInspectorUI::Subscribe() {
  phase_.Subscribe("OtherPlayerCardInspectorUI", [this](GamePhase) { HideUi(); });
  if (EventManager* hub = hub_.Begin()) {
    hub->OnPlayerLeft.Add(this, [this] { OnRoomChanged(); });
    hub->OnPlayerUpdated.Add(this, [this] { OnRoomChanged(); });
  }
}

void OtherPlayerCardInspectorUI::Unsubscribe() {
  phase_.Unsubscribe();
  hub_.End();
}

void OtherPlayerCardInspectorUI::OnRoomChanged() {
  // A lookup that returns null or a different record counts as a departure. The pointers are
  // compared, not dereferenced.
  if (!inspectedPlayer || PlayerRegistry::GetPlayer(inspectedRef_) == inspectedPlayer) return;
  inspectedPlayer = nullptr;
  HideUi();
}

void OtherPlayerCardInspectorUI::ConfigAndShow(const PlayerCardConfig& config) {
  if (playerNameText) playerNameText->text = config.NickName;
  // Call support is passed as off, so the picture skips its call setup.
  if (pictureUI) pictureUI->ConfigCard(config.AvatarPictureIndex, false, false, 0);
  inspectedRef_ = config.PlayerRef;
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
  // Checked again at the tap, because the button's visibility was decided when the inspector
  // opened.
  if (!IsSessionHost()) return;
  LobbyInfo* lobby = LobbyInfo::I();
  // Looked up by reference: the record may have gone since the inspector opened.
  if (lobby && inspectedPlayer && PlayerRegistry::GetPlayer(inspectedRef_) == inspectedPlayer)
    lobby->KickPlayer(inspectedRef_);
  HideUi();
}

}  // namespace game
