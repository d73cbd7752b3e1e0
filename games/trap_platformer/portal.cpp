/*
 * Sends a character that touches one portal to its partner, hides it for a few ticks and then
 * shows it at the exit. The shared connection remembers, per player, when the cooldown ends, when
 * the player reappears and which portal was entered. The travelling player's own peer applies the
 * hiding, sound and effects at once, while the host announces the same change to the others by
 * RPC. Reappearing is handled later, in the network tick of one portal of the pair.
 */
#include "games/trap_platformer/portal.h"

#include "core/app/audio_service.h"
#include "core/app/game_manager.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/particle_system.h"
#include "engine/platform.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/world/name_tag.h"
#include "games/trap_platformer/player_name_indicator.h"
#include "net/network_object.h"
#include "net/network_runner.h"

namespace game::ZivuZazarave {

namespace {

bool InGame() {
  GameManager* phases = GameManager::I();
  return phases && phases->currentGamePhase == GamePhase::Game;
}

void PlayPortalSound() {
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(Audio::SoundType::PP_Portal, 1, 1, 1);
}

void Play(engine::ParticleSystem* effect) {
  if (effect) effect->Play(true);
}

}  // namespace

// --- Connection

bool PortalConnection::IsOnCooldown(net::PlayerRef player, int32_t currentTick) const {
  // The end tick itself is free: with the default 30 ticks, a travel at tick 100 blocks ticks 100
  // to 129, and 130 may travel again.
  auto it = cooldownEnd_.find(player);
  return it != cooldownEnd_.end() && currentTick < it->second;
}

// With the defaults, a travel at tick 100 reappears at 107 and may repeat at 130. A new travel
// overwrites a restore still pending, so the visibility delay should stay the shorter of the two.
void PortalConnection::StartCooldown(net::PlayerRef player, int32_t currentTick, Portal* source) {
  cooldownEnd_[player] = currentTick + cooldownTicks;
  restoreTick_[player] = currentTick + visibilityDelayTicks;
  sourcePortal_[player] = source;
}

// Succeeds once per travel: the restore entry is erased on success, so later ticks find nothing.
bool PortalConnection::TryConsumeVisibilityRestore(net::PlayerRef player, int32_t currentTick,
                                                   Portal*& source) {
  source = nullptr;
  auto it = restoreTick_.find(player);
  if (it == restoreTick_.end() || currentTick < it->second) return false;
  restoreTick_.erase(it);
  auto s = sourcePortal_.find(player);
  if (s != sourcePortal_.end()) {
    source = s->second;
    sourcePortal_.erase(s);
  }
  return true;
}

Portal* PortalConnection::GetOtherPortal(const Portal* portal) const {
  if (portal && portal == portalA) return portalB;
  if (portal && portal == portalB) return portalA;
  engine::LogError("Interacted portal is not part of this connection");
  return nullptr;
}

// --- Portal

void Portal::Spawned() {
  // Portals run their tick on clients too (an owner shows its own travel at once).
  if (Runner()) Runner()->SetIsSimulated(Object(), true);
}

// Model, label and freedom to move change together, so a hidden character cannot walk about.
void Portal::SetPlayerVisible(PlayerController& player, bool visible) {
  if (player.modelTransform) player.modelTransform->Owner().SetActive(visible);
  if (player.nameIndicator) player.nameIndicator->SetVisible(visible);
  player.canMove = visible;
}

void Portal::Teleport(PlayerController& player) {
  Portal* other = portalConnection ? portalConnection->GetOtherPortal(this) : nullptr;
  if (!other) return;
  player.TeleportTo(other->GetTransform().Position());
  player.CoyoteTimeCounter = 0.0f;
}

void Portal::OnInteracted(PlayerController& player, bool isHost) {
  if (!InGame() || !portalConnection || !Runner() || !player.Object()) return;
  const net::PlayerRef ref = player.Object()->InputAuthority();
  const int32_t tick = Runner()->Tick();
  if (portalConnection->IsOnCooldown(ref, tick)) return;
  // Must come before the teleport: both ends share this cooldown, so touching the exit on arrival
  // does not send the player straight back.
  portalConnection->StartCooldown(ref, tick, this);
  Teleport(player);
  // Effects and the RPC belong to forward ticks only; a re-run tick would repeat them.
  if (!Runner()->IsForward()) return;
  if (player.HasInputAuthority()) {
    SetPlayerVisible(player, false);
    Play(inEffect);
    ShakeScale();
    PlayPortalSound();
    GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
  }
  if (isHost && IsValid()) RPC_SetPlayerVisible(ref, false);
}

void Portal::FixedUpdateNetwork() {
  // Both portals tick, but the pair has one set of entries. portalA serves them all, whichever end
  // was entered.
  if (!portalConnection || portalConnection->portalA != this) return;
  if (!InGame() || !Runner() || !Runner()->IsForward()) return;
  const int32_t tick = Runner()->Tick();
  for (PlayerObject* record : PlayerRegistry::Players()) {
    if (!record) continue;
    Portal* source = nullptr;
    if (!portalConnection->TryConsumeVisibilityRestore(record->Ref, tick, source)) continue;
    auto* player = dynamic_cast<PlayerController*>(record->Controller.Get());
    if (!player || !source) continue;
    Portal* exit = portalConnection->GetOtherPortal(source);
    if (!exit) continue;
    if (player->Object() && player->HasInputAuthority()) {
      SetPlayerVisible(*player, true);
      exit->ShakeScale();
      Play(exit->outEffect);
    }
    // Sent through the exit so that the other peers play the effect there; the hiding RPC goes
    // through the entry.
    if (HasStateAuthority() && exit->IsValid()) exit->RPC_SetPlayerVisible(record->Ref, true);
  }
}

void Portal::SetPlayerVisibleFromHost(net::PlayerRef player, bool isVisible) {
  if (!InGame() || !Runner()) return;
  // The travelling player's own peer has already done this in OnInteracted or FixedUpdateNetwork.
  if (Runner()->LocalPlayer() == player) return;
  PlayerObject* record = PlayerRegistry::GetPlayer(player);
  auto* controller = record ? dynamic_cast<PlayerController*>(record->Controller.Get()) : nullptr;
  if (!controller) return;
  if (isVisible) {
    Play(outEffect);
    ShakeScale();
  } else {
    PlayPortalSound();
    ShakeScale();
    Play(inEffect);
  }
  SetPlayerVisible(*controller, isVisible);
}

void Portal::ShakeScale() {
  // An unfinished shake would keep writing the scale. Starting again from a fixed 0.8 keeps
  // repeated shakes from drifting.
  scaleTween_.Kill();
  engine::Transform* t = &GetTransform();
  t->localScale = glm::vec3(0.8f);
  scaleTween_ =
      GetApp()
          .Tweens()
          .Shake<glm::vec3>([t] { return t->localScale; }, [t](glm::vec3 s) { t->localScale = s; },
                            0.5f, glm::vec3(0.3f, 0.3f, 0), 10, 90, true)
          .SetEase(engine::Ease::OutSine);
}

// Tweens write to this object: they go with it.
void Portal::OnDestroy() {
  scaleTween_.Kill();
}

}  // namespace game::ZivuZazarave
