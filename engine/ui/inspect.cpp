/*
 * Finds UI nodes by path and plays pointer and keyboard input on them. FindNode resolves the
 * paths; the queries read the node, while the gestures queue events on the App's input and step
 * frames so that the ordinary event handling runs. Press and Drag first go through Reachable,
 * which refuses a node that a pointer can't hit at its centre; PressAt and DragAt skip that test.
 */
#include "engine/ui/inspect.h"

#include "engine/app.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

namespace {

SceneObject* FindChildAny(SceneObject& parent, std::string_view name) {
  for (auto& c : parent.Children())
    if (!c->IsDestroyed() && c->Name() == name) return c.get();
  return nullptr;
}

// Searches depth first: the node itself, then the first child's whole subtree before the second
// child. Destroyed children are skipped; inactive ones aren't.
template <class T>
T* FindBelow(SceneObject& o) {
  if (T* t = o.GetComponent<T>()) return t;
  for (auto& c : o.Children())
    if (!c->IsDestroyed())
      if (T* t = FindBelow<T>(*c)) return t;
  return nullptr;
}

bool IsUnder(const SceneObject* node, const SceneObject* ancestor) {
  for (const SceneObject* o = node; o; o = o->Parent())
    if (o == ancestor) return true;
  return false;
}

void StepFrame(App& app, double dt) {
  app.Step(dt);
}

}  // namespace

// Follows "Canvas/Menu/Host" by taking the root Canvas, then Menu, then Host; a missing step gives
// null. At each level the first live object of that name wins, with no going back to try another.
SceneObject* FindNode(App& app, std::string_view path) {
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  SceneObject* node = nullptr;
  for (auto& r : app.Roots())
    if (!r->IsDestroyed() && r->Name() == first) {
      node = r.get();
      break;
    }
  while (node && slash != std::string_view::npos) {
    path = path.substr(slash + 1);
    slash = path.find('/');
    node = FindChildAny(*node, path.substr(0, slash));
  }
  return node;
}

std::string NodeText(App& app, std::string_view path) {
  App::Scope scope(app);
  SceneObject* node = FindNode(app, path);
  Text* t = node ? FindBelow<Text>(*node) : nullptr;
  if (!t) {
    LogWarning("UI: no text at " + std::string(path));
    return {};
  }
  return t->text;
}

bool NodeActive(App& app, std::string_view path) {
  SceneObject* node = FindNode(app, path);
  return node && node->ActiveInHierarchy();
}

std::optional<Rect> NodeScreenRect(App& app, std::string_view path) {
  App::Scope scope(app);
  SceneObject* node = FindNode(app, path);
  RectTransform* rt = node ? RectOf(*node) : nullptr;
  if (!rt) return std::nullopt;
  // Without this the rectangle could predate changes made since the last layout.
  UiSystem::Of(app).UpdateCanvases();
  return ScreenRect(*rt);
}

namespace {

// The centre of a node if a pointer there reaches it.
std::optional<glm::vec2> Reachable(App& app, std::string_view path) {
  App::Scope scope(app);
  SceneObject* node = FindNode(app, path);
  if (!node) {
    LogWarning("UI: no node at " + std::string(path));
    return std::nullopt;
  }
  if (!node->ActiveInHierarchy()) {
    LogWarning("UI: " + std::string(path) + " is not active");
    return std::nullopt;
  }
  auto rect = NodeScreenRect(app, path);
  if (!rect) {
    LogWarning("UI: " + std::string(path) + " has no rectangle");
    return std::nullopt;
  }
  glm::vec2 c = rect->Center();
  // Only the centre is tested. A hit on a child counts as well, so a button passes when its label
  // catches the pointer.
  RaycastResult hit = UiSystem::Of(app).Raycast(c);
  if (!hit.IsValid() || !IsUnder(hit.gameObject, node)) {
    LogWarning(
        "UI: " + std::string(path) + " is covered by " +
        (hit.IsValid() ? hit.gameObject->Name() : std::string("nothing that takes pointers")));
    return std::nullopt;
  }
  return c;
}

}  // namespace

// Down and up get a frame each, so the press is handled before its release.
void PressAt(App& app, glm::vec2 screen, const PointerOptions& options) {
  app.GetInput().PushPointerDown(options.pointerId, screen);
  StepFrame(app, options.dt);
  app.GetInput().PushPointerUp(options.pointerId, screen);
  StepFrame(app, options.dt);
}

bool Press(App& app, std::string_view path, const PointerOptions& options) {
  auto c = Reachable(app, path);
  if (!c) return false;
  PressAt(app, *c, options);
  return true;
}

// Takes steps + 2 frames. A delta of 80 in 8 steps moves 10 pixels a frame, and the last move
// already stands at the release point. A step count below 1 becomes 1, so a move is still sent.
void DragAt(App& app, glm::vec2 from, glm::vec2 delta, int steps, const PointerOptions& options) {
  if (steps < 1) steps = 1;
  Input& in = app.GetInput();
  in.PushPointerDown(options.pointerId, from);
  StepFrame(app, options.dt);
  for (int i = 1; i <= steps; ++i) {
    in.PushPointerMove(options.pointerId, from + delta * (static_cast<float>(i) / steps));
    StepFrame(app, options.dt);
  }
  in.PushPointerUp(options.pointerId, from + delta);
  StepFrame(app, options.dt);
}

bool Drag(App& app, std::string_view path, glm::vec2 delta, int steps,
          const PointerOptions& options) {
  auto c = Reachable(app, path);
  if (!c) return false;
  DragAt(app, *c, delta, steps, options);
  return true;
}

bool Type(App& app, std::string_view path, std::string_view text, bool submit,
          const PointerOptions& options) {
  SceneObject* node = FindNode(app, path);
  InputField* field = node ? FindBelow<InputField>(*node) : nullptr;
  if (!field) {
    App::Scope scope(app);
    LogWarning("UI: no text field at " + std::string(path));
    return false;
  }
  // A focused field isn't pressed again, since that would move its caret. The first press selects
  // the old text when onFocusSelectAll is set, so the typed text replaces it.
  if (!field->IsFocused() && !Press(app, path, options)) return false;
  // The press goes to the centre of the node at `path`, which can miss a field lying below it.
  if (!field->IsFocused()) {
    App::Scope scope(app);
    LogWarning("UI: the text field at " + std::string(path) + " did not take the focus");
    return false;
  }
  Input& in = app.GetInput();
  if (!text.empty()) {
    in.PushText(std::string(text));
    StepFrame(app, options.dt);
  }
  if (submit) {
    in.PushKeyDown(Key::Return);
    in.PushKeyUp(Key::Return);
    StepFrame(app, options.dt);
    StepFrame(app, options.dt);
  }
  return true;
}

}  // namespace engine::ui
