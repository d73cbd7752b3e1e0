#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/render/texture.h"

namespace engine {

class App;

struct Ray {
  glm::vec3 origin{0};
  glm::vec3 direction{0, 0, 1};
  glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

enum class CameraClearFlags { SolidColor, Depth, Nothing };

// A view of the scene. It looks along its transform's forward (+z); screen
// points are pixels with the origin at the bottom left and y up.
class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  bool orthographic = false;
  float orthographicSize = 5;  // half the view height
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  glm::vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  // Cameras draw in ascending depth; a higher one draws over a lower one.
  float depth = 0;
  // Draws into this render target instead of the screen.
  std::shared_ptr<Texture> targetTexture;
  // Normalised viewport: x, y, width, height.
  glm::vec4 rect{0, 0, 1, 1};
  // Preferred by Main().
  bool isMainCamera = false;
  bool renderShadows = true;

  // Size of the target in pixels (the screen or the render target), times the rect.
  glm::vec2 PixelSize() const;
  // Offset of the viewport on its target, in pixels.
  glm::vec2 PixelOffset() const;
  float Aspect() const;

  glm::mat4 ViewMatrix() const;
  glm::mat4 ProjectionMatrix() const;
  glm::mat4 ViewProjection() const { return ProjectionMatrix() * ViewMatrix(); }

  // x, y in pixels; z is the distance in front of the camera.
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
  // z of the point is the distance in front of the camera.
  glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
  glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
  Ray ScreenPointToRay(const glm::vec2& screen) const;
  Ray ViewportPointToRay(const glm::vec2& viewport) const;

  // The camera marked main, else the first enabled one that draws to the screen.
  static Camera* Main(App& app);
  // Enabled cameras, in drawing order.
  static std::vector<Camera*> AllCameras(App& app);
  // Whether `camera` is an enabled camera of the app (guards stored pointers).
  static bool IsLive(App& app, const Camera* camera);

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
