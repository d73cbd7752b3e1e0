#pragma once

#include <deque>
#include <functional>

namespace engine {
class SceneObject;
}

namespace game {

// A pool of copies of a UI template under one parent.
class RectTransformPool {
 public:
  // Makes one copy of the template under the given parent.
  using Factory = std::function<engine::SceneObject&(engine::SceneObject* parent)>;

  // Creates `initialCount` copies under `parent`, deactivated and queued.
  RectTransformPool(Factory templateFactory, int initialCount, engine::SceneObject* parent);

  // The oldest queued copy with its rotation and local scale reset, or a new
  // copy when the queue is empty; activated.
  engine::SceneObject& Get();
  // Deactivates an item and queues it.
  void Return(engine::SceneObject& item);

  size_t QueuedCount() const { return queue_.size(); }

 private:
  Factory factory_;
  engine::SceneObject* parent_;
  std::deque<engine::SceneObject*> queue_;
};

}  // namespace game
