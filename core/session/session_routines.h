#pragma once

// Waits used by the session routines.
//
// GCC 12 may destroy the temporaries of a co_await expression twice (a lambda's captures, a
// copied task). So the session routines never build anything non-trivial inside co_await:
// awaited routines and waits are built in their own statement and awaited by name:
//   engine::Routine step = HostRoom(...);
//   co_await step;

#include "engine/routine.h"
#include "engine/task.h"

namespace game {

// Resumes on the first frame where the task has completed.
template <class T>
engine::WaitFor WaitForTask(const engine::Task<T>& task) {
  return engine::WaitUntilFunction([task] { return task.IsCompleted(); });
}

}  // namespace game
