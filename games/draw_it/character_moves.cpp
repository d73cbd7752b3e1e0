/*
 * Installs a trigger callback that moves the rig with tweens. Each trigger first ends the rig's
 * running tweens and resets its local pose, so one move does not build on the half-finished pose
 * of another, and a trigger other than Win or Lose does just that reset.
 */
#include "games/draw_it/character_moves.h"

#include "core/app/character_model_config.h"
#include "engine/animator.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/tween.h"
#include "engine/tween_ease.h"
#include "games/draw_it/draw_it_math.h"
#include "games/draw_it/player_controller.h"

namespace game::DrawIt {

void AddCharacterMoves(PlayerController& controller) {
  if (!controller.characterAnimator || !controller.characterModelConfig) return;
  // The callback keeps this raw pointer, so the rig has to live as long as the animator can fire
  // triggers.
  engine::SceneObject* rig = &controller.characterModelConfig->GetObject();
  controller.characterAnimator->onTrigger = [rig](const std::string& trigger) {
    engine::App& app = rig->GetApp();
    engine::Transform* t = &rig->GetTransform();
    app.Tweens().KillTarget(rig);
    t->localPosition = glm::vec3(0);
    t->localRotation = glm::quat(1, 0, 0, 0);
    t->localScale = glm::vec3(1);
    if (trigger == "Win") {
      engine::Sequence s = app.Tweens().NewSequence();
      // With the rig as target, the KillTarget above ends the sequence when the next trigger
      // comes.
      s.SetTarget(rig);
      for (int i = 0; i < 3; ++i) {
        s.Append(app.Tweens()
                     .To<glm::vec3>([t] { return t->localPosition; },
                                    [t](glm::vec3 p) { t->localPosition = p; },
                                    glm::vec3(0, 0.45f, 0), 0.22f)
                     .SetEase(engine::Ease::OutQuad));
        s.Append(app.Tweens()
                     .To<glm::vec3>([t] { return t->localPosition; },
                                    [t](glm::vec3 p) { t->localPosition = p; }, glm::vec3(0), 0.22f)
                     .SetEase(engine::Ease::InQuad));
      }
      // One full turn in 0.44 s, the length of a single hop (0.22 up, 0.22 down); 360 degrees ends
      // in the same pose as 0.
      s.Join(app.Tweens()
                 .Float(0, 360, 0.44f,
                        [t](float deg) {
                          t->localRotation = EulerDegrees({0, deg, 0});
                        })
                 .SetEase(engine::Ease::InOutQuad));
    } else if (trigger == "Lose") {
      // At k = 0 this equals the reset pose, so the slump starts without a jump; at k = 1 the rig
      // leans 14 degrees and stands at 0.92 of its height.
      app.Tweens()
          .Float(0, 1, 0.35f,
                 [t](float k) {
                   t->localRotation = EulerDegrees({14 * k, 0, 0});
                   t->localScale = glm::vec3(1, 1 - 0.08f * k, 1);
                 })
          .SetEase(engine::Ease::OutQuad)
          .SetTarget(rig);
    }
  };
}

}  // namespace game::DrawIt
