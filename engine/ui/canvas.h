#pragma once

#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/ui/rect.h"

namespace engine {
class App;
class Camera;
}  // namespace engine

namespace engine::ui {

class RectTransform;

enum class RenderMode {
  ScreenSpaceOverlay,  // over everything, in screen pixels
  ScreenSpaceCamera,   // screen-filling, drawn after its camera's scene
  WorldSpace,          // a plane in the scene, drawn by every camera
};

// Root of a UI tree. Screen-space canvases cover the screen (their size is
// the screen divided by the scale factor); a world-space canvas is a
// rectangle of its own size placed by its transform.
class Canvas : public Component {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  // Higher draws over lower and receives pointers first.
  int sortingOrder = 0;
  // Camera mode: the camera that draws it. World space: the camera for pointer events
  // (the main camera when unset).
  Camera* worldCamera = nullptr;

  // No canvas above it.
  bool IsRootCanvas() const;
  // Canvas units to pixels (screen modes; 1 in world space).
  float ScaleFactor() const;
  // Pixels of the screen (or of the camera's target in camera mode).
  glm::vec2 ScreenSize() const;
  // The root rectangle's size in canvas units.
  glm::vec2 CanvasSize() const;
  // Canvas space to screen pixels, or to the world for a world-space canvas.
  glm::mat4 RootMatrix() const;
  // The camera pointer rays come from; none for an overlay.
  Camera* EventCamera() const;
  // Registration order, for canvases of equal sorting order.
  int Order() const { return order_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class UiSystem;
  int order_ = 0;
};

// Scales a screen-space canvas: a constant factor, or with the screen size
// against a reference resolution, matching width (0) or height (1) or a
// logarithmic blend between.
class CanvasScaler : public Component {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  float scaleFactor = 1;
  glm::vec2 referenceResolution{800, 600};
  float matchWidthOrHeight = 0;

  float ComputeScaleFactor(glm::vec2 screenSize) const;

 private:
  // The last answer and what it was worked out from: every node's size asks for it.
  struct Computed {
    ScaleMode mode;
    float scaleFactor;
    glm::vec2 reference, screen;
    float match;
    float result;
    bool operator==(const Computed& o) const {
      return mode == o.mode && scaleFactor == o.scaleFactor && reference == o.reference &&
             screen == o.screen && match == o.match;
    }
  };
  mutable std::optional<Computed> last_;
};

// Alpha, interactivity and pointer blocking for a node and everything below it.
class CanvasGroup : public Component, public LifeToken {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;
};

// Clips everything below its node to the node's rectangle (rounded by its
// image's corner radius, or by `cornerRadius` when set), for drawing and for
// pointer hits.
class Mask : public Component {
 public:
  bool showMaskGraphic = true;
  float cornerRadius = -1;  // negative: take the image's
};

// Makes a root object with a RectTransform, a Canvas and a CanvasScaler.
Canvas& CreateCanvas(App& app, std::string name, RenderMode mode = RenderMode::ScreenSpaceOverlay);

}  // namespace engine::ui
