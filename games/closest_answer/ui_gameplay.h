#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/routine.h"
#include "games/closest_answer/in_level_state.h"
#include "net/player_ref.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Button;
class RectTransform;
class Typewriter;
}  // namespace engine::ui

namespace game {
class PlayerPictureUI;
class UI_ContinueByUserConsent;
}  // namespace game

namespace game::ClosestAnswer {

class GameLogic;

// The result phase's panel: the fact about the answer, the next-question button and the strip
// of pictures that shows who has pressed it.
class UI_Gameplay : public engine::Component {
 public:
  engine::ui::RectTransform* questionFactUIHolder = nullptr;
  engine::ui::Typewriter* factTypeWriter = nullptr;
  engine::SceneObject* nextQuestionButtonUIHolder = nullptr;
  engine::ui::Button* nextQuestionButton = nullptr;
  // Indexed by the player's slot.
  std::vector<PlayerPictureUI*> playerAvatars;
  UI_ContinueByUserConsent* continueByUserConsentUI = nullptr;
  float factShowDelay = 0.6f;
  float nextQuestionButtonShowDelay = 1.2f;
  GameLogic* gameLogic = nullptr;

  static constexpr float kFactTypingSeconds = 1.6f;
  static constexpr float kFactShownY = -73;
  static constexpr float kFactHiddenY = 10;

  void OnClick_ShowNextQuestionButton();
  void ShowOrHideQuestionFactUI(bool show);
  void ResetFactUI();
  void UpdatePlayerReadyPicture(net::PlayerRef playerRef);
  bool IsFactShown() const;
  bool IsNextButtonShown() const;

 protected:
  void Start() override;
  void OnDisable() override;
  void Update() override;

 private:
  void OnInLevelStateChanged(InLevelState state);
  void OnPlayerClickedContinue(net::PlayerRef player);
  void OnConfigDone();
  void OnPlayerLeft(int seat);
  void ConfigConsent(net::PlayerRef without);
  engine::Routine ShowFactLater();
  engine::Routine ShowButtonLater();
  void Subscribe();

  int handles_[4] = {0, 0, 0, 0};
  bool started_ = false;
  // The record of the seat that left last, kept out of the strip.
  std::vector<net::PlayerRef> left_;
};

}  // namespace game::ClosestAnswer
