/*
 * Shows a seat's answer state on its lectern. SetNumpadState gives the bulb the state's material
 * and, for the states other than Idle, fires a burst in that material's color. The answer labels
 * are set separately, so a state change leaves their text and color alone.
 */
#include "games/closest_answer/player_world_numpad_handler.h"

#include "engine/log.h"
#include "engine/particle_system.h"
#include "engine/render/renderers.h"
#include "engine/text.h"
#include "engine/ui/text.h"

namespace game::ClosestAnswer {

void PlayerWorldNumpadHandler::SetAnswerText(const std::string& answer) {
  if (answerTextMain) answerTextMain->text = answer;
  if (answerTextFront) answerTextFront->text = answer;
}

void PlayerWorldNumpadHandler::SetAnswerTextColor(bool isWinnerAnswer) {
  const glm::vec4 color = isWinnerAnswer ? winnerColor : loseColor;
  if (answerTextMain) answerTextMain->color = color;
  if (answerTextFront) answerTextFront->color = color;
}

// A missing material leaves the bulb with the one it has.
void PlayerWorldNumpadHandler::UseMaterial(const std::shared_ptr<engine::RenderMaterial>& m) {
  if (bulbRenderer && m) bulbRenderer->SetMaterial(m);
}

void PlayerWorldNumpadHandler::SetNumpadState(NumpadState state) {
  std::shared_ptr<engine::RenderMaterial> material;
  switch (state) {
    case NumpadState::Idle:
      // Going back to idle returns early, so it changes the bulb without a burst.
      UseMaterial(idleMaterial);
      state_ = state;
      return;
    case NumpadState::Submitted:
      material = submittedMaterial;
      break;
    case NumpadState::Lose:
      material = loseMaterial;
      break;
    case NumpadState::Win:
      material = winMaterial;
      break;
    default:
      // Returns before anything is stored, so the previous state and material stay.
      engine::LogError(engine::text::Format("[ClosestAnswer] numpadState {0} is out of range",
                                            static_cast<int32_t>(state)));
      return;
  }
  state_ = state;
  UseMaterial(material);
  if (material) PlayBulbEffect(material->color);
}

void PlayerWorldNumpadHandler::PlayBulbEffect(const glm::vec4& color) {
  if (!bulbParticle) return;
  bulbParticle->startColor = color;
  bulbParticle->Play();
}

}  // namespace game::ClosestAnswer
