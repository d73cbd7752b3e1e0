#pragma once

#include <glm/glm.hpp>

#include "engine/tween.h"
#include "games/trap_platformer/player_controller.h"
#include "net/network_behaviour.h"
#include "net/player_ref.h"
#include "net/rpc.h"

namespace engine {
class Transform;
}

namespace game::ZivuZazarave {

// Throws a touching player upwards, on every tick of the touch, and bounces its spring.
class JumpPad : public net::NetworkBehaviour, public IPlayerInteractable {
 public:
  float jumpForce = 25;
  engine::Transform* animationParent = nullptr;
  float jumpPadSoundCooldown = 0.1f;
  std::string jumpClip = "PP_JumpPad";

  // Host to all: the bounce, on every peer but the jumping player's own.
  net::Rpc<net::PlayerRef> RPC_Animate{
      this, "RPC_Animate", net::RpcSources::StateAuthority, net::RpcTargets::All,
      [this](net::PlayerRef excludePlayer) { Animate(excludePlayer); }};

  void OnInteracted(PlayerController& player, bool isHost) override;
  // The bounce with its sound (at most one sound per cooldown).
  void PlayAnimation();
  int SoundsPlayed() const { return soundsPlayed_; }

 protected:
  void OnDestroy() override;
  void Start() override;

 private:
  void Animate(net::PlayerRef excludePlayer);

  glm::vec3 initialLocalPosition_{0};
  engine::Tween bounce_;
  double lastSoundTime_ = -999;
  int soundsPlayed_ = 0;
};

}  // namespace game::ZivuZazarave
