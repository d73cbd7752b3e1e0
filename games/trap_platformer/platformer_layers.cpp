/*
 * Turns off collisions for six layer pairs in the app's physics world; this code leaves other
 * pairs untouched. Of the platformer's layers, triggers can then still meet players and boxes.
 */
#include "games/trap_platformer/platformer_layers.h"

#include "engine/physics/physics_world.h"

namespace game::ZivuZazarave {

void SetUpPlatformerLayers(engine::App& app) {
  engine::PhysicsWorld& world = engine::PhysicsWorld::Of(app);
  world.IgnoreLayerCollision(kPlayerLayer, kPlayerLayer);
  world.IgnoreLayerCollision(kPlayerLayer, kRagdollLayer);
  world.IgnoreLayerCollision(kRagdollLayer, kTriggerLayer);
  world.IgnoreLayerCollision(kTriggerLayer, kTriggerLayer);
  world.IgnoreLayerCollision(kTriggerLayer, kGroundLayer);
  world.IgnoreLayerCollision(kTriggerLayer, kPlatformLayer);
}

}  // namespace game::ZivuZazarave
