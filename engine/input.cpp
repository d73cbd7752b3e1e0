/*
 * Turns queued raw input events into per-frame state that can be polled. The Push functions check
 * an event and append it to queue_; BeginFrame clears the last frame's edges and feeds the queue
 * to Apply, which updates pointers, key flags and text. Apply refuses an event that would hide an
 * edge of the same frame, and that event and those behind it then wait for the next BeginFrame.
 * The getters only read the result, so their answers hold from one BeginFrame to the next.
 */
#include "engine/input.h"

#include <cmath>

#include "engine/log.h"

namespace engine {

namespace {

bool ValidKey(Key key) {
  // Apply indexes held_, down_ and up_ without a check of its own, so Key::Count and cast values
  // out of range must be stopped here.
  auto k = static_cast<int>(key);
  return k >= 0 && k < static_cast<int>(Key::Count);
}

// A NaN position would make the delta NaN for that move and for the one after it, so such events
// are refused before they are queued.
bool Finite(glm::vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

// Strict UTF-8: no overlongs, no surrogates, nothing above U+10FFFF.
bool ValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    int extra;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The last continuation byte sits at i + extra, so a sequence cut off by the end of the text
    // is refused: for a lone C3 at the end, i + 1 equals the size.
    if (i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 decodes to 0, which fits in one byte,
    // and F4 90 80 80 decodes to 0x110000.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

size_t Index(Key key) {
  return static_cast<size_t>(key);
}

}  // namespace

void Input::BeginFrame() {
  // Ended pointers stayed for one frame so that the release could be seen. They go before new
  // events are applied, which lets the same id be pressed again.
  std::erase_if(pointers_, [](const Pointer& p) { return p.phase == PointerPhase::Ended; });
  for (Pointer& p : pointers_) {
    p.phase = PointerPhase::Stationary;
    p.delta = glm::vec2(0);
  }
  down_.fill(false);
  up_.fill(false);
  text_.clear();

  // Stops at the first refused event instead of skipping it, to keep the order: down, up, down of
  // one key, queued together, take effect in three successive frames.
  size_t applied = 0;
  while (applied < queue_.size() && Apply(queue_[applied])) ++applied;
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(applied));
}

// pointers_ holds at most one entry per id. The returned address is lost once pointers_ grows or
// is erased from.
Pointer* Input::FindPointer(int id) {
  for (Pointer& p : pointers_)
    if (p.id == id) return &p;
  return nullptr;
}

bool Input::Apply(const Event& e) {
  switch (e.kind) {
    case EventKind::PointerDown: {
      if (e.id < 0) mousePosition_ = e.pos;
      Pointer* p = FindPointer(e.id);
      if (!p) {
        pointers_.push_back({e.id, e.pos, glm::vec2(0), PointerPhase::Began});
        return true;
      }
      // The old entry still has to report its release. The next BeginFrame removes it, and the
      // retried press then adds a fresh one.
      if (p->phase == PointerPhase::Ended) return false;  // pressed again: next frame
      // Already down: take it as a move.
      [[fallthrough]];
    }
    case EventKind::PointerMove: {
      // The mouse buttons share one cursor position, which is followed even when no button is down
      // and the rest of this case does nothing.
      if (e.id < 0) mousePosition_ = e.pos;
      Pointer* p = FindPointer(e.id);
      if (!p || p->phase == PointerPhase::Ended) return true;
      if (e.pos != p->position) {
        // Deltas add up over the frame: moves from x 10 to 14 and then to 13 leave 3. A pointer
        // that began this frame stays Began, so a move does not hide its press.
        p->delta += e.pos - p->position;
        p->position = e.pos;
        if (p->phase != PointerPhase::Began) p->phase = PointerPhase::Moved;
      }
      return true;
    }
    case EventKind::PointerUp: {
      if (e.id < 0) mousePosition_ = e.pos;
      Pointer* p = FindPointer(e.id);
      if (!p || p->phase == PointerPhase::Ended) return true;
      if (p->phase == PointerPhase::Began) return false;  // let the press be seen first
      // The release may come at a new place, so this last stretch counts in the delta too.
      p->delta += e.pos - p->position;
      p->position = e.pos;
      p->phase = PointerPhase::Ended;
      return true;
    }
    case EventKind::KeyDown: {
      const size_t k = Index(e.key);
      // Together with the check in KeyUp this keeps down_ and up_ from both being set for one key
      // in the same frame.
      if (up_[k]) return false;
      if (held_[k]) return true;  // key repeat
      held_[k] = down_[k] = true;
      return true;
    }
    case EventKind::KeyUp: {
      const size_t k = Index(e.key);
      if (down_[k]) return false;
      if (!held_[k]) return true;
      held_[k] = false;
      up_[k] = true;
      return true;
    }
    case EventKind::Text:
      text_ += e.text;
      return true;
  }
  return true;
}

namespace {
bool QueueFull(size_t size, size_t max) {
  // At the limit the new event is lost and those already queued stay.
  if (size < max) return false;
  LogWarning("Input: event queue full, event dropped");
  return true;
}
}  // namespace

void Input::PushPointerDown(int id, glm::vec2 pos) {
  if (!Finite(pos)) {
    LogWarning("Input: pointer position is not finite, event dropped");
    return;
  }
  if (QueueFull(queue_.size(), kMaxQueued)) return;
  queue_.push_back({EventKind::PointerDown, id, pos});
}

void Input::PushPointerMove(int id, glm::vec2 pos) {
  if (!Finite(pos)) {
    LogWarning("Input: pointer position is not finite, event dropped");
    return;
  }
  if (QueueFull(queue_.size(), kMaxQueued)) return;
  queue_.push_back({EventKind::PointerMove, id, pos});
}

void Input::PushPointerUp(int id, glm::vec2 pos) {
  if (!Finite(pos)) {
    LogWarning("Input: pointer position is not finite, event dropped");
    return;
  }
  if (QueueFull(queue_.size(), kMaxQueued)) return;
  queue_.push_back({EventKind::PointerUp, id, pos});
}

void Input::PushKeyDown(Key key) {
  if (!ValidKey(key)) {
    LogWarning("Input: unknown key " + std::to_string(static_cast<int>(key)) + ", event dropped");
    return;
  }
  if (QueueFull(queue_.size(), kMaxQueued)) return;
  queue_.push_back({EventKind::KeyDown, 0, glm::vec2(0), key});
}

void Input::PushKeyUp(Key key) {
  if (!ValidKey(key)) {
    LogWarning("Input: unknown key " + std::to_string(static_cast<int>(key)) + ", event dropped");
    return;
  }
  if (QueueFull(queue_.size(), kMaxQueued)) return;
  queue_.push_back({EventKind::KeyUp, 0, glm::vec2(0), key});
}

void Input::PushText(std::string utf8) {
  if (utf8.empty()) return;
  if (!ValidUtf8(utf8)) {
    LogWarning("Input: typed text is not valid UTF-8, dropped");
    return;
  }
  if (QueueFull(queue_.size(), kMaxQueued)) return;
  // Key::Space only fills the slot; for this kind Apply reads nothing but the text.
  queue_.push_back({EventKind::Text, 0, glm::vec2(0), Key::Space, std::move(utf8)});
}

void Input::PushBack() {
  // Both events can be queued at once because Apply holds the release back for a frame.
  PushKeyDown(Key::Escape);
  PushKeyUp(Key::Escape);
}

void Input::ReleaseAll() {
  // Goes through the queue instead of clearing the flags, so the releases appear as ordinary up
  // edges.
  for (size_t k = 0; k < kKeys; ++k)
    if (held_[k]) PushKeyUp(static_cast<Key>(k));
  for (const Pointer& p : pointers_)
    if (p.phase != PointerPhase::Ended) PushPointerUp(p.id, p.position);
}

bool Input::GetKey(Key key) const {
  return ValidKey(key) && held_[Index(key)];
}
bool Input::GetKeyDown(Key key) const {
  return ValidKey(key) && down_[Index(key)];
}
bool Input::GetKeyUp(Key key) const {
  return ValidKey(key) && up_[Index(key)];
}

std::vector<Pointer> Input::Touches() const {
  std::vector<Pointer> out;
  for (const Pointer& p : pointers_)
    if (p.id >= 0) out.push_back(p);
  return out;
}

// Also finds a pointer that ended this frame. Don't keep the address past the next BeginFrame,
// which may erase or move the entries.
const Pointer* Input::PointerById(int id) const {
  for (const Pointer& p : pointers_)
    if (p.id == id) return &p;
  return nullptr;
}

bool Input::GetMouseButton(int button) const {
  // Button 0 maps to id -1 and button 1 to -2. Without the sign check, button -1 would map to id
  // 0, which is a touch.
  const Pointer* p = button >= 0 ? PointerById(-1 - button) : nullptr;
  return p && p->phase != PointerPhase::Ended;
}

bool Input::GetMouseButtonDown(int button) const {
  const Pointer* p = button >= 0 ? PointerById(-1 - button) : nullptr;
  return p && p->phase == PointerPhase::Began;
}

bool Input::GetMouseButtonUp(int button) const {
  const Pointer* p = button >= 0 ? PointerById(-1 - button) : nullptr;
  return p && p->phase == PointerPhase::Ended;
}

}  // namespace engine
