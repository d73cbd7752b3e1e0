#pragma once

#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "games/draw_it/player_controller.h"
#include "net/player_ref.h"

namespace engine {
class Camera;
class SceneObject;
namespace ui {
class RectTransform;
class Text;
}  // namespace ui
}  // namespace engine

namespace game {
class InGameUserDataContainer;
class PlayerPictureUI;
}  // namespace game

namespace game::DrawIt {

class GameLogic;

namespace UI {

// A player's nickname and picture on the screen, following that player's station.
class PlayerNameIndicator : public engine::Component, public engine::ui::LifeToken {
 public:
  ControllerRef target;
  glm::vec3 worldOffset{0, 2, 0};
  engine::ui::RectTransform* canvasRoot = nullptr;
  engine::Camera* cam = nullptr;
  engine::ui::RectTransform* onScreenRoot = nullptr;
  engine::ui::Text* onScreenNameText = nullptr;
  bool smoothMotion = true;
  float smoothSpeed = 18;
  bool isEnabled = false;
  engine::SceneObject* targetTextPos = nullptr;
  PlayerPictureUI* playerPicture = nullptr;
  glm::vec3 minSize{0.5f};

  void SetName(const std::string& nickname, bool isLocal, const InGameUserDataContainer* record);
  void ConfigSize(float factor);
  bool WasOnScreen() const { return wasOnScreen_; }

 protected:
  void LateUpdate() override;

 private:
  glm::vec2 velocity_{0};
  bool wasOnScreen_ = false;
};

// One label per spawned player: created when the round logic has its players, tied to the
// scene camera, only the revealed player's label shown while single drawings are revealed.
class PlayerNameIndicatorManager : public engine::Component {
 public:
  // Makes a label under the given canvas.
  std::function<PlayerNameIndicator*(engine::SceneObject& canvas)> labelTemplate;
  engine::ui::RectTransform* canvasRoot = nullptr;
  engine::Camera* uiCamera = nullptr;
  GameLogic* logic = nullptr;
  glm::vec3 defaultWorldOffset{0, 2, 0};

  void OnPlayersSpawned();
  PlayerNameIndicator* AddOrUpdate(PlayerController* target, const std::string& nickname,
                                   bool isLocal, const InGameUserDataContainer* record);
  void ShowAllIndicators();
  void ApplyFocusVisibility();
  void Remove(PlayerController* target);
  // The live labels, for tests and the screens.
  std::vector<PlayerNameIndicator*> Labels() const;
  bool IsResultRevealActive() const { return isResultRevealActive_; }

 protected:
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;

 private:
  void Subscribe();
  struct Entry {
    ControllerRef target;
    PlayerController* key = nullptr;
    PlayerNameIndicator* label = nullptr;
    std::weak_ptr<int> labelToken;
  };
  bool LabelAlive(const Entry& e) const;
  std::vector<Entry> active_;
  net::PlayerRef focusedPlayerRef_;
  bool isResultRevealActive_ = false;
  GameLogic* subscribedTo_ = nullptr;
};

}  // namespace UI
}  // namespace game::DrawIt
