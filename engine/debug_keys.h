#pragma once

// Keys that cheat or show developer aids (an anvil on every seat, the level designer's
// drawings, a bigger blast) answer only in builds made with PARTY_DEBUG_KEYS, which CMake sets
// for Debug builds alone.
namespace engine {

#ifdef PARTY_DEBUG_KEYS
inline constexpr bool kDebugKeys = true;
#else
inline constexpr bool kDebugKeys = false;
#endif

}  // namespace engine
