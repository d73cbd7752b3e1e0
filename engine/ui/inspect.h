#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/ui/rect.h"

namespace engine {
class App;
class SceneObject;
}  // namespace engine

namespace engine::ui {

// Finding and driving UI nodes in tests. Paths are object names from a root
// object down, separated by '/': "Canvas/Menu/Host". Inactive nodes are found
// too.
SceneObject* FindNode(App& app, std::string_view path);
// The node's text, or the first text below it; empty (with a warning) when none.
std::string NodeText(App& app, std::string_view path);
// Active in the hierarchy; false when missing.
bool NodeActive(App& app, std::string_view path);
// The node's box in screen pixels (y up), after laying out every canvas.
std::optional<Rect> NodeScreenRect(App& app, std::string_view path);

// The pointer gestures go through the App's input like a person's: each
// press, move and release is queued on engine::Input and the App is stepped
// a frame of `dt`.
struct PointerOptions {
  int pointerId = 0;  // a finger; -1 is the mouse
  double dt = 1.0 / 60.0;
};

// Presses and releases the centre of a node. False (with a warning) when the
// node is missing, inactive or covered there by another node; then nothing is
// pressed.
bool Press(App& app, std::string_view path, const PointerOptions& options = {});
void PressAt(App& app, glm::vec2 screen, const PointerOptions& options = {});
// Presses the node's centre, moves by `delta` pixels in `steps` frames and releases.
bool Drag(App& app, std::string_view path, glm::vec2 delta, int steps = 8,
          const PointerOptions& options = {});
void DragAt(App& app, glm::vec2 from, glm::vec2 delta, int steps = 8,
            const PointerOptions& options = {});
// Presses a text field (or the one below the node), types `text` and, with
// `submit`, presses Return. False when no field got the focus.
bool Type(App& app, std::string_view path, std::string_view text, bool submit = false,
          const PointerOptions& options = {});

}  // namespace engine::ui
