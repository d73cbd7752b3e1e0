#pragma once

namespace engine {

// Pointers, keys, text input and the back key of one peer.
class Input {
 public:
  // Clears last frame's edges and applies queued events; the App calls it
  // first in every frame.
  void BeginFrame();
};

}  // namespace engine
