#pragma once

#include <functional>
#include <vector>

#include "engine/component.h"

namespace engine {
class SceneObject;
namespace ui {
class Text;
}
}  // namespace engine

namespace game {
class InGameUserDataContainer;
class PlayerPictureUI;
class UiDotBurst;
}  // namespace game

namespace game::ZivuZazarave {

class GameLogic;

// One player's picture in the row at the top of the screen: a burst when the player dies, a
// tick when the player finishes.
class TopPlayerPicture : public engine::Component {
 public:
  engine::ui::Text* playerNameText = nullptr;
  PlayerPictureUI* playerPictureUI = nullptr;
  std::vector<UiDotBurst*> particleImages;
  UiDotBurst* finishParticle = nullptr;
  engine::SceneObject* finishTick = nullptr;

  void ConfigThis(const InGameUserDataContainer& record);
  void OnPlayerDead();
  void OnPlayerFinished();
  int Deaths() const { return deaths_; }

 private:
  int deaths_ = 0;
};

// The row of player pictures, rebuilt at every level's set-up.
class TopPicturesManager : public engine::Component {
 public:
  GameLogic* gl = nullptr;
  // Makes one picture under the row.
  std::function<TopPlayerPicture&(engine::SceneObject& row)> pictureTemplate;
  engine::SceneObject* topPictureHolder = nullptr;
  // In seat order; a player who leaves takes their picture along.
  std::vector<TopPlayerPicture*> topPictures;

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  void OnPlayersSpawned();
  void OnPlayerLeft(int index);
  int spawnedHandle_ = 0;
  int leftHandle_ = 0;
  bool subscribed_ = false;
};

}  // namespace game::ZivuZazarave
