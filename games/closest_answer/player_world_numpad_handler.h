#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class MeshRenderer;
class ParticleSystem;
class RenderMaterial;
}  // namespace engine
namespace engine::ui {
class Text;
}

namespace game::ClosestAnswer {

// The lectern's bulb: waiting, answered, lost, won.
enum class NumpadState : int32_t { Idle = 0, Submitted = 1, Lose = 2, Win = 3 };

// The lectern in front of a seat: a bulb whose material shows the seat's answer state and two
// labels that show its answer.
class PlayerWorldNumpadHandler : public engine::Component {
 public:
  engine::MeshRenderer* bulbRenderer = nullptr;
  std::shared_ptr<engine::RenderMaterial> idleMaterial, submittedMaterial, loseMaterial,
      winMaterial;
  engine::ParticleSystem* bulbParticle = nullptr;
  engine::ui::Text* answerTextMain = nullptr;
  engine::ui::Text* answerTextFront = nullptr;
  glm::vec4 winnerColor{0, 1, 0.4980392f, 1};
  glm::vec4 loseColor{1, 0, 0, 1};

  NumpadState State() const { return state_; }
  void SetAnswerText(const std::string& answer);
  void SetAnswerTextColor(bool isWinnerAnswer);
  // A value outside the enum is refused with an error.
  void SetNumpadState(NumpadState state);
  void PlayBulbEffect(const glm::vec4& color);

 private:
  void UseMaterial(const std::shared_ptr<engine::RenderMaterial>& material);
  NumpadState state_ = NumpadState::Idle;
};

}  // namespace game::ClosestAnswer
