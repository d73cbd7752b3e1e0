#pragma once

#include <vector>

#include "core/app/phase_subscription.h"
#include "core/room/screen_hooks.h"
#include "engine/component.h"

namespace game {

class GameData;
class GameSettingsPopUp;

// One settings popup per game that has settings; at most one is open. The room reaches it as
// the App's IGameSettingsPopUps.
class GameSettingsPopUpManager : public engine::Component, public IGameSettingsPopUps {
 public:
  static GameSettingsPopUpManager* I();

  std::vector<GameSettingsPopUp*> gameSettingsPopUps;
  GameSettingsPopUp* currentOpenPopUp = nullptr;

  // Opens the popup of `game` and closes the others.
  void OpenGameSettingsPopUp(const GameData* game, bool isBackButtonExitGame);
  void ClosePopUps(bool restoreOrientation);
  GameSettingsPopUp* GetGamePopUpByGameData(const GameData* game) const;

  // IGameSettingsPopUps.
  void OpenGameSettingsPopUp(int gameIndex, bool backButtonExit) override;
  IGameSettingsPopUp* CurrentOpenPopUp() override;

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool started_ = false;
  PhaseSubscription phase_;
};

}  // namespace game
