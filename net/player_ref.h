#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace net {

// A player of a session. Ids start at 1; 0 means no player. A reference may also name a bot
// that no peer owns (some games use 1000 + n).
struct PlayerRef {
  int32_t id = 0;

  constexpr PlayerRef() = default;
  constexpr explicit PlayerRef(int32_t playerId) : id(playerId) {}

  static constexpr PlayerRef None() { return PlayerRef(); }
  static constexpr PlayerRef FromIndex(int32_t playerId) { return PlayerRef(playerId); }

  constexpr int32_t PlayerId() const { return id; }
  constexpr bool IsNone() const { return id == 0; }
  constexpr bool IsRealPlayer() const { return id > 0; }
  constexpr explicit operator bool() const { return id != 0; }

  constexpr bool operator==(const PlayerRef&) const = default;
  constexpr auto operator<=>(const PlayerRef&) const = default;

  // "[Player:3]", "[Player:None]".
  std::string ToString() const {
    return id == 0 ? std::string("[Player:None]") : "[Player:" + std::to_string(id) + "]";
  }
};

}  // namespace net

template <>
struct std::hash<net::PlayerRef> {
  size_t operator()(const net::PlayerRef& p) const noexcept { return std::hash<int32_t>()(p.id); }
};
