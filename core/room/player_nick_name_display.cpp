/*
 * Keeps a name label at a followed transform plus an offset and turns its canvas towards the
 * camera, once per frame. The colour callback lives in per-app state and is read only while a
 * label is configured, so it must be set before that. Target, camera and canvas are plain pointers
 * that must stay alive while set here.
 */
#include "core/room/player_nick_name_display.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/app.h"
#include "engine/text_label.h"
#include "engine/transform.h"

namespace game {

namespace {

struct PlayerTextColorSource {
  std::function<glm::vec4()> source;
};

}  // namespace

void PlayerNickNameDisplay::SetPlayerTextColorSource(engine::App& app,
                                                     std::function<glm::vec4()> source) {
  app.State<PlayerTextColorSource>().source = std::move(source);
}

void PlayerNickNameDisplay::ConfigNickNameDisplay(const std::string& name,
                                                  engine::Transform* target, bool lookAt,
                                                  engine::Transform* activeCamera,
                                                  const glm::vec3& offset, const glm::vec3& scale,
                                                  bool isUser) {
  nickName = name;
  followTarget = target;
  lookAtCamera = lookAt;
  currentCamera = activeCamera;
  followOffset = offset;
  if (nickText) nickText->text = nickName;
  // A scale shorter than about 1e-5 counts as not given and becomes 1, since the label would
  // otherwise be too small to see.
  float squared = glm::dot(scale, scale);
  GetTransform().localScale = squared < 1e-10f ? glm::vec3(1.0f) : scale;
  if (isUser && nickText) {
    auto& colorSource = GetApp().State<PlayerTextColorSource>().source;
    if (colorSource) nickText->color = colorSource();
  }
}

void PlayerNickNameDisplay::SetNickName(const std::string& name) {
  nickName = name;
  if (nickText) nickText->text = nickName;
}

void PlayerNickNameDisplay::SetFollowTarget(engine::Transform* target) {
  followTarget = target;
}

void PlayerNickNameDisplay::LateUpdate() {
  engine::Transform& self = GetTransform();
  // The offset is added as it is, so it does not turn with the target.
  if (followTarget) self.SetPosition(followTarget->Position() + followOffset);
  if (lookAtCamera) {
    if (!canvas || !currentCamera) return;
    glm::vec3 direction = currentCamera->Position() - canvas->Position();
    float length = glm::length(direction);
    // With the camera on the canvas there is no direction, and dividing by the length would give
    // NaN; the last rotation stays.
    if (length < 1e-6f) return;
    direction /= length;
    glm::vec3 up(0.0f, 1.0f, 0.0f);
    // A view straight up or down is parallel to the usual up vector and would leave the look
    // rotation undefined, so Z serves as up.
    if (std::abs(glm::dot(direction, up)) > 0.9999f) up = glm::vec3(0.0f, 0.0f, 1.0f);
    canvas->SetRotation(glm::quatLookAtLH(direction, up));
  } else {
    self.SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  }
}

}  // namespace game
