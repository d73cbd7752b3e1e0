/*
 * Lets the local player edit the nickname and avatar kept in UserData. Typing only validates the
 * name; closing the panel stores it through ApplyName, while an avatar tap is stored at once. In
 * the Lobby phase of a running session both choices also go out as RPCs on the local PlayerObject.
 * Subscriptions start in Start, are dropped in OnDisable and are taken again on a later enable,
 * and their handlers keep the picture and the avatar menu in step with the stored data.
 */
#include "ui/lobby/self_player_card_inspector_ui.h"

#include "core/app/game_manager.h"
#include "core/app/user_data.h"
#include "core/room/event_manager.h"
#include "core/room/player_object.h"
#include "core/session/match_maker.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "net/network_runner.h"
#include "ui/lobby/avatar_select_ui.h"
#include "ui/lobby/lobby_session.h"
#include "ui/lobby/player_picture_ui.h"
#include "ui/menu/confirm_dialog.h"

namespace game {

// Gives a profile without a nickname a generated one with a two-digit number, such as "Player42",
// so that Start has a stored name to put in the field.
void SelfPlayerCardInspectorUI::Awake() {
  if (UserData::HasNickname()) return;
  std::string error;
  UserData::TrySetNickname(engine::text::Format("Player{0}", GetApp().GetRandom().Range(10, 99)),
                           error);
  ShowError(error);
}

void SelfPlayerCardInspectorUI::Start() {
  // Set before subscribing, so that later OnEnable calls subscribe again; an OnEnable that runs
  // before Start does nothing.
  started_ = true;
  Subscribe();
  if (playerNameInputField)
    playerNameInputField->onValueChanged.Add(
        this, [this](const std::string& text) { OnNameValueChanged(text); });
  RefreshPicture();
  // Filled without notifying, because a notification would reach OnNameValueChanged and count as
  // an edit by the player.
  if (playerNameInputField) playerNameInputField->SetTextWithoutNotify(UserData::Nickname());
  if (placeHolderText) placeHolderText->text = UserData::Nickname();
}

void SelfPlayerCardInspectorUI::OnEnable() {
  if (started_) Subscribe();
}

void SelfPlayerCardInspectorUI::OnDisable() {
  Unsubscribe();
}

void SelfPlayerCardInspectorUI::Subscribe() {
  // The handler ignores which phase it is given: each phase notification closes the panel.
  phase_.Subscribe("SelfPlayerCardInspectorUI", [this](GamePhase) { HideUi(); });
  // Begin can return null; the phase and profile subscriptions are made regardless.
  if (EventManager* hub = hub_.Begin())
    hub->OnPlayerUpdated.Add(this, [this] {
      RefreshPicture();
      UpdateAvatarImagesMenu();
    });
  // The flag keeps a repeated Subscribe from adding a second handler to the profile event, which
  // outlives this component's enabled periods.
  if (!userDataSubscribed_) {
    userDataSubscribed_ = true;
    UserData::OnUserDataChanged().Add(this, [this] { RefreshPicture(); });
  }
}

void SelfPlayerCardInspectorUI::Unsubscribe() {
  phase_.Unsubscribe();
  hub_.End();
  if (userDataSubscribed_) UserData::OnUserDataChanged().RemoveAll(this);
  userDataSubscribed_ = false;
}

void SelfPlayerCardInspectorUI::RefreshPicture() {
  // Player ID 0 asks for the plain avatar without the call overlay.
  if (playerPicture) playerPicture->ConfigCard(UserData::PlayerAvatarIndex(), false, false, 0);
}

void SelfPlayerCardInspectorUI::ShowUi() {
  // Cleared on each opening, so that closing without typing skips ApplyName and sends nothing.
  didChangeName = false;
  ValidateName();
  if (holder) holder->SetActive(true);
  UpdateAvatarImagesMenu();
  if (scrollRect) {
    scrollRect->SetVerticalNormalizedPosition(1);
    scrollRect->SetHorizontalNormalizedPosition(0);
  }
  engine::LogInfo("NickName" + UserData::Nickname());
  // Leaving only makes sense with a session running, so the button follows the runner's presence.
  if (leaveRoomButton) leaveRoomButton->SetActive(SessionRunner() != nullptr);
  if (playerNameInputField) playerNameInputField->SetTextWithoutNotify(UserData::Nickname());
  if (placeHolderText) placeHolderText->text = UserData::Nickname();
}

void SelfPlayerCardInspectorUI::HideUi() {
  if (holder) holder->SetActive(false);
}

void SelfPlayerCardInspectorUI::OnNameValueChanged(const std::string&) {
  didChangeName = true;
  ValidateName();
}

// An empty string means no error and disables the text, so callers can pass on the result of a
// check unconditionally.
void SelfPlayerCardInspectorUI::ShowError(const std::string& error) {
  if (!errorText) return;
  errorText->text = error;
  errorText->SetEnabled(!error.empty());
}

// Checks the field's current text and shows the outcome without storing anything.
void SelfPlayerCardInspectorUI::ValidateName() {
  if (!playerNameInputField) return;
  std::string error;
  UserData::IsValidNickname(playerNameInputField->GetText(), error);
  ShowError(error);
}

void SelfPlayerCardInspectorUI::OnClickedCloseButton() {
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
  if (didChangeName) {
    ApplyName();
    // An invalid entry goes back to the stored name.
    if (placeHolderText) placeHolderText->text = UserData::Nickname();
    if (playerNameInputField) playerNameInputField->SetTextWithoutNotify(UserData::Nickname());
  }
  // Runs after the field is back on the stored name, so a rejected entry is no longer what gets
  // checked.
  ValidateName();
  HideUi();
  if (errorText) errorText->SetEnabled(false);
}

// Stores the typed name first and only then announces it. A refused name returns early, so neither
// the room nor the hub hears of it.
void SelfPlayerCardInspectorUI::ApplyName() {
  if (!playerNameInputField) return;
  std::string error;
  if (!UserData::TrySetNickname(playerNameInputField->GetText(), error)) {
    ShowError(error);
    return;
  }
  if (placeHolderText) placeHolderText->text = UserData::Nickname();
  // Outside the Lobby phase the name changes only in the local profile.
  if (SessionRunner() && CurrentPhase() == GamePhase::Lobby)
    if (PlayerObject* me = PlayerObject::Local()) me->Rpc_SetNickname(UserData::Nickname(), false);
  if (EventManager* hub = EventManager::I()) hub->InvokePlayerUpdated();
  ShowError("");
}

// Rebuilds the menu in three passes whose order matters: clear all, mark the stored avatar, then
// lock those of other players. With 2 stored and others wearing 2 and 5, button 2 is selected and
// then locked, and button 5 is locked.
void SelfPlayerCardInspectorUI::UpdateAvatarImagesMenu() {
  for (AvatarSelectUI* choice : avatarSelectUIs)
    if (choice) choice->SetUnselected();
  const int stored = UserData::PlayerAvatarIndex();
  const int count = static_cast<int>(avatarSelectUIs.size());
  // The stored index may lie outside the menu, for example 12 with ten buttons; then no choice is
  // marked.
  if (stored >= 0 && stored < count && avatarSelectUIs[stored])
    avatarSelectUIs[stored]->SetSelected();
  if (!SessionRunner() || CurrentPhase() != GamePhase::Lobby) return;
  for (PlayerObject* other : OtherRoomPlayers()) {
    const int avatar = other->AvatarIndex;
    if (avatar >= 0 && avatar < count && avatarSelectUIs[avatar])
      avatarSelectUIs[avatar]->SetLocked();
  }
}

void SelfPlayerCardInspectorUI::OnClickedSetAvatarImageButton(int avatarIndex) {
  UserData::PlayerAvatarIndex(avatarIndex);
  if (SessionRunner() && CurrentPhase() == GamePhase::Lobby)
    if (PlayerObject* me = PlayerObject::Local()) me->Rpc_SetAvatarIndex(avatarIndex);
  if (EventManager* hub = EventManager::I()) hub->InvokePlayerUpdated();
  // Called directly too, so the menu is redrawn even when there is no hub.
  UpdateAvatarImagesMenu();
}

void SelfPlayerCardInspectorUI::OnClickLeaveRoom() {
  if (!SessionRunner()) return;
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
  ConfirmDialog* dialog = ConfirmDialog::I();
  if (!dialog) return;
  dialog->Show("You are about to leave the lobby!",
               [] {
                 // The session is looked up again because it may have ended while the dialog was
                 // open. The callback captures nothing, so it does not depend on this component
                 // still existing.
                 if (net::NetworkRunner* runner = SessionRunner())
                   runner->Shutdown(true, net::ShutdownReason::Ok);
               },
               {});
}

}  // namespace game
