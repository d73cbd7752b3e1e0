#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace engine {

// Multicast event: handlers run in subscription order; raising with no
// handler does nothing. Handlers added or removed during a raise take effect
// from the next raise.
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  using Handle = int;

  Handle Add(Handler handler) {
    Handle h = next_++;
    handlers_.emplace_back(h, std::move(handler));
    return h;
  }
  // Subscribe on behalf of an owner, so RemoveAll(owner) can drop every handler it added.
  Handle Add(const void* owner, Handler handler) {
    Handle h = Add(std::move(handler));
    owners_.emplace_back(h, owner);
    return h;
  }
  void Remove(Handle h) {
    std::erase_if(handlers_, [h](auto& p) { return p.first == h; });
    std::erase_if(owners_, [h](auto& p) { return p.first == h; });
  }
  void RemoveAll(const void* owner) {
    for (auto& [h, o] : std::vector(owners_))
      if (o == owner) Remove(h);
  }
  void Clear() {
    handlers_.clear();
    owners_.clear();
  }
  bool HasHandlers() const { return !handlers_.empty(); }
  size_t Count() const { return handlers_.size(); }

  void Invoke(Args... args) const {
    if (handlers_.empty()) return;
    auto snapshot = handlers_;
    for (auto& [h, fn] : snapshot) {
      if (IsLive(h)) fn(args...);
    }
  }
  void operator()(Args... args) const { Invoke(args...); }

 private:
  bool IsLive(Handle h) const {
    for (auto& p : handlers_)
      if (p.first == h) return true;
    return false;
  }
  std::vector<std::pair<Handle, Handler>> handlers_;
  std::vector<std::pair<Handle, const void*>> owners_;
  Handle next_ = 1;
};

}  // namespace engine
