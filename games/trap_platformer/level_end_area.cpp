/*
 * Keeps the goal's counter in step with the game logic: Start subscribes to the count event, each
 * event rewrites the text and restarts its shake, and OnDisable ends the subscription.
 * PlayEndBubbleAnim stands apart and plays the particles and the sound when called. A missing
 * text, particle system or audio service is skipped.
 */
#include "games/trap_platformer/level_end_area.h"

#include <string>

#include "core/app/audio_service.h"
#include "core/app/game_manager.h"
#include "engine/app.h"
#include "engine/particle_system.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/text.h"
#include "games/trap_platformer/game_logic.h"
#include "games/trap_platformer/gc_zivu_zazarave.h"

namespace game::ZivuZazarave {

void LevelEndArea::Start() {
  auto* gc = GC_ZivuZazarave::I();
  gameLogic_ = gc ? gc->gameLogic : nullptr;
  if (gameLogic_)
    handle_ = gameLogic_->OnCompleteCountChanged.Add(
        [this](int completed, int total) { OnCompleteCountChanged(completed, total); });
}

void LevelEndArea::OnDisable() {
  // The game logic can be destroyed first, so the handle is given back only while it is alive.
  if (gameLogic_ && !gameLogic_->IsDestroyed()) gameLogic_->OnCompleteCountChanged.Remove(handle_);
  gameLogic_ = nullptr;
}

void LevelEndArea::OnCompleteCountChanged(int completed, int total) {
  if (!targetPlayerCountText) return;
  targetPlayerCountText->text = std::to_string(completed) + "/" + std::to_string(total);
  // A second finish may come mid-shake: stopping the old tween and resetting the scale makes the
  // new one start from normal size.
  countTween_.Kill();
  engine::Transform* t = &targetPlayerCountText->GetTransform();
  t->localScale = glm::vec3(1);
  countTween_ =
      GetApp()
          .Tweens()
          .Shake<glm::vec3>([t] { return t->localScale; }, [t](glm::vec3 s) { t->localScale = s; },
                            0.5f, glm::vec3(1), 10, 90, true)
          .SetId(kInGameTweenId);
}

void LevelEndArea::PlayEndBubbleAnim() {
  if (endParticle) endParticle->Play(true);
  if (endParticleCircle) endParticleCircle->Play(true);
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(Audio::SoundType::PP_EndParticles, 1, 1, 1);
}

// Tweens write to this object: they go with it.
void LevelEndArea::OnDestroy() {
  countTween_.Kill();
}

}  // namespace game::ZivuZazarave
