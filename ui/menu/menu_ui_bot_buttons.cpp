/*
 * Runs the menu's bottom bar: clicks flip the switch or resize the friends panel with tweens that
 * share one id, and outside events choose what is offered. Card focus picks the action holder, and
 * a lobby connection stores the room code. Phase changes turn that stored room into a rejoin
 * offer. Event handlers are held only while the component is enabled, and each source is
 * remembered so that it can be released again.
 */
#include "ui/menu/menu_ui_bot_buttons.h"

#include "core/app/game_data.h"
#include "core/app/game_manager.h"
#include "core/room/event_manager.h"
#include "core/session/match_maker.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/scene_object.h"
#include "engine/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "net/network_runner.h"
#include "ui/menu/game_card.h"

namespace game {

namespace {

void SetShown(engine::SceneObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

void SetShown(engine::ui::Graphic* graphic, bool shown) {
  if (graphic) graphic->GetObject().SetActive(shown);
}

// The graphic a button tints: its target, or the one on its node.
engine::ui::Graphic* ButtonGraphic(engine::ui::Button* button) {
  if (!button) return nullptr;
  if (button->targetGraphic) return button->targetGraphic;
  return button->GetObject().GetComponent<engine::ui::Graphic>();
}

}  // namespace

void MenuUIBotButtons::Start() {
  started_ = true;
  Subscribe();
}

void MenuUIBotButtons::OnEnable() {
  // An enable that comes before Start does nothing, because Start makes the first subscription;
  // later enables renew what OnDisable dropped.
  if (!started_) return;
  Subscribe();
}

void MenuUIBotButtons::OnDisable() {
  Unsubscribe();
  KillMyTweens();
}

// A null source pointer means "not subscribed", so a repeated call adds no second handler, and a
// singleton that was absent is tried again on the next enable.
void MenuUIBotButtons::Subscribe() {
  if (!events_) {
    if (EventManager* em = EventManager::I()) {
      events_ = em;
      em->OnGameCardFocused.Add(this, [this](GameCard* card) { OnOnGameSelected(card); });
    }
  }
  if (!session_) {
    if (MatchMaker* mm = MatchMaker::I()) {
      session_ = mm;
      mm->onLobbyConnected.Add(this, [this](bool host) { OnonLobbyConnected(host); });
    }
  }
  // Last: hidden with the menu panel, this missed the phase changes since, and the one that
  // shows the panel again is being raised now and reaches only the handlers added before it.
  phase_.Resubscribe("MenuUIBotButtons", [this](GamePhase p) { OnGamePhaseChange(p); });
}

void MenuUIBotButtons::Unsubscribe() {
  phase_.Unsubscribe();
  // The remembered pointer is used only while it is still the live singleton, so a manager that
  // has since gone or been replaced is not dereferenced.
  if (events_ && events_ == EventManager::I()) events_->OnGameCardFocused.RemoveAll(this);
  if (session_ && session_ == MatchMaker::I()) session_->onLobbyConnected.RemoveAll(this);
  events_ = nullptr;
  session_ = nullptr;
}

void MenuUIBotButtons::KillMyTweens() {
  // The id is a class-wide constant, so this stops a button punch as well as the panel's tweens.
  GetApp().Tweens().Kill(TweenId);
}

void MenuUIBotButtons::Punch(engine::SceneObject* object) {
  if (!object) return;
  engine::ui::RectTransform* rect = engine::ui::RectOf(*object);
  if (!rect) return;
  // A punch that is cut short would leave the scale off; start each one from rest.
  GetApp().Tweens().KillTarget(object);
  object->GetTransform().localScale = glm::vec3(1);
  engine::ui::TweenPunchScale(*rect, {0.05f, 0, 0}, 0.5f, 1, 1)
      .SetEase(engine::Ease::OutBack)
      .SetId(TweenId);
}

void MenuUIBotButtons::OnClickSwitchButton() {
  // The flag flips first and everything below reads the new mode. From the initial true, the first
  // click shows the friends button on green together with the world icon, which stands for the
  // mode the next click returns to.
  isMatchmakingUi = !isMatchmakingUi;
  SetShown(friendsIcon, isMatchmakingUi);
  SetShown(worldIcon, !isMatchmakingUi);
  SetShown(matchmakingButton, isMatchmakingUi);
  SetShown(playWithFriendButton, !isMatchmakingUi);
  Punch(isMatchmakingUi ? matchmakingButton : playWithFriendButton);
  if (SwitchBg) SwitchBg->color = isMatchmakingUi ? ourBlue : ourGreen;
}

void MenuUIBotButtons::OpenPlayWithFriends() {
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
  // Without this, opening during a close would leave two sets of tweens pulling the same size,
  // position and alpha in opposite directions.
  KillMyTweens();
  isOpen = true;
  // The open and close buttons are enabled in turn, so a panel that is already open cannot be
  // opened again by this button.
  if (playWithFriendsButton) playWithFriendsButton->SetInteractable(false);
  if (friendsCloseImage) friendsCloseImage->raycastTarget = true;
  if (playWithFriendsRect) {
    engine::ui::TweenSizeDelta(*playWithFriendsRect, OpenPanelSize, animDuration)
        .SetEase(ease)
        .SetId(TweenId);
    engine::ui::TweenAnchorPos(*playWithFriendsRect, OpenPanelPosition, animDuration)
        .SetEase(ease)
        .SetId(TweenId);
  }
  if (switchCanvasGroup) {
    // Hidden under the open panel: no touches for it.
    switchCanvasGroup->interactable = false;
    switchCanvasGroup->blocksRaycasts = false;
    engine::ui::TweenAlpha(*switchCanvasGroup, 0, animDuration).SetEase(ease).SetId(TweenId);
  }
  if (engine::ui::Graphic* g = ButtonGraphic(playWithFriendsButton))
    engine::ui::TweenColor(*g, friendsOpenColor, animDuration).SetId(TweenId);
  if (friendsCloseImage)
    if (engine::ui::RectTransform* icon = friendsCloseImage->GetRectTransform())
      engine::ui::TweenRotationZ(*icon, 0, animDuration).SetId(TweenId);
  if (friendsCloseButton) friendsCloseButton->SetInteractable(true);
  // The closed label vanishes at once, while the title and content wait a third of the duration,
  // about 0.17 s of 0.5 s, so the two texts do not overlap.
  if (playWithFriendsText) playWithFriendsText->SetAlpha(0);
  if (joinOrHostARoomText)
    engine::ui::TweenAlpha(*joinOrHostARoomText, 1, animDuration)
        .SetDelay(animDuration / 3)
        .SetId(TweenId);
  if (friendsContentGroup) {
    // Touches are accepted from the start of the fade, not from its end.
    friendsContentGroup->interactable = true;
    friendsContentGroup->blocksRaycasts = true;
    engine::ui::TweenAlpha(*friendsContentGroup, 1, animDuration)
        .SetDelay(animDuration / 3)
        .SetId(TweenId);
  }
}

void MenuUIBotButtons::ClosePlayWithFriend() {
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
  // This also ends a delayed content fade-in from a recent open, which would otherwise raise the
  // alpha again after it is zeroed below.
  KillMyTweens();
  isOpen = false;
  if (playWithFriendsButton) playWithFriendsButton->SetInteractable(true);
  if (friendsCloseImage) friendsCloseImage->raycastTarget = false;
  if (playWithFriendsRect) {
    engine::ui::TweenSizeDelta(*playWithFriendsRect, ClosedPanelSize, animDuration)
        .SetEase(ease)
        .SetId(TweenId);
    engine::ui::TweenAnchorPos(*playWithFriendsRect, ClosedPanelPosition, animDuration)
        .SetEase(ease)
        .SetId(TweenId);
  }
  if (switchCanvasGroup) {
    switchCanvasGroup->interactable = true;
    switchCanvasGroup->blocksRaycasts = true;
    engine::ui::TweenAlpha(*switchCanvasGroup, 1, animDuration).SetEase(ease).SetId(TweenId);
  }
  if (engine::ui::Graphic* g = ButtonGraphic(playWithFriendsButton))
    engine::ui::TweenColor(*g, friendsClosedColor, animDuration).SetId(TweenId);
  if (friendsCloseImage)
    if (engine::ui::RectTransform* icon = friendsCloseImage->GetRectTransform())
      engine::ui::TweenRotationZ(*icon, 180, animDuration).SetId(TweenId);
  if (friendsCloseButton) friendsCloseButton->SetInteractable(false);
  if (playWithFriendsText)
    engine::ui::TweenAlpha(*playWithFriendsText, 1, animDuration)
        .SetDelay(animDuration / 3)
        .SetId(TweenId);
  if (joinOrHostARoomText) joinOrHostARoomText->SetAlpha(0);
  // The content is cut rather than faded, so its buttons are not seen outside the shrinking panel.
  if (friendsContentGroup) {
    friendsContentGroup->alpha = 0;
    friendsContentGroup->interactable = false;
    friendsContentGroup->blocksRaycasts = false;
  }
}

void MenuUIBotButtons::OnOnGameSelected(GameCard* card) {
  GameManager* phases = GameManager::I();
  // Focus changes count only in the Menu phase and while the phase subscription is held.
  if (!phase_.Subscribed() || !phases || phases->currentGamePhase != GamePhase::Menu) return;
  if (!card || !card->gameData) {
    engine::LogWarning("MenuUIBotButtons: focused card has no game data");
    return;
  }
  const int index = static_cast<int>(card->gameData->cardType);
  // Checked before any holder is hidden, so a type without a holder leaves the current buttons in
  // place; with three holders, type 3 is refused.
  if (index < 0 || index >= static_cast<int>(cardActionButtonsHolders.size())) {
    engine::LogWarning("MenuUIBotButtons: no action holder for card type " + std::to_string(index));
    return;
  }
  for (engine::SceneObject* holder : cardActionButtonsHolders) SetShown(holder, false);
  SetShown(cardActionButtonsHolders[static_cast<size_t>(index)], true);
}

void MenuUIBotButtons::OnonLobbyConnected(bool /*isHost*/) {
  MatchMaker* mm = MatchMaker::I();
  // Other kinds of connection leave the stored code and the private-room flag as they were.
  if (mm && (mm->localPlayerLobbyConnectType == PlayerLobbyConnectType::Host ||
             mm->localPlayerLobbyConnectType == PlayerLobbyConnectType::WithCode)) {
    // Only a room that a re-join can reach is offered again.
    lastSessionRoomCode = mm->ReJoinCode();
    isConnectedPrivateRoom = !lastSessionRoomCode.empty();
    if (!mm->Runner()) engine::LogWarning("MenuUIBotButtons: connected without a session runner");
  }
  // Any new connection withdraws the pending offer; a later Menu or Lobby phase may raise it again
  // from the private-room flag.
  hasLastSession = false;
}

void MenuUIBotButtons::OnGamePhaseChange(GamePhase phase) {
  if (phase == GamePhase::Menu) {
    // The two holders get opposite values, so the rejoin offer takes the place of host and join.
    // They use the flag as it stood on entry: an offer raised in the Lobby phase is seen at the
    // next Menu phase.
    SetShown(joinOrHostARoomHolder, !hasLastSession);
    SetShown(jointLastSessionHolder, hasLastSession);
  }
  if (phase == GamePhase::Menu || phase == GamePhase::Lobby) {
    // The test matters because closing plays a haptic and restarts the tweens even on a closed
    // panel.
    if (isOpen) ClosePlayWithFriend();
    if (isConnectedPrivateRoom) hasLastSession = true;
  }
}

void MenuUIBotButtons::OnClickedRejoinButton() {
  // The flag is cleared below, so a second click does not start another join.
  if (!hasLastSession) return;
  if (MatchMaker* mm = MatchMaker::I()) mm->TryJoinLastSession(lastSessionRoomCode);
  hasLastSession = false;
  SetShown(jointLastSessionHolder, false);
}

void MenuUIBotButtons::OnClickedCloseRejoinButton() {
  hasLastSession = false;
  // Clearing hasLastSession alone would not be enough, since the next Menu or Lobby phase would
  // set it again from this flag.
  isConnectedPrivateRoom = false;
  SetShown(joinOrHostARoomHolder, true);
  SetShown(jointLastSessionHolder, false);
  ClosePlayWithFriend();
}

}  // namespace game
