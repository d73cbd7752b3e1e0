/*
 * Builds and maintains the scene tree. An object owns its children and components through
 * unique_ptr, and an object without a parent is held in the App's root list. SetActive and
 * SetParent compare activity before and after the change and, if it flipped, hand over to
 * ActivationChanged, which runs the component hooks down the tree. Two version numbers keep cached
 * answers honest: the App's activity version for ActiveInHierarchy, and this object's component
 * version for the lookups behind GetComponent.
 */
#include "engine/scene_object.h"

#include <algorithm>

#include "engine/app.h"

namespace engine {

SceneObject::SceneObject(App& app, std::string name, SceneObject* parent)
    : app_(app),
      name_(std::move(name)),
      instanceId_(app.NextInstanceId()),
      transform_(*this),
      parent_(parent) {}

SceneObject::~SceneObject() = default;

// Looks at direct children only and returns the first live match; a destroyed child that still
// sits in the list is passed over.
SceneObject* SceneObject::FindChild(const std::string& name) const {
  for (auto& c : children_)
    if (c->name_ == name && !c->destroyed_) return c.get();
  return nullptr;
}

SceneObject& SceneObject::CreateChild(std::string name) {
  children_.push_back(std::make_unique<SceneObject>(app_, std::move(name), this));
  app_.SceneChanged();
  return *children_.back();
}

void SceneObject::SetParent(SceneObject* parent) {
  if (parent == parent_ || parent == this) return;
  // Has to be read before the move, because the answer depends on the old chain of parents.
  bool wasActive = ActiveInHierarchy();
  std::unique_ptr<SceneObject> self;
  auto& from = parent_ ? parent_->children_ : app_.roots_;
  for (auto it = from.begin(); it != from.end(); ++it) {
    if (it->get() == this) {
      // Ownership is taken out before the erase; erasing a slot that still owned this object would
      // delete it in the middle of its own method.
      self = std::move(*it);
      from.erase(it);
      break;
    }
  }
  if (!self) return;
  parent_ = parent;
  auto& to = parent ? parent->children_ : app_.roots_;
  to.push_back(std::move(self));
  // Must come before the second ActiveInHierarchy call, which would otherwise return the answer
  // cached under the old parent.
  app_.ActivityChanged();
  bool nowActive = ActiveInHierarchy();
  if (wasActive != nowActive) ActivationChanged(nowActive);
}

bool SceneObject::ActiveInHierarchy() const {
  uint64_t version = app_.activityVersion_;
  if (activeVersion_ != version) {
    // Asking the parent fills its cache too, so a sibling asked next stops one level up instead of
    // walking to the root.
    activeInHierarchy_ = activeSelf_ && (!parent_ || parent_->ActiveInHierarchy());
    activeVersion_ = version;
  }
  return activeInHierarchy_;
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  bool before = ActiveInHierarchy();
  activeSelf_ = active;
  app_.ActivityChanged();
  bool after = ActiveInHierarchy();
  if (before != after) ActivationChanged(after);
}

void SceneObject::ActivationChanged(bool nowActive) {
  // Indexed loops here and below, since a hook may add components or children and reallocate the
  // vector; late additions are visited as well.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroyed_) continue;
    if (nowActive) {
      if (!c->awoken_) {
        // Flags are set before their hooks run, so a hook that toggles activity again does not
        // cause a second call.
        c->awoken_ = true;
        c->Awake();
      }
      // Awake may have disabled or destroyed the component, so its state is checked again before
      // OnEnable.
      if (c->enabled_ && !c->enableNotified_ && !c->destroyed_) {
        c->enableNotified_ = true;
        c->OnEnable();
      }
    } else {
      if (c->enableNotified_) {
        c->enableNotified_ = false;
        c->OnDisable();
      }
      c->StopAllRoutines();
    }
  }
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i]->activeSelf_) children_[i]->ActivationChanged(nowActive);
}

void SceneObject::Attach(std::unique_ptr<Component> c) {
  Component* comp = c.get();
  comp->object_ = this;
  comp->instanceId_ = app_.NextInstanceId();
  components_.push_back(std::move(c));
  // Runs before the hooks so that a GetComponent call inside Awake drops the old cache and can
  // find the new component.
  ComponentsChanged();
  if (ActiveInHierarchy() && !destroyed_) {
    // A destroy asked for inside these hooks waits for the end of the next frame, as one asked
    // for during a frame does, so the caller's reference to the new component stays good.
    app_.hookDepth_++;
    comp->awoken_ = true;
    comp->Awake();
    if (comp->enabled_ && !comp->destroyed_ && !destroyed_ && !comp->enableNotified_) {
      comp->enableNotified_ = true;
      comp->OnEnable();
    }
    app_.hookDepth_--;
  }
}

// Sets flags down the subtree and frees nothing; components are not marked here.
void SceneObject::MarkDestroyed() {
  destroyed_ = true;
  for (auto& ch : children_) ch->MarkDestroyed();
}

void SceneObject::ComponentsChanged() {
  ++componentsVersion_;
  app_.SceneChanged();
}

bool SceneObject::CachedLookup(const std::type_info& type, void*& found) const {
  if (lookupsVersion_ != componentsVersion_) {
    lookups_.clear();
    // Recorded on the miss, so the StoreLookup that follows can append without checking the
    // version itself. A stored null is a valid hit meaning that no component matches.
    lookupsVersion_ = componentsVersion_;
    return false;
  }
  for (const Lookup& l : lookups_)
    if (l.type == &type) {
      found = l.found;
      return true;
    }
  return false;
}

void SceneObject::StoreLookup(const std::type_info& type, void* found) const {
  lookups_.push_back({&type, found});
}

void SceneObject::CollectLiveComponents(std::vector<Component*>& out, bool includeInactive) const {
  // Tests activeSelf_ rather than the whole chain, so a walk that starts below an inactive parent
  // still collects.
  if (!includeInactive && !activeSelf_) return;
  for (auto& c : components_)
    if (!c->destroyed_) out.push_back(c.get());
  for (auto& ch : children_) ch->CollectLiveComponents(out, includeInactive);
}

void SceneObject::VisitObjects(bool includeInactive, const std::function<void(SceneObject&)>& fn) {
  if (!includeInactive && !activeSelf_) return;
  fn(*this);
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->VisitObjects(includeInactive, fn);
}

void SceneObject::VisitComponents(bool includeInactive,
                                  const std::function<void(Component&)>& fn) const {
  if (!includeInactive && !activeSelf_) return;
  // Range loops: fn must not add or remove components or children of the objects being walked.
  for (auto& c : components_)
    if (!c->destroyed_) fn(*c);
  for (auto& ch : children_) ch->VisitComponents(includeInactive, fn);
}

}  // namespace engine
