#pragma once

#include "engine/component.h"
#include "engine/tween.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Image;
class RectTransform;
}  // namespace engine::ui

namespace game {

// A burst of small dots that fly out of a node and fade.
class UiDotBurst : public engine::Component {
 public:
  int count = 10;
  float distance = 120;
  float duration = 0.5f;
  float dotSize = 18;

  void Play();
};

// Grows the invite popup out of the invite button and shrinks it back into it. An open cuts a
// running close short; a close while closing is ignored.
class InvitePopUpAnimationController : public engine::Component {
 public:
  engine::SceneObject* invitePopUpHolder = nullptr;
  UiDotBurst* inviteParticle = nullptr;
  engine::ui::RectTransform* inviteRect = nullptr;
  engine::ui::RectTransform* popUpFrameRect = nullptr;
  engine::ui::Image* bgImage = nullptr;
  engine::Sequence currentSequence;
  bool isClosing = false;

  void OpenInvitePopUp();
  void CloseInvitePopUp();

 private:
  // The invite button's centre in the frame's parent space.
  glm::vec3 InviteCentre() const;
};

}  // namespace game
