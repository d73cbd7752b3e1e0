#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/routine.h"

namespace engine {

class App;
class SceneObject;
class Transform;

// Behaviour attached to a scene object. Hooks run on the main thread in the
// frame order the App defines.
class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  SceneObject& GetObject() const { return *object_; }
  Transform& GetTransform() const;
  App& GetApp() const;
  int GetInstanceID() const { return instanceId_; }

  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, and its object is active in the hierarchy.
  bool IsActiveAndEnabled() const;
  bool IsDestroyed() const { return destroyed_; }

  // Starts a routine owned by this component; it has already run to its
  // first wait when this returns.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();
  bool IsRoutineRunning(RoutineHandle handle) const;

 protected:
  virtual void Awake() {}
  virtual void Start() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}

 private:
  friend class SceneObject;
  friend class App;

  struct RoutineEntry {
    RoutineHandle handle = 0;
    Routine routine;
    bool running = false;
    bool stopped = false;
  };
  void AdvanceRoutines(WaitPhase phase);
  // Tells the App whether this component owns routines now.
  void CountRoutines();

  SceneObject* object_ = nullptr;
  int instanceId_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableNotified_ = false;
  bool destroyed_ = false;
  bool countedRoutines_ = false;
  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  RoutineHandle nextRoutine_ = 1;
};

}  // namespace engine
