#pragma once

#include <functional>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class App;
class TextLabel;
class Transform;
}  // namespace engine

namespace game {

// A nickname label in the 3D world that follows a character and faces the camera.
class PlayerNickNameDisplay : public engine::Component {
 public:
  std::string nickName;
  engine::Transform* followTarget = nullptr;
  glm::vec3 followOffset{0.0f};
  bool lookAtCamera = true;
  // The camera's transform.
  engine::Transform* currentCamera = nullptr;
  engine::Transform* canvas = nullptr;
  engine::TextLabel* nickText = nullptr;

  void ConfigNickNameDisplay(const std::string& name, engine::Transform* target, bool lookAt,
                             engine::Transform* activeCamera, const glm::vec3& offset,
                             const glm::vec3& scale, bool isUser);
  void SetNickName(const std::string& name);
  void SetFollowTarget(engine::Transform* target);

  // Where the local player's own name colour comes from (the shared visual
  // settings provide it); without one the text keeps its colour.
  static void SetPlayerTextColorSource(engine::App& app, std::function<glm::vec4()> source);

 protected:
  void LateUpdate() override;
};

}  // namespace game
