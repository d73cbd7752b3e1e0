#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/physics/physics_types.h"
#include "games/paint_hide/base_paint_player_controller.h"
#include "games/paint_hide/shot_cooldown.h"
#include "net/rpc.h"

namespace engine {
class Animator;
class Renderer;
class MeshRenderer;
class Transform;
class NameTag;
}  // namespace engine

namespace game::PaintAndSeek {

class HunterCameraController;
class HiderPlayerController;

// The networked first-person hunter. Firing is decided on the host: the fire bit of the input,
// on the host's tick, within a cooldown the host keeps (allowing for the shooter's round trip);
// the host aims from the hunter's eye by
// the input's camera yaw and pitch, tells every peer where the shot went and kills the other
// players' hiders near the point hit.
class HunterPlayerController : public BasePaintPlayerController {
 public:
  float moveSpeed = 5;
  float crouchMoveSpeed = 2.5f;
  float rotationSpeed = 20;
  float jumpImpulse = 7;
  HunterCameraController* hunterCameraController = nullptr;
  engine::NameTag* worldNickName = nullptr;
  std::vector<engine::MeshRenderer*> localHiddenRenderers;
  engine::Animator* characterAnimator = nullptr;
  float zRotationDampTime = 0.08f;
  float defaultZRotation = 0.5f;
  float fireDistance = 50;
  uint32_t fireMask = ~engine::LayerBit(2);
  float hitSphereRadius = 0.6f;
  // The host's aim: the eye above the feet, and the camera's pitch limits.
  glm::vec3 headOffset{0, 1.6f, 0};
  glm::vec3 crouchHeadOffset{0, 1, 0};
  float minPitch = -80, maxPitch = 80;
  // Seconds between shots on the host (kept above zero).
  float shootingCooldown = 1.5f;
  // The most a shot may come early for its sender's round trip.
  static constexpr float kMaxShotSlackSeconds = 0.5f;

  net::Networked<bool> AnimProne{this};
  net::Networked<bool> AnimRun{this};
  net::Networked<float> AnimZRotation{this};

  net::Rpc<> RPC_TriggerCharacterJump{this, "RPC_TriggerCharacterJump",
                                      net::RpcSources::StateAuthority, net::RpcTargets::All,
                                      [this] { TriggerJump(); }};
  net::Rpc<glm::vec3, glm::vec3, net::PlayerRef> RPC_PlayShotEffect{
      this, "RPC_PlayShotEffect", net::RpcSources::StateAuthority, net::RpcTargets::All,
      [this](const glm::vec3& a, const glm::vec3& b, net::PlayerRef owner) {
        ShotReceived(a, b, owner);
      }};

  void FixedUpdateNetwork() override;
  void Render() override;
  void TickHunter(const PaintHideAndSeekHunterInputData& input);
  // Host: where a shot of this input goes (from the eye, capped at fireDistance).
  void HostAim(const PaintHideAndSeekHunterInputData& input, glm::vec3& origin,
               glm::vec3& endPoint) const;
  // Host: kills the other players' living hiders within hitSphereRadius of the point hit,
  // each once; returns how many.
  int HostResolveShooting(const glm::vec3& origin, const glm::vec3& endPoint);
  void SetLocalVisualVisible(bool visible);
  int ShotsFired() const { return shotsFired_; }
  // The nearest hit of a shot's ray. The shooter's own hider is never hit, so it does not stop
  // the shot either (every hunter starts on the spawn point, where its hider may still stand).
  bool CastShot(const glm::vec3& origin, const glm::vec3& direction, float distance,
                engine::RaycastHit& hit) const;

 protected:
  void OnPaintPlayerSpawned() override;
  void OnPaintPlayerDespawned() override;
  void TickPlayer(const PaintHideAndSeekInputData&) override {}
  void EnableLocalObjects() override;
  void DisableLocalObjects() override;

 private:
  void HostFire(const PaintHideAndSeekHunterInputData& input);
  void RotateToCameraYaw(float targetYaw);
  void UpdateCharacterAnimator();
  void TriggerJump();
  void ShotReceived(const glm::vec3& start, const glm::vec3& end, net::PlayerRef owner);

  bool localVisualHidden_ = false;
  bool isCrouching_ = false;
  net::NetworkButtons lastButtons_;
  ShotCooldown fireCooldown_;
  float dampedZ_ = 0.5f;
  int shotsFired_ = 0;
};

}  // namespace game::PaintAndSeek
