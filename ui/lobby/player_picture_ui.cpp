/*
 * Shows a player's picture with its call decorations: an outline, a disc that pulses with the
 * voice, a call icon and a muted-microphone mark. ConfigCard sets whose picture it is. Call events
 * bound in Start then make OnCallStateChanged read that player's state and ApplyCallState update
 * the widgets, while a disbanded lobby resets them directly. Update runs apart from the events and
 * just moves the pulse. CreatePlayerPicture builds the nodes and leaves the icon and microphone
 * pointers unset when no overlay is wanted.
 */
#include "ui/lobby/player_picture_ui.h"

#include <algorithm>
#include <cstdlib>

#include "call/local_video_call_controller.h"
#include "core/app/character_looks.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_tweens.h"
#include "ui/lobby/avatar_sprites.h"
#include "ui/menu/placeholder_widgets.h"

namespace game {

namespace P = Placeholder;

void PlayerPictureUI::ConfigCard(int avatar, bool ai, bool callSupported, int playerID) {
  avatarIndex = avatar;
  isAi = ai;
  isVideoCallSupported = callSupported;
  currentPlayerID = playerID;
  // Runs once, then not again until the flag is cleared by the call ending, this player leaving it
  // or the lobby disbanding. The object must already be active in the hierarchy, so a card has to
  // be shown before it is configured.
  if (GetObject().ActiveInHierarchy() && !isAi && isVideoCallEnabledForThisElement &&
      isVideoCallSupported && !didAttemptForConnection) {
    if (voicePulseTarget) voicePulseTarget->GetObject().SetActive(true);
    didAttemptForConnection = true;
    OnCallStateChanged();
  }
  if (!playerPictureImage || sprites.empty()) return;
  // Entry 0 serves AI players, or everyone when it is the sole sprite; human avatars start at 1.
  size_t entry = 0;
  if (!isAi && sprites.size() > 1) {
    // Indices come from the room; any value maps onto the avatars.
    const size_t avatars = sprites.size() - 1;
    // With 9 sprites there are 8 avatars: index 10 gives 1 + 10 % 8 = 3, and -3 gives 1 + 3 = 4.
    // Widening before taking the absolute value keeps the smallest int from overflowing.
    entry = 1 + static_cast<size_t>(std::llabs(static_cast<long long>(avatar))) % avatars;
  }
  playerPictureImage->sprite = sprites[entry];
}

void PlayerPictureUI::HideAvatarImage() {
  if (playerPictureImage) playerPictureImage->SetEnabled(false);
}

// Stores the number alone; the visible sprite is chosen in ConfigCard.
void PlayerPictureUI::SetAvatarIndex(int index) {
  avatarIndex = index;
}

void PlayerPictureUI::SetOutlineColorIndex(int index) {
  if (outlineImage) outlineImage->color = CharacterLookColorsOf(index).top;
}

void PlayerPictureUI::Start() {
  if (!isVideoCallEnabledForThisElement) return;
  // Kept so that OnDestroy can unsubscribe and can tell whether this controller is still the
  // current one.
  call_ = LocalVideoCallController::I();
  if (!call_) return;
  auto refresh = [this] { OnCallStateChanged(); };
  call_->OnVideoCallStarted.Add(this, refresh);
  // Clearing the flag lets a later ConfigCard do the call setup again for the next call.
  call_->OnVideoCallEnded.Add(this, [this] {
    didAttemptForConnection = false;
    OnCallStateChanged();
  });
  call_->OnPlayerJoinedToCall.Add(this, [this](int) { OnCallStateChanged(); });
  call_->OnPlayerLeftTheCall.Add(this, [this](int id) { OnPlayerLeftTheCall(id); });
  call_->OnLobbyDisbanded.Add(this, [this] { OnLobbyDisbanded(); });
  call_->OnPlayerInCallStateChanged.Add(this, [this](int, bool) { OnCallStateChanged(); });
  call_->OnPlayerVideoStateChanged.Add(this, [this](int, bool) { OnCallStateChanged(); });
  call_->OnPlayerMicStateChanged.Add(this, [this](int, bool) { OnCallStateChanged(); });
}

void PlayerPictureUI::OnDestroy() {
  // If the singleton is gone or replaced, the stored pointer may be dangling, so it is compared
  // but not dereferenced.
  if (!call_ || call_ != LocalVideoCallController::I()) return;
  call_->OnVideoCallStarted.RemoveAll(this);
  call_->OnVideoCallEnded.RemoveAll(this);
  call_->OnPlayerJoinedToCall.RemoveAll(this);
  call_->OnPlayerLeftTheCall.RemoveAll(this);
  call_->OnLobbyDisbanded.RemoveAll(this);
  call_->OnPlayerInCallStateChanged.RemoveAll(this);
  call_->OnPlayerVideoStateChanged.RemoveAll(this);
  call_->OnPlayerMicStateChanged.RemoveAll(this);
}

void PlayerPictureUI::OnPlayerLeftTheCall(int playerId) {
  // Another player's departure refreshes the widgets but leaves this picture's flag alone.
  if (playerId == currentPlayerID) didAttemptForConnection = false;
  OnCallStateChanged();
}

void PlayerPictureUI::OnLobbyDisbanded() {
  didAttemptForConnection = false;
  if (callIcon) callIcon->GetObject().SetActive(false);
  if (micClosedImage) micClosedImage->SetActive(false);
  if (outlineImage) outlineImage->color = glm::vec4(1);
  SetPulseScale(notTalkingScale);
}

void PlayerPictureUI::OnCallStateChanged() {
  ApplyCallState(ReadCallPictureState(currentPlayerID));
}

void PlayerPictureUI::ApplyCallState(const CallPictureState& s) {
  // Pictures without the overlay and AI players get a neutral look: white outline, no microphone
  // mark, no pulse.
  if (!isVideoCallEnabledForThisElement || isAi) {
    if (outlineImage) outlineImage->color = glm::vec4(1);
    if (micClosedImage) micClosedImage->SetActive(false);
    if (voicePulseTarget) {
      SetPulseScale(notTalkingScale);
      voicePulseTarget->GetObject().SetActive(false);
    }
    return;
  }
  // The microphone mark has a meaning only in a live call that both this player and the local user
  // are in.
  if (!s.callLive || !s.inCall || !s.localInCall) {
    if (micClosedImage) micClosedImage->SetActive(false);
  } else if (s.micOn) {
    if (micClosedImage) micClosedImage->SetActive(false);
    if (voicePulseTarget) voicePulseTarget->GetObject().SetActive(true);
  } else {
    if (micClosedImage) micClosedImage->SetActive(true);
    if (voicePulseTarget) {
      // Update skips an inactive pulse, so the scale is reset here; otherwise the disc would come
      // back at the size it last had.
      SetPulseScale(notTalkingScale);
      voicePulseTarget->GetObject().SetActive(false);
    }
  }
  if (!callIcon) return;
  // Switched on here and off when the lobby disbands, so after a call ends a visible icon stays
  // and turns red.
  if (s.callLive) callIcon->GetObject().SetActive(true);
  const glm::vec4 color = s.callLive && s.inCall ? green : red;
  callIcon->color = color;
  // Refreshes also arrive for changes that leave the colour as it was; comparing with the last
  // colour keeps the icon from punching on those.
  if (color != lastColor) {
    if (auto* rect = callIcon->GetRectTransform())
      engine::ui::TweenPunchScale(*rect, {-0.5f, 0.5f, 0.5f}, 0.3f, 3, 1);
    lastColor = color;
  }
}

// Turns a voice level into a disc scale. Up to the threshold it is the silent scale; above it, the
// scale starts at justTalkingScale and rises linearly to talkingMaxScale at level 1. If the
// threshold were 0.2, a level of 0.6 would give a = 0.4 / 0.8 = 0.5, halfway between the two. A
// threshold of 1 or more would make the divisor zero or negative, so `a` is then 0.
float PlayerPictureUI::TargetPulseScale(float level) const {
  if (level <= threshold) return notTalkingScale;
  const float a =
      threshold >= 1 ? 0 : std::clamp((level - threshold) / (1 - threshold), 0.0f, 1.0f);
  return justTalkingScale + a * (talkingMaxScale - justTalkingScale);
}

void PlayerPictureUI::SetPulseScale(float scale) {
  if (voicePulseTarget) voicePulseTarget->GetTransform().localScale = glm::vec3(scale);
}

void PlayerPictureUI::Update() {
  if (!voicePulseTarget || !voicePulseTarget->GetObject().ActiveInHierarchy()) return;
  const float level =
      isAi || !isVideoCallSupported ? 0 : ReadCallPictureState(currentPlayerID).level;
  const float target = TargetPulseScale(level);
  const float current = voicePulseTarget->GetTransform().localScale.x;
  // Closes this share of the gap in one frame, about a sixth at 60 frames per second. The clamp
  // keeps a frame longer than 0.1 s from overshooting the target.
  const float k = std::clamp(GetApp().GetTime().deltaTime * 10, 0.0f, 1.0f);
  SetPulseScale(current + (target - current) * k);
}

PlayerPictureUI& CreatePlayerPicture(engine::SceneObject& parent, const char* name, float size,
                                     glm::vec2 offset, bool withCallOverlay) {
  engine::ui::RectTransform& root = P::Node(parent, name, {0.5f, 0.5f}, {size, size}, offset);
  engine::SceneObject& node = root.GetObject();
  auto& picture = node.AddComponent<PlayerPictureUI>();
  picture.sprites = AvatarSprites(parent.GetApp());
  picture.isVideoCallEnabledForThisElement = withCallOverlay;

  // The pulse is a soft disc a little larger than the picture, scaled down while silent.
  engine::ui::RectTransform& pulse =
      P::Node(node, "Pulse", {0.5f, 0.5f}, {size * 1.5f, size * 1.5f});
  // Created before the outline and the picture so that it lies behind them. The radius is half of
  // 1.5 * size, which makes the panel a disc.
  P::Panel(pulse, {1, 1, 1, 0.35f}, size * 0.75f).raycastTarget = false;
  pulse.GetTransform().localScale = glm::vec3(picture.notTalkingScale);
  pulse.GetObject().SetActive(false);
  picture.voicePulseTarget = &pulse;

  engine::ui::RectTransform& outline = P::FullNode(node, "Outline");
  engine::ui::Image& ring = P::Panel(outline, P::kWhite, size / 2);
  ring.raycastTarget = false;
  picture.outlineImage = &ring;
  // The picture is smaller than the outline behind it, so the outline shows as a ring. Its width
  // is 5% of the size but at least 2: size 84 gives 4.2 and a picture 75.6 wide.
  const float inset = std::max(2.0f, size * 0.05f);
  engine::ui::RectTransform& pic =
      P::Node(node, "Picture", {0.5f, 0.5f}, {size - 2 * inset, size - 2 * inset});
  engine::ui::Image& image = P::Panel(pic, P::kWhite, (size - 2 * inset) / 2);
  image.raycastTarget = false;
  image.sprite = picture.sprites.empty() ? nullptr : picture.sprites[1];
  picture.playerPictureImage = &image;

  if (withCallOverlay) {
    // Both marks scale with the picture: size 84 gives 28.56. Each is moved inward from its corner
    // by 0.3 of that.
    const float icon = size * 0.34f;
    engine::ui::RectTransform& call =
        P::Node(node, "CallIcon", {1, 1}, {icon, icon}, {-icon * 0.3f, -icon * 0.3f});
    engine::ui::Image& callImage = P::Panel(call, picture.red, icon / 2);
    callImage.raycastTarget = false;
    // Hidden until ApplyCallState finds a live call.
    call.GetObject().SetActive(false);
    picture.callIcon = &callImage;
    engine::ui::RectTransform& mic =
        P::Node(node, "MicClosed", {0, 0}, {icon, icon}, {icon * 0.3f, icon * 0.3f});
    P::Panel(mic, {0.15f, 0.15f, 0.2f, 1}, icon / 2).raycastTarget = false;
    engine::ui::RectTransform& slash =
        P::Node(mic.GetObject(), "Slash", {0.5f, 0.5f}, {icon * 0.8f, icon * 0.16f});
    engine::ui::SetRotationZ(slash, 45);
    P::Panel(slash, picture.red, icon * 0.08f).raycastTarget = false;
    mic.GetObject().SetActive(false);
    picture.micClosedImage = &mic.GetObject();
  }
  return picture;
}

}  // namespace game
