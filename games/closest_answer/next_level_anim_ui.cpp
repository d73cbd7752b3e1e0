/*
 * Shows a banner with a sound, triggers its closing animation after a delay, and hides the holder
 * when that animation reports its end.
 */
#include "games/closest_answer/next_level_anim_ui.h"

#include "core/app/audio_service.h"
#include "engine/animator.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/tween.h"

namespace game::ClosestAnswer {

void NextLevelAnimUI::OpenPage() {
  if (isRunning) return;
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(Audio::SoundType::PP_NextLevel, 1, 1, 1);
  if (holder) holder->SetActive(true);
  isRunning = true;
  GetApp().Tweens().DelayedCall(showSeconds, [this] { ClosePage(); }).SetTarget(this);
}

void NextLevelAnimUI::ClosePage() {
  isRunning = false;
  if (anim) anim->SetTrigger(Close);
}

void NextLevelAnimUI::OnDestroy() {
  // The pending delayed call captures this object, so it must not fire after the object is
  // destroyed.
  GetApp().Tweens().KillTarget(this);
}

void NextLevelAnimUI::OnCloseEvent() {
  if (holder) holder->SetActive(false);
}

}  // namespace game::ClosestAnswer
