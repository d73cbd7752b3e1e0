#pragma once

#include <array>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace engine {

enum class Key {
  Space,
  Escape,
  Return,
  Backspace,
  Tab,
  Left,
  Right,
  Up,
  Down,
  Delete,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  Count
};

enum class PointerPhase { Began, Moved, Stationary, Ended };

// A pointer that is down (or went up this frame). Touches have ids >= 0; the
// mouse buttons are negative (-1 left, -2 right, -3 middle).
struct Pointer {
  int id = 0;
  glm::vec2 position{0};  // screen pixels
  glm::vec2 delta{0};     // since last frame
  PointerPhase phase = PointerPhase::Began;
};

// Pointers, keys, text input and the back key of one peer. Events are queued
// by the platform (or tests) and take effect at the next BeginFrame.
class Input {
 public:
  static constexpr int kMouseLeft = -1;

  // Clears last frame's edges and applies queued events; the App calls it
  // first in every frame. A press and release of the same key or pointer
  // queued for one frame are split over two frames, so the press is seen.
  void BeginFrame();

  void PushPointerDown(int id, glm::vec2 pos);
  void PushPointerMove(int id, glm::vec2 pos);
  void PushPointerUp(int id, glm::vec2 pos);
  void PushKeyDown(Key key);
  void PushKeyUp(Key key);
  // Typed text, UTF-8; invalid text is refused with a warning.
  void PushText(std::string utf8);
  // The phone's back button: Escape pressed and released.
  void PushBack();
  // Releases every key and pointer (focus lost).
  void ReleaseAll();

  bool GetKey(Key key) const;
  bool GetKeyDown(Key key) const;
  bool GetKeyUp(Key key) const;

  // Pointers down now, plus those that went up this frame, in press order.
  const std::vector<Pointer>& Pointers() const { return pointers_; }
  // Touches only (ids >= 0), in press order.
  std::vector<Pointer> Touches() const;
  const Pointer* PointerById(int id) const;
  // Mouse button 0 left, 1 right, 2 middle.
  bool GetMouseButton(int button) const;
  bool GetMouseButtonDown(int button) const;
  bool GetMouseButtonUp(int button) const;
  glm::vec2 MousePosition() const { return mousePosition_; }

  const std::string& TextThisFrame() const { return text_; }
  bool BackPressed() const { return GetKeyDown(Key::Escape); }

 private:
  enum class EventKind { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Text };
  struct Event {
    EventKind kind;
    int id = 0;
    glm::vec2 pos{0};
    Key key = Key::Space;
    std::string text;
  };
  // Applies one event; false when it must wait for the next frame.
  bool Apply(const Event& e);
  Pointer* FindPointer(int id);

  static constexpr size_t kKeys = static_cast<size_t>(Key::Count);
  static constexpr size_t kMaxQueued = 4096;
  std::vector<Event> queue_;
  std::vector<Pointer> pointers_;
  std::array<bool, kKeys> held_{};
  std::array<bool, kKeys> down_{};
  std::array<bool, kKeys> up_{};
  std::string text_;
  glm::vec2 mousePosition_{0};
};

}  // namespace engine
