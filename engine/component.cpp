/*
 * Holds the enable state and the routines of a component. SetEnabled pairs OnEnable with OnDisable
 * through a flag that records which was sent last. Routines are kept as heap entries with a
 * handle; AdvanceRoutines resumes them for a given phase, and changes to the list end in
 * CountRoutines, which keeps the App's number of routine owners right.
 */
#include "engine/component.h"

#include <algorithm>

#include "engine/app.h"
#include "engine/scene_object.h"

namespace engine {

Transform& Component::GetTransform() const {
  return object_->GetTransform();
}

App& Component::GetApp() const {
  return object_->GetApp();
}

bool Component::IsActiveAndEnabled() const {
  return enabled_ && !destroyed_ && object_ && object_->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled || destroyed_) return;
  enabled_ = enabled;
  // Before Awake, or under an inactive object, only the wish is stored and no hook runs here.
  if (!awoken_ || !object_->ActiveInHierarchy()) return;
  if (enabled && !enableNotified_) {
    enableNotified_ = true;
    OnEnable();
  } else if (!enabled && enableNotified_) {
    enableNotified_ = false;
    OnDisable();
  }
}

RoutineHandle Component::StartRoutine(Routine routine) {
  // A routine that is already done still uses up a handle; IsRoutineRunning then returns false for
  // it.
  RoutineHandle h = nextRoutine_++;
  if (routine.Done() || destroyed_) return h;
  auto entry = std::make_unique<RoutineEntry>();
  entry->handle = h;
  entry->routine = std::move(routine);
  routines_.push_back(std::move(entry));
  CountRoutines();
  return h;
}

void Component::CountRoutines() {
  const bool owns = !routines_.empty();
  // The App counts components, not routines, so only the change between none and some is reported.
  // Going from one to two routines changes nothing.
  if (owns == countedRoutines_ || !object_) return;
  countedRoutines_ = owns;
  object_->GetApp().routineOwners_ += owns ? 1 : -1;
}

void Component::StopRoutine(RoutineHandle handle) {
  for (auto it = routines_.begin(); it != routines_.end(); ++it) {
    if ((*it)->handle != handle) continue;
    if ((*it)->running)
      (*it)->stopped = true;  // it is the one running now: dropped when it yields
    else
      routines_.erase(it);
    CountRoutines();
    return;
  }
}

void Component::StopAllRoutines() {
  // A routine may call this from its own body. Its entry has to outlive the call, so it is only
  // marked, and AdvanceRoutines erases it.
  std::erase_if(routines_, [](auto& e) {
    if (e->running) {
      e->stopped = true;
      return false;
    }
    return true;
  });
  CountRoutines();
}

bool Component::IsRoutineRunning(RoutineHandle handle) const {
  for (auto& e : routines_)
    if (e->handle == handle) return !e->stopped && !e->routine.Done();
  return false;
}

void Component::AdvanceRoutines(WaitPhase phase) {
  if (routines_.empty()) return;
  // Routines can start or stop others while they run, which would upset an iteration over
  // routines_. Going by a copy of the handles skips those erased meanwhile and leaves new ones for
  // the next pass.
  std::vector<RoutineHandle> handles;
  handles.reserve(routines_.size());
  for (auto& e : routines_) handles.push_back(e->handle);
  for (RoutineHandle h : handles) {
    auto it =
        std::find_if(routines_.begin(), routines_.end(), [h](auto& e) { return e->handle == h; });
    if (it == routines_.end()) continue;
    // The entry is on the heap, so this pointer stays good even if the routine starts another and
    // the vector grows. The iterator would not.
    RoutineEntry* entry = it->get();
    if (entry->stopped) continue;
    entry->running = true;
    bool done = entry->routine.Advance(phase);
    entry->running = false;
    if (done || entry->stopped) {
      std::erase_if(routines_, [entry](auto& e) { return e.get() == entry; });
    }
  }
  CountRoutines();
}

}  // namespace engine
