#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class Camera;
class NameTag;
namespace ui {
class RectTransform;
}
}  // namespace engine

namespace game {
class InGameUserDataContainer;
}

namespace game::ZivuZazarave {

class GameLogic;
class PlayerController;

// The name over one character, an arrow at the screen's edge while the character is out of
// view; it follows only in the Game phase while its character is alive.
class PlayerNameIndicator : public engine::Component {
 public:
  PlayerController* target = nullptr;
  engine::NameTag* tag = nullptr;
  // Expires with the target.
  std::weak_ptr<int> targetAlive;
  bool isEnabled = false;

  void SetName(const std::string& playerName, bool isLocalUser,
               const InGameUserDataContainer* record);
  void DisableIndicator();
  // Shown or hidden with its character (deaths, portals).
  void SetVisible(bool visible);
  void Configure(engine::Camera* camera, const glm::vec3& worldOffset, float edgePadding);

 protected:
  void Update() override;
};

// One name label per character of the level, kept across levels and cleaned up as characters go.
class PlayerNameIndicatorManager : public engine::Component {
 public:
  engine::ui::RectTransform* canvasRoot = nullptr;
  engine::Camera* uiCamera = nullptr;
  GameLogic* logic = nullptr;
  glm::vec3 defaultWorldOffset{0, 2, 0};
  float defaultEdgePadding = 0.06f;

  PlayerNameIndicator* AddOrUpdate(PlayerController* player, const std::string& name, bool isUser,
                                   const InGameUserDataContainer* record);
  void RemoveIndicator(PlayerController* player);
  void ClearAll();
  size_t Count() const { return indicators_.size(); }
  PlayerNameIndicator* Find(PlayerController* player) const;

 protected:
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  void OnPlayersSpawned();
  void OnPlayerLeft(int index);
  struct Entry {
    PlayerController* player;
    std::weak_ptr<int> playerAlive;
    PlayerNameIndicator* indicator;
    std::weak_ptr<int> indicatorAlive;
  };
  void DestroyLabel(const Entry& e);
  std::vector<Entry> indicators_;
  void Subscribe();
  int spawnedHandle_ = 0;
  int leftHandle_ = 0;
  bool subscribed_ = false;
};

}  // namespace game::ZivuZazarave
