/*
 * Covers the screen with a message while MatchMaker is hosting, joining or searching, driven by
 * the events it subscribes to in Start. A search also starts a clock that Update advances, and the
 * cancel button appears once a delay has passed. HideLoading resets the whole wait state, then
 * either triggers the animator or switches the panel off. A single primary instance does this
 * work, and duplicates destroy themselves in Awake.
 */
#include "ui/menu/network_connecting_ui.h"

#include <cmath>

#include "core/session/match_maker.h"
#include "engine/animator.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "engine/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"

namespace game {

NetworkConnectingUI* NetworkConnectingUI::I() {
  return ScreenHook<NetworkConnectingUI>();
}

std::string NetworkConnectingUI::FormatClock(int seconds) {
  // Minutes are not wrapped into hours: 125 gives "02:05" and 3725 gives "62:05".
  return engine::text::Format("{0:00}:{1:00}", seconds / 60, seconds % 60);
}

void NetworkConnectingUI::Awake() {
  engine::App& app = GetApp();
  if (auto* first = app.Singleton<NetworkConnectingUI>(); first && first != this) {
    app.Destroy(GetObject());
    return;
  }
  // A duplicate returns before this line, and the later callbacks test the flag so that it neither
  // subscribes nor kills the first instance's tweens.
  primary_ = true;
  app.SetSingleton<NetworkConnectingUI>(this);
  // Registered under the interface as well, which is how the menu controller finds the overlay
  // without knowing this class.
  app.SetSingleton<IConnectingOverlay>(this);
}

void NetworkConnectingUI::Start() {
  if (!primary_) return;
  // Done before the MatchMaker check, so the button is hidden even when there is nothing to
  // follow.
  SetCancel(false, false);
  if (cancelButton) cancelButton->onClick.Add(this, [this] { OnCancelButtonClicked(); });
  MatchMaker* mm = MatchMaker::I();
  if (!mm) {
    engine::LogWarning("NetworkConnectingUI: no MatchMaker to follow");
    return;
  }
  subscribedTo_ = mm;
  mm->onTryHostSession.Add(this, [this] { ShowLoading("Creating a room"); });
  mm->onTryJoinSession.Add(this, [this] { ShowLoading("Joining room"); });
  mm->onTryMatchmaking.Add(this, [this] { OnTryMatchmaking(); });
  mm->onMatchmakingResult.Add(this, [this](bool joined) { OnMatchmakingResult(joined); });
  // Shows nothing by itself; it only selects the message for the next unsuccessful matchmaking
  // result.
  mm->onMatchmakingLobbyPlayerWait.Add(this, [this] { _isLobbyRematchWait = true; });
  mm->onLobbyConnected.Add(this, [this](bool) { HideLoading(); });
  mm->OnConnectionFailed.Add(this, [this](net::ShutdownReason) { HideLoading(); });
  mm->OnVersionMismatch.Add(this, [this](VersionMismatchType) { HideLoading(); });
  mm->OnNimbraAuthenticationFailed.Add(this, [this](const NimbraAuthFailure&) { HideLoading(); });
}

void NetworkConnectingUI::OnDisable() {
  if (!primary_) return;
  Unsubscribe();
  KillWaitTextTweens();
}

void NetworkConnectingUI::Unsubscribe() {
  MatchMaker* mm = subscribedTo_;
  // Forgotten first, so a second call finds nothing to remove; the old pointer is used only if it
  // is still the live singleton.
  subscribedTo_ = nullptr;
  if (!mm || mm != MatchMaker::I()) return;
  mm->onTryHostSession.RemoveAll(this);
  mm->onTryJoinSession.RemoveAll(this);
  mm->onTryMatchmaking.RemoveAll(this);
  mm->onMatchmakingResult.RemoveAll(this);
  mm->onMatchmakingLobbyPlayerWait.RemoveAll(this);
  mm->onLobbyConnected.RemoveAll(this);
  mm->OnConnectionFailed.RemoveAll(this);
  mm->OnVersionMismatch.RemoveAll(this);
  mm->OnNimbraAuthenticationFailed.RemoveAll(this);
}

void NetworkConnectingUI::OnDestroy() {
  // The hide clip calls back into this component.
  if (primary_) GetApp().Tweens().Kill(HideTweenId);
}

double NetworkConnectingUI::Now() const {
  // Unscaled time keeps the wait clock and the cancel delay running while game time is slowed or
  // paused.
  return GetApp().GetTime().unscaledTime;
}

double NetworkConnectingUI::Elapsed() const {
  return Now() - _matchmakingWaitStartedAt;
}

void NetworkConnectingUI::SetWaitDetails(bool shown) {
  if (matchmakingWaitDetails) matchmakingWaitDetails->SetActive(shown);
}

void NetworkConnectingUI::SetCancel(bool shown, bool interactable) {
  if (!cancelButton) return;
  cancelButton->GetObject().SetActive(shown);
  cancelButton->SetInteractable(interactable);
}

void NetworkConnectingUI::KillWaitTextTweens() {
  GetApp().Tweens().Kill(WaitTextTweenId);
}

void NetworkConnectingUI::ShowLoading(const std::string& message) {
  ShowLoading(message, false);
}

void NetworkConnectingUI::ShowLoading(const std::string& message, bool canCancel) {
  // Callers that want the clock must set this flag again after the call. The cancel schedule is
  // deliberately not reset, because OnMatchmakingResult still needs it.
  _isShowingMatchmakingWait = false;
  SetWaitDetails(false);
  if (loadingMessage) loadingMessage->text = message;
  SetCancel(canCancel, canCancel);
  // A show during the hide clip wins over it.
  GetApp().Tweens().Kill(HideTweenId);
  if (panelGroup) {
    // A fade stopped part way leaves a low alpha and no raycast blocking, so both are restored.
    panelGroup->alpha = 1;
    panelGroup->blocksRaycasts = true;
  }
  if (connectingPanel) connectingPanel->SetActive(true);
}

void NetworkConnectingUI::HideLoading() {
  _isShowingMatchmakingWait = false;
  _isMatchmakingCancelScheduled = false;
  _isLobbyRematchWait = false;
  SetWaitDetails(false);
  KillWaitTextTweens();
  SetCancel(false, false);
  if (anim) {
    // With an animator the panel stays active here, and only the trigger is set.
    anim->SetTrigger("disable");
  } else if (connectingPanel) {
    connectingPanel->SetActive(false);
  }
}

void NetworkConnectingUI::PlayDisableClip() {
  engine::TweenManager& tweens = GetApp().Tweens();
  tweens.Kill(HideTweenId);
  if (!panelGroup) {
    if (connectingPanel) connectingPanel->SetActive(false);
    return;
  }
  // Fading out, it no longer holds back touches.
  panelGroup->blocksRaycasts = false;
  engine::ui::TweenAlpha(*panelGroup, 0, HideClipDuration)
      .SetUpdate(true)
      .SetId(HideTweenId)
      .OnComplete([this] {
        // Once the panel is off, its group is put back to full alpha and blocking, ready for the
        // next time it is activated.
        if (connectingPanel) connectingPanel->SetActive(false);
        if (panelGroup) {
          panelGroup->alpha = 1;
          panelGroup->blocksRaycasts = true;
        }
      });
}

void NetworkConnectingUI::OnTryMatchmaking() {
  _isLobbyRematchWait = false;
  ShowLoading("Finding match");
  // Must follow ShowLoading, which would switch the clock display off again.
  StartClock();
}

void NetworkConnectingUI::StartClock() {
  _isShowingMatchmakingWait = true;
  _matchmakingWaitStartedAt = Now();
  // The estimate is a random draw, not a measurement. It is only displayed, and it stays the same
  // until the clock is started anew.
  _estimatedWaitSeconds = GetApp().GetRandom().Range(25, 45);
  // No elapsed time equals -1, so the next Update is sure to write the text.
  _lastDisplayedWaitSeconds = -1;
  _isMatchmakingCancelScheduled = true;
  SetCancel(false, false);
  SetWaitDetails(true);
  WriteClock(0);
  // Old fades must end before the alpha is zeroed below, or they would keep writing to the same
  // texts.
  KillWaitTextTweens();
  for (engine::ui::Text* text : {matchmakingWaitInfoText, estimatedWaitTimeText}) {
    if (!text) continue;
    text->SetAlpha(0);
    engine::ui::TweenAlpha(*text, 1, WaitTextFadeDuration).SetUpdate(true).SetId(WaitTextTweenId);
  }
}

void NetworkConnectingUI::ApplyCancelRule() {
  if (!_isMatchmakingCancelScheduled) return;
  // Evaluated on each frame of the wait, so the button appears by itself when the delay is
  // reached. Once the schedule is cleared, the early return above keeps a pressed button from
  // being enabled again.
  const bool due = Elapsed() >= MatchmakingCancelDelay;
  SetCancel(due, due);
}

void NetworkConnectingUI::WriteClock(int elapsed) {
  if (matchmakingWaitInfoText) matchmakingWaitInfoText->text = FormatClock(elapsed);
  if (estimatedWaitTimeText)
    estimatedWaitTimeText->text = "Estimated: " + FormatClock(_estimatedWaitSeconds);
}

void NetworkConnectingUI::Update() {
  if (!_isShowingMatchmakingWait) return;
  ApplyCancelRule();
  // Rounded down to whole seconds, so 12.9 still reads as 12 and the texts are rebuilt about once
  // a second, not every frame.
  const int elapsed = static_cast<int>(std::floor(Elapsed()));
  if (elapsed != _lastDisplayedWaitSeconds) {
    _lastDisplayedWaitSeconds = elapsed;
    WriteClock(elapsed);
  }
}

void NetworkConnectingUI::OnMatchmakingResult(bool joined) {
  if (joined) {
    // A join without a running clock leaves whatever message is on screen.
    if (_isShowingMatchmakingWait) HideLoading();
    return;
  }
  // Read before ShowLoading, which clears the flag.
  const bool wasRunning = _isShowingMatchmakingWait;
  ShowLoading(_isLobbyRematchWait ? "Finding better players for you" : "Almost there..", false);
  if (!wasRunning) {
    StartClock();
    return;
  }
  // The start time is kept, so a search that has run for 40 seconds goes on from 00:40.
  // ApplyCancelRule then brings back a cancel button that was already due, in the same call that
  // hid it.
  _isShowingMatchmakingWait = true;
  SetWaitDetails(true);
  ApplyCancelRule();
  const int elapsed = static_cast<int>(std::floor(Elapsed()));
  _lastDisplayedWaitSeconds = elapsed;
  WriteClock(elapsed);
}

void NetworkConnectingUI::OnCancelButtonClicked() {
  // Blocks a second click while the cancellation is under way.
  if (cancelButton) cancelButton->SetInteractable(false);
  // Stopping the clock also stops Update from touching the button. The panel itself stays up with
  // the new message until HideLoading is called.
  _isShowingMatchmakingWait = false;
  _isMatchmakingCancelScheduled = false;
  SetWaitDetails(false);
  KillWaitTextTweens();
  if (loadingMessage) loadingMessage->text = "Cancelling";
  if (MatchMaker* mm = MatchMaker::I()) mm->CancelMatchmakingWait();
}

}  // namespace game
