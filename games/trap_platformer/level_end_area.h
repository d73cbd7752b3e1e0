#pragma once

#include "engine/component.h"
#include "engine/tween.h"

namespace engine {
class ParticleSystem;
class Transform;
namespace ui {
class Text;
}
}  // namespace engine

namespace game::ZivuZazarave {

class GameLogic;

// The level's goal: shows how many players have finished, and where finishing ragdolls go.
class LevelEndArea : public engine::Component {
 public:
  engine::ui::Text* targetPlayerCountText = nullptr;
  engine::Transform* pullPoint = nullptr;
  engine::ParticleSystem* endParticle = nullptr;
  engine::ParticleSystem* endParticleCircle = nullptr;

  void PlayEndBubbleAnim();
  // "{completed}/{total}" with a shake of the text.
  void OnCompleteCountChanged(int completed, int total);

 protected:
  void OnDestroy() override;
  void Start() override;
  void OnDisable() override;

 private:
  GameLogic* gameLogic_ = nullptr;
  int handle_ = 0;
  engine::Tween countTween_;
};

}  // namespace game::ZivuZazarave
