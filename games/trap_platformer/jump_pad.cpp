/*
 * Launches a touching player and plays the spring's bounce. The jumping player's own peer bounces
 * at once in OnInteracted, while the host's RPC_Animate reaches the others and leaves that player
 * out, so the same touch is not shown twice there. Touches and calls outside the Game phase are
 * ignored.
 */
#include "games/trap_platformer/jump_pad.h"

#include "core/app/audio_service.h"
#include "core/app/game_manager.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "net/network_object.h"
#include "net/network_runner.h"

namespace game::ZivuZazarave {

namespace {
bool InGame() {
  GameManager* phases = GameManager::I();
  return phases && phases->currentGamePhase == GamePhase::Game;
}
}  // namespace

void JumpPad::Start() {
  if (animationParent) initialLocalPosition_ = animationParent->localPosition;
}

void JumpPad::OnInteracted(PlayerController& player, bool isHost) {
  if (!InGame()) return;
  player.MoveCharacter(glm::vec3(0), jumpForce);
  // Coyote time left from the ground must not allow another jump on top of the launch.
  player.CoyoteTimeCounter = 0.0f;
  if (player.Object() && player.HasInputAuthority()) {
    GetApp().GetPlatform().Haptics().PlayClip(jumpClip, 1, false);
    PlayAnimation();
  }
  if (isHost && IsValid()) RPC_Animate(player.Object()->InputAuthority());
}

void JumpPad::Animate(net::PlayerRef excludePlayer) {
  if (!InGame() || !Runner() || Runner()->LocalPlayer() == excludePlayer) return;
  PlayAnimation();
}

void JumpPad::PlayAnimation() {
  const double now = GetApp().GetTime().unscaledTime;
  // Only the sound waits for the cooldown; the bounce restarts on every call. At 0.1 s, a sound at
  // 2.00 blocks one at 2.05 and allows one at 2.12.
  if (now - lastSoundTime_ >= jumpPadSoundCooldown) {
    lastSoundTime_ = now;
    ++soundsPlayed_;
    if (auto* audio = Audio::AudioService::I())
      audio->PlaySound(Audio::SoundType::PP_JumpPad, 1, 1, 1);
  }
  if (!animationParent) return;
  bounce_.Kill();
  // Back to rest before the next tween starts, or a bounce cut short would become the new resting
  // height.
  animationParent->localPosition = initialLocalPosition_;
  engine::Transform* t = animationParent;
  bounce_ = GetApp()
                .Tweens()
                .To<float>([t] { return t->localPosition.y; },
                           [t](float y) { t->localPosition.y = y; }, 0.15f, 0.1f)
                .SetLoops(2, engine::LoopType::Yoyo)
                .SetEase(engine::Ease::OutQuad)
                .SetId(kInGameTweenId);
}

// Tweens write to this object: they go with it.
void JumpPad::OnDestroy() {
  bounce_.Kill();
}

}  // namespace game::ZivuZazarave
