#pragma once

#include <cstdint>

#include "engine/physics/physics_types.h"

namespace engine {
class App;
}

namespace game::ZivuZazarave {

// Physics layers of the platformer's scene.
inline constexpr int kGroundLayer = 0;
inline constexpr int kPlayerLayer = 8;
inline constexpr int kRagdollLayer = 9;
inline constexpr int kTriggerLayer = 10;
inline constexpr int kBoxLayer = 11;
inline constexpr int kPlatformLayer = 12;
// What characters stand on and collide with.
inline constexpr uint32_t kGroundMask =
    engine::LayerBit(kGroundLayer) | engine::LayerBit(kBoxLayer) | engine::LayerBit(kPlatformLayer);

// Characters pass through each other and through ragdolls; ragdolls and triggers ignore each
// other.
void SetUpPlatformerLayers(engine::App& app);

}  // namespace game::ZivuZazarave
