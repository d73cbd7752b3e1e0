#pragma once

#include "engine/component.h"

namespace engine {

// Stand-in for a skeletal animator until animation lands: only its enabled
// flag matters to the code that drives it now.
class Animator : public Component {};

}  // namespace engine
