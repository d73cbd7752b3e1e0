#pragma once

#include <vector>

#include "core/app/phase_subscription.h"
#include "engine/component.h"

namespace engine {
class SceneObject;
namespace ui {
class Text;
}
}  // namespace engine

namespace game::Vadiduriz {
class GameLogic;
class StaticFollowCamera;
class VadidurizPlayerController;
}  // namespace game::Vadiduriz

namespace game::Vadiduriz::UI {

// Lets a dead local player watch the characters still standing, one at a time.
class SpectateUI : public engine::Component {
 public:
  engine::SceneObject* spectateUIHolder = nullptr;
  StaticFollowCamera* cameraController = nullptr;
  GameLogic* gameLogic = nullptr;
  engine::ui::Text* currentSpectatingPlayerNameText = nullptr;
  int currentSpectatingIndex = 0;
  float spectateFollowSpeed = 0.12f;
  double spectateDelay = 2;

  void OnClickSpectatePreviousButton();
  void OnClickSpectateNextButton();
  // The characters that can be watched now, in seat order.
  std::vector<VadidurizPlayerController*> Candidates() const;
  VadidurizPlayerController* Watched() const { return watched_; }
  void BeginSpectating();

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  engine::Routine StartAfterDelay();
  void Step(int by);

  bool subscribed_ = false;
  PhaseSubscription phase_;
  VadidurizPlayerController* watched_ = nullptr;
};

}  // namespace game::Vadiduriz::UI
