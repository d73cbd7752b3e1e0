/*
 * Finds and runs event handlers on scene objects, using dynamic_cast to ask each enabled component
 * whether it implements the handler type H.
 */
#pragma once

// Event helpers of ui_system.h.

#include <vector>

#include "engine/component.h"
#include "engine/scene_object.h"

namespace engine::ui {

template <class H, class Fn>
bool ExecuteEvent(SceneObject* object, Fn&& fn) {
  if (!object || object->IsDestroyed()) return false;
  // Handlers run from a copied pointer list, since one that adds a component could invalidate an
  // iteration over Components().
  std::vector<Component*> list;
  for (auto& c : object->Components()) list.push_back(c.get());
  bool handled = false;
  for (Component* c : list) {
    if (c->IsDestroyed() || !c->IsActiveAndEnabled()) continue;
    if (auto* h = dynamic_cast<H*>(c)) {
      fn(*h);
      handled = true;
    }
  }
  return handled;
}

template <class H>
SceneObject* GetEventHandler(SceneObject* object) {
  for (SceneObject* o = object; o; o = o->Parent()) {
    if (o->IsDestroyed()) return nullptr;
    for (auto& c : o->Components())
      if (!c->IsDestroyed() && c->IsActiveAndEnabled() && dynamic_cast<H*>(c.get())) return o;
  }
  return nullptr;
}

}  // namespace engine::ui
