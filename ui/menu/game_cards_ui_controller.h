#pragma once

#include <vector>

#include "core/app/game_phase.h"
#include "core/app/phase_subscription.h"
#include "core/room/screen_hooks.h"
#include "engine/component.h"
#include "engine/event.h"
#include "ui/menu/ui_base.h"

namespace engine {
class SceneObject;
}

namespace game {

class GameCard;
class GameCardsScroll;
class GameManager;

// The game carousel: its cards and the focused game. The room reaches it as the App's
// IGameCardsCarousel.
class GameCardsUIController : public engine::Component,
                              public IGameCardsCarousel,
                              public IUIController {
 public:
  static GameCardsUIController* I();

  int currentSelectedGame = 0;
  // Card i shows catalogue entry i.
  std::vector<GameCard*> GameCards;
  engine::SceneObject* gameCardsUIHolder = nullptr;
  GameCardsScroll* gameCardsScroll = nullptr;

  void SelectGame(int index, bool moveToSelected) override;
  int CurrentSelectedGame() const override { return currentSelectedGame; }
  void ShowUI() override;
  void HideUI() override;

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Subscribe();
  void OnPhase(GamePhase phase);

  bool started_ = false;
  PhaseSubscription phase_;
};

}  // namespace game
