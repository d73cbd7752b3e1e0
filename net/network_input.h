#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "net/net_codec.h"

namespace net {

// The input structure of one player for one tick: any trivially copyable value of at most
// kMaxSize bytes. The runner asks its callbacks for it once per tick on peers that provide
// input; the host simulates each client input once, in order (net/input_queue.h).
class NetworkInput {
 public:
  static constexpr size_t kMaxSize = 128;

  template <class T>
  void Set(const T& value) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= kMaxSize,
                  "input structures are small trivially copyable values");
    std::memcpy(data_.data(), &value, sizeof(T));
    size_ = sizeof(T);
  }
  // False when nothing is set or the size differs.
  template <class T>
  bool TryGet(T& out) const {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= kMaxSize);
    if (size_ != sizeof(T) || size_ == 0) return false;
    std::memcpy(&out, data_.data(), sizeof(T));
    return true;
  }
  bool IsSet() const { return size_ > 0; }
  void Clear() { size_ = 0; }
  std::span<const uint8_t> Bytes() const { return {data_.data(), size_}; }
  bool SetBytes(std::span<const uint8_t> bytes) {
    if (bytes.size() > kMaxSize) return false;
    if (!bytes.empty()) std::memcpy(data_.data(), bytes.data(), bytes.size());
    size_ = bytes.size();
    return true;
  }

 private:
  std::array<uint8_t, kMaxSize> data_{};
  size_t size_ = 0;
};

// A 32-bit button set for input structures.
struct NetworkButtons {
  uint32_t Bits = 0;

  bool IsSet(int button) const { return button >= 0 && button < 32 && (Bits >> button) & 1u; }
  void Set(int button, bool down) {
    if (button < 0 || button >= 32) return;
    if (down)
      Bits |= 1u << button;
    else
      Bits &= ~(1u << button);
  }
  // Buttons down now and not in `previous`.
  NetworkButtons GetPressed(NetworkButtons previous) const { return {Bits & ~previous.Bits}; }
  NetworkButtons GetReleased(NetworkButtons previous) const { return {previous.Bits & ~Bits}; }
  bool WasPressed(NetworkButtons previous, int button) const {
    return GetPressed(previous).IsSet(button);
  }
  bool operator==(const NetworkButtons&) const = default;
};

template <>
struct NetCodec<NetworkButtons> {
  static void Write(WireWriter& w, NetworkButtons b) { w.U32(b.Bits); }
  static bool Read(WireReader& r, NetworkButtons& b) { return r.U32(b.Bits); }
};

}  // namespace net
