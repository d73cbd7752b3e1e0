#pragma once

#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/tween.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class CanvasGroup;
class Image;
class RectTransform;
class Text;
}  // namespace engine::ui

namespace game {

// One toast: slides and fades in, stays, slides and fades out, then reports completion.
class PeerNotificationItem : public engine::Component {
 public:
  engine::ui::CanvasGroup* canvasGroup = nullptr;
  engine::ui::RectTransform* visualRoot = nullptr;
  engine::ui::Image* background = nullptr;
  engine::ui::Text* messageText = nullptr;
  engine::Sequence sequence;
  // The toast's height with one line; longer messages make it taller.
  float minHeight = 72;

  // The placeholder toast: a rounded flat panel with its text, under `parent`.
  static PeerNotificationItem& Create(engine::SceneObject& parent);

  void Play(const std::string& message, glm::vec4 backgroundColor, float lifeTime,
            float fadeInDuration, float fadeOutDuration, float slideDistance,
            std::function<void()> onComplete);
  void Kill();
  // Sizes the toast's height to its message's lines (at least `minHeight`).
  void FitToMessage();

 protected:
  void OnDestroy() override { Kill(); }
};

}  // namespace game
