#pragma once

#include <cstdint>
#include <map>

#include "engine/component.h"
#include "engine/tween.h"
#include "games/trap_platformer/player_controller.h"
#include "net/network_behaviour.h"
#include "net/player_ref.h"
#include "net/rpc.h"

namespace engine {
class ParticleSystem;
}

namespace game::ZivuZazarave {

class PortalConnection;

// One end of a portal pair: a touching player comes out of the other end, hidden and frozen for
// a few ticks; the pair then ignores that player for a while.
class Portal : public net::NetworkBehaviour, public IPlayerInteractable {
 public:
  PortalConnection* portalConnection = nullptr;
  engine::ParticleSystem* inEffect = nullptr;
  engine::ParticleSystem* outEffect = nullptr;

  // Host to all.
  net::Rpc<net::PlayerRef, bool> RPC_SetPlayerVisible{
      this, "RPC_SetPlayerVisible", net::RpcSources::StateAuthority, net::RpcTargets::All,
      [this](net::PlayerRef player, bool isVisible) {
        SetPlayerVisibleFromHost(player, isVisible);
      }};

  void OnInteracted(PlayerController& player, bool isHost) override;
  static void SetPlayerVisible(PlayerController& player, bool visible);
  void Teleport(PlayerController& player);
  void ShakeScale();

 protected:
  void OnDestroy() override;
  void Spawned() override;
  void FixedUpdateNetwork() override;

 private:
  void SetPlayerVisibleFromHost(net::PlayerRef player, bool isVisible);
  engine::Tween scaleTween_;
};

// The two ends of a portal pair and its per-player bookkeeping (local to each peer).
class PortalConnection : public engine::Component {
 public:
  Portal* portalA = nullptr;
  Portal* portalB = nullptr;
  int cooldownTicks = 30;
  int visibilityDelayTicks = 7;

  bool IsOnCooldown(net::PlayerRef player, int32_t currentTick) const;
  void StartCooldown(net::PlayerRef player, int32_t currentTick, Portal* source);
  // The source portal of a travel whose hiding is over, removing its entries.
  bool TryConsumeVisibilityRestore(net::PlayerRef player, int32_t currentTick, Portal*& source);
  Portal* GetOtherPortal(const Portal* portal) const;

 private:
  std::map<net::PlayerRef, int32_t> cooldownEnd_;
  std::map<net::PlayerRef, int32_t> restoreTick_;
  std::map<net::PlayerRef, Portal*> sourcePortal_;
};

}  // namespace game::ZivuZazarave
