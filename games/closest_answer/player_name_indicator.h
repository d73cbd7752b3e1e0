#pragma once

#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "games/closest_answer/in_level_state.h"

namespace engine {
class Camera;
class NameTag;
class SceneObject;
class Transform;
}  // namespace engine
namespace engine::ui {
class CanvasGroup;
class RectTransform;
class Text;
class UiParticles;
}  // namespace engine::ui

namespace game {
class InGameUserDataContainer;
class PlayerPictureUI;
}  // namespace game

namespace game::ClosestAnswer {

class GameLogic;
class PlayerController;

// A seat character's screen label: the player's picture and name over the character while it
// is in view, an arrow at the screen's edge while it is not (the placement is the world
// layer's name tag). It shows the question's outcome: the loser look, the winner banner.
class PlayerNameIndicator : public engine::Component {
 public:
  // Builds a label under `canvasRoot`.
  static PlayerNameIndicator& Create(engine::ui::RectTransform& canvasRoot);

  engine::NameTag* tag = nullptr;
  PlayerPictureUI* playerPicture = nullptr;
  engine::ui::RectTransform* pictureRoot = nullptr;
  glm::vec3 minSize{0.5f};
  float defaultSize = 0.25f;
  float loserSize = 0.15f;
  float currentSize = 0;
  bool isLoser = false;
  bool isEnabled = false;
  engine::ui::UiParticles* particleImages = nullptr;
  engine::ui::CanvasGroup* particleCanvasGroup = nullptr;
  engine::ui::RectTransform* winnerLabelRect = nullptr;
  engine::ui::Text* winnerLabelText = nullptr;
  engine::ui::UiParticles* winParticleImage = nullptr;
  GameLogic* gameLogic = nullptr;
  // The seat it belongs to (the host's seat index).
  int seatIndex = -1;
  PlayerController* seat = nullptr;

  static constexpr float kBannerWidth = 300;

  void SetTarget(engine::Transform* target, const glm::vec3& worldOffset, float edgePadding,
                 engine::Camera* camera);
  void SetName(const std::string& playerName, bool isLocalUser,
               const InGameUserDataContainer& data);
  void OnPlayerDead();
  void PlayWinLabelAnimation();
  void ClearEffects();
  void DisableIndicator();
  void RecalculatePadding();
  bool IsOnScreen() const;

 protected:
  void Start() override;
  void OnDisable() override;
  void Update() override;

 private:
  void OnInLevelStateChanged(InLevelState state);
  int handle_ = 0;
};

// Makes one label per seat when the players are configured and removes a leaving player's.
class PlayerNameIndicatorManager : public engine::Component {
 public:
  engine::ui::RectTransform* canvasRoot = nullptr;
  engine::Camera* uiCamera = nullptr;
  GameLogic* logic = nullptr;
  glm::vec3 defaultWorldOffset{0, 2, 0};
  float defaultEdgePadding = 0.06f;
  float centerOffsetMag = 0;
  std::vector<PlayerNameIndicator*> labels;

  void OnPlayersSpawned();
  PlayerNameIndicator* AddOrUpdate(PlayerController& seat, engine::Transform* target,
                                   const std::string& playerName, bool isUser,
                                   const InGameUserDataContainer& data);
  void OnPlayerLeft(int playerIndex);
  void ClearAll();
  PlayerNameIndicator* LabelOfSeat(int seatIndex) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  void Remove(PlayerNameIndicator* label);
  int handles_[2] = {0, 0};
};

}  // namespace game::ClosestAnswer
