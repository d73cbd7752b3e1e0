/*
 * Hands out scene objects from a first-in, first-out queue that is filled up front and refilled by
 * returns, and grows through the factory when the queue runs dry.
 */
#include "core/app/rect_transform_pool.h"

#include "engine/scene_object.h"

namespace game {

RectTransformPool::RectTransformPool(Factory templateFactory, int initialCount,
                                     engine::SceneObject* parent)
    : factory_(std::move(templateFactory)), parent_(parent) {
  for (int i = 0; i < initialCount && factory_; ++i) {
    engine::SceneObject& copy = factory_(parent_);
    copy.SetActive(false);
    queue_.push_back(&copy);
  }
}

engine::SceneObject& RectTransformPool::Get() {
  engine::SceneObject* item = nullptr;
  if (!queue_.empty()) {
    item = queue_.front();
    queue_.pop_front();
    // Only rotation and local scale are reset here, so position and other state carry over from
    // the previous use.
    item->GetTransform().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    item->GetTransform().localScale = glm::vec3(1.0f);
  } else {
    item = &factory_(parent_);
  }
  item->SetActive(true);
  return *item;
}

void RectTransformPool::Return(engine::SceneObject& item) {
  item.SetActive(false);
  queue_.push_back(&item);
}

}  // namespace game
