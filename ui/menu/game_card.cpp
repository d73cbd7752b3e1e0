/*
 * Runs one game's card: fills in its texts and picture, types the texts out on the first focus,
 * and fades the picture away over a video preview while the card has focus. OnFocusChange takes
 * the focus and either applies it at once or leaves it for OnEnable. ApplyFocus clears the
 * previous run and starts PlayPreview as a routine; CleanUp undoes it when focus is lost or the
 * card is disabled. Apart from that, GameCardSelectionLook follows the animator's Open flag to
 * show the frame.
 */
#include "ui/menu/game_card.h"

#include <algorithm>

#include "core/app/game_data.h"
#include "core/app/game_manager.h"
#include "core/room/event_manager.h"
#include "engine/animator.h"
#include "engine/app.h"
#include "engine/render/texture.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/typewriter.h"
#include "engine/ui/ui_tweens.h"
#include "engine/video_player.h"
#include "ui/menu/menu_bg_glow.h"

namespace game {

// Reckons with 0.04 seconds per character at speed 1, counting decoded characters rather than
// bytes. Twenty characters in 0.5 seconds need 0.8 / 0.5 = 1.6. Empty text counts as one
// character, and a zero duration is raised to 0.01 to keep the division valid.
float GameCard::CalculateTypewriterSpeedForDuration(const std::string& text, float duration) {
  const size_t length = engine::text::DecodeUtf8Lossy(text).size();
  const float typingTime = length == 0 ? 0.04f : 0.04f * static_cast<float>(length);
  return std::clamp(typingTime / std::max(duration, 0.01f), 0.1f, 200.0f);
}

void GameCard::Awake() {
  if (gameNameTypeWriter) gameNameTypeWriter->SetHidden();
  if (gamePlayerAmountTypeWriter) gamePlayerAmountTypeWriter->SetHidden();
}

void GameCard::Configure(GameData* data) {
  // The data is taken once: later calls, even with other data, only reset the lock sign and the
  // text positions.
  if (!didSetGameData && data) {
    didSetGameData = true;
    gameData = data;
    if (gameNameText) gameNameText->text = data->GameName;
    if (gameImage && data->gameImage && !data->gameImage->Empty())
      gameImage->sprite = engine::Sprite::FromTexture(engine::Texture::FromImage(*data->gameImage));
    if (player) {
      player->clipName = data->gameVideo;
      player->clip = data->gameImage;
      // The preview shows the picture at the picture's own size, not blurred to the target's.
      const engine::Image* clip = data->gameImage.get();
      auto& target = player->targetTexture;
      if (clip && !clip->Empty() && target && !target->IsRenderTarget() &&
          (target->Width() != clip->width || target->Height() != clip->height)) {
        // target is a reference, so this replaces the player's own texture. The raw image holds
        // its own pointer and must be moved to the new one, or it would go on showing the old.
        target = std::make_shared<engine::Texture>(clip->width, clip->height);
        if (auto* raw = player->GetObject().GetComponent<engine::ui::RawImage>())
          raw->texture = target;
      }
    }
    if (playerCountText)
      playerCountText->text =
          std::to_string(data->minPlayers) + "-" + std::to_string(data->maxPlayers) + " Players";
  }
  if (lockedGameIndicator) lockedGameIndicator->SetActive(false);
  if (gameNameText)
    if (auto* r = gameNameText->GetRectTransform()) r->SetAnchoredPosition(gameNameNormalPos);
  if (playerCountText)
    if (auto* r = playerCountText->GetRectTransform())
      r->SetAnchoredPosition(playerCountTextNormalPos);
}

void GameCard::OnFocusChange(bool focus) {
  isFocus = focus;
  if (IsActiveAndEnabled()) {
    ApplyFocus();
  } else {
    // An inactive card only remembers the request; OnEnable applies it with the latest isFocus.
    _pendingFocusApply = true;
  }
}

void GameCard::SetSelected(bool isSelected) {
  if (!anim) return;
  // The two flags are always opposites. GameCardSelectionLook reads Open, so a renamed flag must
  // change there too.
  anim->SetBool("Open", isSelected);
  anim->SetBool("Close", !isSelected);
}

bool GameCard::PlayerActive() const {
  return player && player->IsActiveAndEnabled();
}

void GameCard::KillFade() {
  if (fadeTween) fadeTween.Kill();
  fadeTween = {};
}

void GameCard::StopPreview() {
  if (_playCo) StopRoutine(_playCo);
  _playCo = 0;
}

void GameCard::CleanUp() {
  // The fade is killed before the alpha is reset, or it would go on lowering it.
  KillFade();
  StopPreview();
  _waitingFirstFrame = false;
  _gotFirstFrame = false;
  if (gameImage) gameImage->SetAlpha(1);
  if (PlayerActive()) player->Stop();
}

void GameCard::ApplyFocus() {
  _pendingFocusApply = false;
  // A repeated focus also comes through here, so the old fade and routine must end before new ones
  // start.
  KillFade();
  StopPreview();
  if (!isFocus) {
    CleanUp();
    return;
  }
  if (auto* events = GetApp().Singleton<EventManager>()) events->InvokeGameCardFocused(this);
  if (MenuBgGlow* glow = MenuBgGlow::I()) glow->OnGameCardOnFocusChange(this);
  if (gameImage) gameImage->SetAlpha(1);
  _playCo = StartRoutine(PlayPreview());
  // Typed once per card; later focuses leave the texts as they are.
  if (!didShowTypewriterAnimation) {
    didShowTypewriterAnimation = true;
    if (gameNameTypeWriter)
      gameNameTypeWriter->StartTyping(CalculateTypewriterSpeedForDuration(
          gameData ? gameData->GameName : std::string(), gameNameDuration));
    if (gamePlayerAmountTypeWriter) gamePlayerAmountTypeWriter->StartTyping(8, 0.3f);
  }
}

// Prepares the video, plays it, waits for a first frame and then fades the picture out. Focus and
// activity are checked again after the waits, since both can change between frames.
engine::Routine GameCard::PlayPreview() {
  _waitingFirstFrame = true;
  _gotFirstFrame = false;
  if (player) player->ClearTarget();
  if (PlayerActive()) {
    player->Stop();
    player->Prepare();
  }
  while (isFocus && IsActiveAndEnabled() && PlayerActive() && !player->IsPrepared())
    co_await engine::NextFrame();
  if (!isFocus || !IsActiveAndEnabled() || !PlayerActive()) co_return;
  player->Play();
  // Limits the wait: when the time runs out, the fade starts even without a frame. Unscaled time
  // keeps a slowed or paused game from stretching it.
  float left = firstFrameTimeout;
  while (left > 0 && isFocus && IsActiveAndEnabled() && !_gotFirstFrame) {
    co_await engine::NextFrame();
    left -= GetApp().GetTime().unscaledDeltaTime;
  }
  if (isFocus && IsActiveAndEnabled() && gameImage) {
    fadeTween = engine::ui::TweenAlpha(*gameImage, 0, fadeDuration)
                    .SetDelay(fadeDelay)
                    .SetEase(engine::Ease::InQuad);
  }
  _waitingFirstFrame = false;
}

void GameCard::OnEnable() {
  if (!_subscribed) {
    GameManager* manager = gm ? gm : GameManager::I();
    if (manager) {
      subscribedTo_ = manager;
      phaseHandle_ = manager->OnGamePhaseChange.Add([this](GamePhase p) { OnPhase(p); });
    }
    if (player) {
      player->sendFrameReadyEvents = true;
      frameHandle_ = player->frameReady.Add([this](engine::VideoPlayer&) {
        // Frames count only while PlayPreview is waiting, so others can't set the flag.
        if (_waitingFirstFrame) _gotFirstFrame = true;
      });
    }
    _subscribed = true;
  }
  // Comes after the subscriptions, so the preview's first frame can't be missed.
  if (_pendingFocusApply) ApplyFocus();
}

void GameCard::OnDisable() {
  Unsubscribe();
  CleanUp();
}

void GameCard::OnDestroy() {
  Unsubscribe();
}

void GameCard::Unsubscribe() {
  // OnDisable and OnDestroy both call this; the flag makes the second call do nothing.
  if (!_subscribed) return;
  _subscribed = false;
  if (subscribedTo_ && subscribedTo_ == GameManager::I())
    subscribedTo_->OnGamePhaseChange.Remove(phaseHandle_);
  subscribedTo_ = nullptr;
  // The player may be destroyed before the card.
  if (player && !player->IsDestroyed()) {
    player->frameReady.Remove(frameHandle_);
    player->sendFrameReadyEvents = false;
  }
}

// Game and End clear isFocus, so a later phase doesn't bring the preview back until the card is
// focused again. In other phases a focused card starts its preview anew.
void GameCard::OnPhase(GamePhase phase) {
  if (phase == GamePhase::Game || phase == GamePhase::End)
    OnFocusChange(false);
  else
    OnFocusChange(isFocus);
}

void GameCardSelectionLook::Update() {
  if (!anim || !frame) return;
  const int open = anim->GetBool("Open") ? 1 : 0;
  // Tweens start only when the flag differs from the one last shown, not on each frame.
  if (open == shown_) return;
  shown_ = open;
  // Ends tweens still running on the frame, so a quick reversal doesn't leave opposite ones
  // competing.
  GetApp().Tweens().KillTarget(&frame->GetObject());
  engine::ui::TweenAlpha(*frame, open ? 1.0f : 0.0f, duration).SetUpdate(true);
  if (auto* rect = frame->GetRectTransform())
    engine::ui::TweenScale(*rect, open ? 1.0f : 0.96f, duration)
        .SetEase(engine::Ease::OutBack)
        .SetUpdate(true);
}

}  // namespace game
