#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/transform.h"

namespace engine {

class App;

// A named object in the scene with a transform, children and components.
class SceneObject {
 public:
  SceneObject(App& app, std::string name, SceneObject* parent);
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  ~SceneObject();

  App& GetApp() const { return app_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  int GetInstanceID() const { return instanceId_; }

  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }

  SceneObject* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<SceneObject>>& Children() const { return children_; }
  SceneObject* FindChild(const std::string& name) const;
  // Makes a new child object.
  SceneObject& CreateChild(std::string name);
  // Moves this object under another parent (nullptr: a root object).
  void SetParent(SceneObject* parent);

  bool ActiveSelf() const { return activeSelf_; }
  // Kept until an object is activated, deactivated or moved anywhere in the App.
  bool ActiveInHierarchy() const;
  void SetActive(bool active);

  bool IsDestroyed() const { return destroyed_; }
  // Kept when another scene loads.
  void SetKeepOnLoad(bool keep) { keepOnLoad_ = keep; }
  bool KeepOnLoad() const { return keepOnLoad_; }

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }

  // The first live component that is a T; the answer is kept until this object's components
  // change.
  template <class T>
  T* GetComponent() const {
    void* found = nullptr;
    if (CachedLookup(typeid(T), found)) return static_cast<T*>(found);
    T* t = nullptr;
    for (auto& c : components_)
      if (!c->IsDestroyed())
        if ((t = dynamic_cast<T*>(c.get()))) break;
    StoreLookup(typeid(T), t);
    return t;
  }

  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (includeInactive || ActiveInHierarchy())
      if (T* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
      if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }

  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    VisitComponents(includeInactive, [&](Component& c) {
      if (auto* t = dynamic_cast<T*>(&c)) out.push_back(t);
    });
    return out;
  }

  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
  // Changes whenever a component is added to this object, destroyed or removed.
  uint64_t ComponentsVersion() const { return componentsVersion_; }

  // Calls fn on this object and every descendant, depth first.
  void VisitObjects(bool includeInactive, const std::function<void(SceneObject&)>& fn);
  void VisitComponents(bool includeInactive, const std::function<void(Component&)>& fn) const;

 private:
  friend class App;
  friend class Component;

  void Attach(std::unique_ptr<Component> c);
  void ActivationChanged(bool nowActive);
  void MarkDestroyed();
  void ComponentsChanged();
  void CollectLiveComponents(std::vector<Component*>& out, bool includeInactive) const;
  bool CachedLookup(const std::type_info& type, void*& found) const;
  void StoreLookup(const std::type_info& type, void* found) const;

  struct Lookup {
    const std::type_info* type;
    void* found;
  };

  App& app_;
  std::string name_;
  int instanceId_;
  Transform transform_;
  SceneObject* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool destroyed_ = false;
  bool keepOnLoad_ = false;
  mutable bool activeInHierarchy_ = true;
  mutable uint64_t activeVersion_ = 0;  // the App's activity version it was worked out for
  uint64_t componentsVersion_ = 1;
  mutable uint64_t lookupsVersion_ = 0;
  mutable std::vector<Lookup> lookups_;
};

}  // namespace engine
