#pragma once

// Mesh painting: a paintable mesh (a renderer with its own paint texture), a sphere brush that
// paints it, a screen-hit component that turns pointers on the screen into hits on the mesh
// through a camera, and pointer sources (touches, the mouse) that feed it. Each hit goes to
// every point-hit or line-hit receiver on the hit component's object tree, in world space: the
// brush is one such receiver; a game may add others (to send the hit to other peers).

#include <map>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/component.h"
#include "engine/world/paint_surface.h"

namespace engine {

class Camera;
class MeshRenderer;
class RenderMaterial;
class Transform;

// Takes hit points. `preview` hits show where a stroke would go and paint nothing.
class IPaintPointReceiver {
 public:
  virtual ~IPaintPointReceiver() = default;
  virtual void HandleHitPoint(bool preview, int priority, float pressure, int seed,
                              glm::vec3 position, glm::quat rotation) = 0;
};

// Takes hit lines, from `position` to `endPosition`.
class IPaintLineReceiver {
 public:
  virtual ~IPaintLineReceiver() = default;
  virtual void HandleHitLine(bool preview, int priority, float pressure, int seed,
                             glm::vec3 position, glm::vec3 endPosition, glm::quat rotation,
                             bool clip) = 0;
};

// A renderer whose mesh (plain or skinned) carries a paint surface; its material shows the
// paint texture. The surface's space is `space` (its own object when unset): the space of the
// mesh's positions at rest.
class PaintableMesh : public Component {
 public:
  MeshRenderer* renderer = nullptr;
  Transform* space = nullptr;

  // Makes the surface for the renderer's mesh and puts its texture on the renderer's material.
  void Build(int width, int height, const Image* base = nullptr);
  PaintSurface* Surface() const { return surface_.get(); }

  glm::vec3 WorldToSurface(const glm::vec3& world) const;
  glm::vec3 SurfaceToWorld(const glm::vec3& local) const;
  // The nearest hit of a world ray with the mesh as drawn now (bones applied on the CPU).
  bool Raycast(const Ray& ray, float maxDistance, MeshRayHit& hit) const;

 private:
  Transform& Space() const;
  std::unique_ptr<PaintSurface> surface_;
  std::shared_ptr<RenderMaterial> material_;
};

// A sphere brush on a paintable mesh: hits paint the texels within `radius` of the point (or
// of the line) in the colour.
class MeshPaintBrush : public Component, public IPaintPointReceiver, public IPaintLineReceiver {
 public:
  PaintableMesh* target = nullptr;
  glm::vec4 color{1};
  float radius = 0.1f;
  // Texels painted by the last hit.
  int lastPainted = 0;

  void HandleHitPoint(bool preview, int priority, float pressure, int seed, glm::vec3 position,
                      glm::quat rotation) override;
  void HandleHitLine(bool preview, int priority, float pressure, int seed, glm::vec3 position,
                     glm::vec3 endPosition, glm::quat rotation, bool clip) override;
};

// Turns pointers on the screen into hits on `target` through `camera`: a press on the mesh
// gives a point, dragging on it gives lines from the last hit (once it has moved `minSpacing`
// metres), leaving the mesh ends the line. Hits go to every receiver on `receiversRoot`'s tree
// (its own object when unset), inactive ones included.
class MeshPaintHitScreen : public Component {
 public:
  Camera* camera = nullptr;
  PaintableMesh* target = nullptr;
  SceneObject* receiversRoot = nullptr;
  float maxDistance = 100;
  float minSpacing = 0.02f;

  // True when the press hit the mesh.
  bool PointerDown(int pointerId, glm::vec2 screen);
  void PointerMove(int pointerId, glm::vec2 screen);
  void PointerUp(int pointerId);
  bool IsStroking(int pointerId) const { return strokes_.count(pointerId) > 0; }
  // The point a screen position hits on the mesh at rest, in world space.
  bool HitAt(glm::vec2 screen, glm::vec3& world, glm::quat& rotation) const;

 private:
  struct Stroke {
    bool onMesh = false;
    glm::vec3 last{0};
  };
  void SendPoint(const glm::vec3& p, const glm::quat& q);
  void SendLine(const glm::vec3& a, const glm::vec3& b, const glm::quat& q);
  std::map<int, Stroke> strokes_;
  int seed_ = 0;
};

// Feeds a screen-hit component with one kind of pointer (touches, or the mouse's left button),
// skipping presses that begin over the UI. Disabling it ends its strokes.
class PaintPointerSource : public Component {
 public:
  enum class Kind { Touch, Mouse };
  Kind kind = Kind::Touch;
  MeshPaintHitScreen* hitScreen = nullptr;

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  std::vector<int> held_;
};

}  // namespace engine
