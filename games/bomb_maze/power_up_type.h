#pragma once

#include <cstdint>

namespace game::Vadiduriz {

enum class VadidurizPowerUpType : int32_t {
  ExtraBomb = 0,
  BombPower = 1,
  Shield = 2,
  PushBomb = 3,
  RemoteExplode = 4,
};
inline constexpr int kPowerUpTypeCount = 5;

// A value from the network names a power-up type.
constexpr bool IsPowerUpType(int value) {
  return value >= 0 && value < kPowerUpTypeCount;
}

// The collect label's text: "+1 Bomb!", "Bomb power!", ...; empty for an unknown type.
const char* PowerUpLabel(VadidurizPowerUpType type);

}  // namespace game::Vadiduriz
