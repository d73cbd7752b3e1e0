#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {

class Camera;
class SceneObject;
class Transform;
namespace ui {
class RectTransform;
class Text;
}  // namespace ui

// Where a label for a world point goes on the screen: over the point when it is in view, else
// at the screen's edge (inset by `paddingPx`) in the point's direction from the centre, with
// an arrow turned to point there (degrees, 0 pointing up). A point behind the camera
// projects mirrored, so its direction is negated.
struct EdgePlacement {
  bool onScreen = false;
  glm::vec2 position{0};
  float arrowDegrees = 0;
};
EdgePlacement PlaceOnScreenOrEdge(const glm::vec3& screenPoint, glm::vec2 screenSize,
                                  float paddingPx);

// A label on a screen-space canvas that follows a world point (a name over a character): over
// the target while it is in view, and at the screen's edge with an arrow towards it when it is
// not. Moves are eased with a critically damped follow on real time.
class NameTag : public Component {
 public:
  // Builds a tag under `parent` (a node of a screen-space canvas): a name text, and an arrow
  // with a small copy of the name for the edge.
  static NameTag& Create(ui::RectTransform& parent, const std::string& name);

  Transform* target = nullptr;
  glm::vec3 worldOffset{0, 2, 0};
  // The main camera when null.
  Camera* camera = nullptr;
  float edgePaddingPercent = 0.06f;
  bool smoothMotion = true;
  float smoothSpeed = 18;
  // Off: the tag stays where it is (and hidden when Hide was called).
  bool isEnabled = true;

  SceneObject* onScreenRoot = nullptr;
  SceneObject* offScreenRoot = nullptr;
  ui::RectTransform* arrowRect = nullptr;
  ui::Text* onScreenText = nullptr;
  ui::Text* offScreenText = nullptr;

  void SetName(const std::string& name);
  void SetColor(const glm::vec4& color);
  // Hides the tag and stops it.
  void Hide();
  void Show();
  bool WasOnScreen() const { return wasOnScreen_; }
  float EdgePaddingPx() const { return edgePaddingPx_; }

  // Places the tag for this frame (LateUpdate calls it).
  void Refresh(float unscaledDt);

 protected:
  void LateUpdate() override;

 private:
  glm::vec2 ToCanvas(glm::vec2 screen) const;
  bool wasOnScreen_ = false;
  bool placed_ = false;
  glm::vec2 velocity_{0};
  glm::vec2 cachedScreen_{0};
  float edgePaddingPx_ = 0;
};

}  // namespace engine
