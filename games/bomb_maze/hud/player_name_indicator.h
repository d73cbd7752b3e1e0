#pragma once

#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class Camera;
class NameTag;
class SceneObject;
class Transform;
namespace ui {
class RectTransform;
}
}  // namespace engine

namespace game {
class InGameUserDataContainer;
class PlayerPictureUI;
}  // namespace game

namespace game::Vadiduriz {

class GameLogic;

// A character's floating name with its picture, on the HUD canvas; an arrow at the screen's
// edge while the character is out of view (the world layer's name tag does the placing).
class PlayerNameIndicator : public engine::Component {
 public:
  engine::NameTag* tag = nullptr;
  PlayerPictureUI* playerPicture = nullptr;
  engine::ui::RectTransform* pictureRect = nullptr;
  glm::vec3 minSize{0.5f};
  bool isEnabled = false;

  // Builds a label under `canvasRoot`.
  static PlayerNameIndicator& Create(engine::ui::RectTransform& canvasRoot);
  void SetName(const std::string& name, bool isLocalUser, const InGameUserDataContainer* data);
  // 0: the smallest picture, 1: full size.
  void ConfigSize(float size);
  void DisableIndicator();
  float Size() const { return size_; }

 protected:
  void LateUpdate() override;

 private:
  float size_ = 0;
};

// One name label per character: made when the seats are known, hidden near the local player
// and growing with distance, removed when the character leaves.
class PlayerNameIndicatorManager : public engine::Component {
 public:
  engine::ui::RectTransform* canvasRoot = nullptr;
  engine::Camera* uiCamera = nullptr;
  GameLogic* logic = nullptr;
  glm::vec3 defaultWorldOffset{0, 2, 0};
  float defaultEdgePadding = 0.06f;
  float hideDistance = 2;
  float maxDistanceForFullSize = 10;
  std::map<engine::Transform*, PlayerNameIndicator*> active;

  PlayerNameIndicator* AddOrUpdate(engine::Transform* target, const std::string& name, bool isUser,
                                   const InGameUserDataContainer* data);
  void RemoveIndicator(engine::Transform* target);
  void ClearAll();
  // Labels grow from hideDistance to maxDistanceForFullSize away.
  float SizeForDistance(float distance) const;

 protected:
  void Start() override;
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;

 private:
  void OnConfigDone();
  void OnPlayerLeft(int index);
  bool subscribed_ = false;
};

}  // namespace game::Vadiduriz
