#pragma once

#include <vector>

#include "core/app/game_phase.h"
#include "engine/event.h"
#include "engine/tween.h"
#include "ui/menu/ui_base.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace game {

class GameManager;

// Shows the phase panel whose index is the new phase's value and hides the others, and
// keeps the gold label.
class UiManager : public engine::Component {
 public:
  // The last one created.
  static UiManager* I();

  std::vector<UiBase*> Uis;
  engine::ui::Image* bg = nullptr;
  engine::ui::Text* goldText = nullptr;
  engine::ui::Text* plusGold = nullptr;
  float targetGold = 0;
  float currentGem = 0;

  // Shows a signed gold change and refreshes the amount 1 s after the last change.
  void StartGoldAnim(int changeAmount);
  void SetGoldAndGemValues();
  void ChangeGemValue(float targetValue);
  void UpgradeGoldAmount();
  void StopInvoke();

  void OnClickNextLevel();
  void OnClickRestart();
  void OnClickPlayButton();
  void OpenCloseBgFade(bool open);

  void OnPhase(GamePhase phase);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  GameManager* subscribedTo_ = nullptr;
  engine::Event<GamePhase>::Handle phaseHandle_ = 0;
  engine::Tween pendingRefresh_;
};

}  // namespace game
