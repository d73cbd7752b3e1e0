#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "core/app/sound_type.h"
#include "core/room/network_player_controller.h"
#include "engine/ui/rect.h"
#include "games/trap_platformer/input_data.h"
#include "games/trap_platformer/replay_data.h"
#include "net/network_input.h"
#include "net/rpc.h"
#include "net/tick_timer.h"

namespace engine {
class CharacterAnimator;
class CharacterController;
class Collider;
class Transform;
}  // namespace engine

namespace net {
class NetworkTransform;
}

namespace game {
class CharacterModelConfig;
}

namespace game::ZivuZazarave {

class CharacterShadow;
class GameLogic;
class PlayerNameIndicator;
class RagdollController;
class TopPlayerPicture;

enum class PlayerState : int32_t { Standing = 0, Running = 1, InAir = 2, Dead = 3 };

// A level object that reacts to the player touching it (jump pads, portals).
class IPlayerInteractable {
 public:
  virtual ~IPlayerInteractable() = default;
  // `isHost`: the calling peer holds state authority over the player.
  virtual void OnInteracted(class PlayerController& player, bool isHost) = 0;
};

// The platformer character of one player for one level: runs left and right, jumps with a
// short grace time after leaving the ground, rides moving bodies, stays on z = 0, touches pads
// and portals, dies in kill areas (back at the spawn point a second later) and finishes in the
// end area. The host simulates it; the owner's peer runs its own ticks too, for its sounds and
// effects; everyone else follows the host.
class PlayerController : public NetworkPlayerController, public engine::ui::LifeToken {
  using S = net::RpcSources;
  using T = net::RpcTargets;

 public:
  static constexpr const char* kPlayerTag = "Player";
  static constexpr const char* kInteractableTag = "Interactable";
  static constexpr const char* kFinishTag = "Finish";

  net::Networked<int32_t> PlayerInGameIndex{this};
  net::Networked<int32_t> CurrentPlayerState{this};
  net::Networked<float> CoyoteTimeCounter{this};
  net::Networked<float> CurrentSpeed{this};
  net::Networked<bool> IsCompletedLevel{this};
  net::Networked<glm::vec3> GroundVelocity{this};
  net::Networked<net::NetworkButtons> ButtonsPrevious{this};
  net::Networked<int32_t> ReplayStartTick{this};
  net::Networked<int32_t> CurrentReplayIndex{this};

  // Tuning.
  float moveSpeed = 5;
  float jumpForce = 5;
  float gravityMultiplier = 4;
  float coyoteTime = 0.2f;
  uint32_t groundLayerMask = 1;

  // Parts of the character.
  engine::CharacterController* character = nullptr;
  net::NetworkTransform* networkTransform = nullptr;
  engine::Transform* modelTransform = nullptr;
  CharacterModelConfig* characterModelConfig = nullptr;
  engine::CharacterAnimator* playerAnimator = nullptr;
  RagdollController* ragdollController = nullptr;
  CharacterShadow* characterShadow = nullptr;
  PlayerNameIndicator* nameIndicator = nullptr;
  TopPlayerPicture* topPlayerPicture = nullptr;
  std::string completeHaptic = "PP_Complete";

  // A replay-driven character's track (set by the host before the spawn).
  ReplayDataSO* replayData = nullptr;
  GameLogic* gameLogic = nullptr;
  bool isAlive = false;
  // Portals clear it while the player travels.
  bool canMove = false;
  // Deaths in this level as this peer saw them.
  int deadCount = 0;
  // Host: the level instance this controller was spawned for.
  int32_t spawnedLevelIndex = 0;
  // The tick at which this peer set the character up (recorded tracks count from it).
  int32_t setUpTick = 0;
  bool recordActing_ = false;
  // The tick a recorded track's first input belongs to: the recorder's first tick comes after
  // the set-up, and a trimmed track starts at its first kept input.
  int32_t FirstTrackTick() const { return setUpTick + 1; }
  // A life in play: the game is on, the character alive and not through (a portal may still
  // hold it for a moment).
  bool InPlay() const { return InGamePhase() && isAlive && !IsCompletedLevel; }

  // Host to all.
  net::Rpc<glm::vec3> RPC_OnPlayerDead{this, "RPC_OnPlayerDead", S::StateAuthority, T::All,
                                       [this](glm::vec3 at) { OnPlayerDead(at); }};
  net::Rpc<> RPC_RespawnPlayer{this, "RPC_RespawnPlayer", S::StateAuthority, T::All,
                               [this] { RespawnPlayer(); }};
  net::Rpc<> RPC_OnPlayerCompletedLevel{this, "RPC_OnPlayerCompletedLevel", S::StateAuthority,
                                        T::All, [this] { OnPlayerCompletedLevel(); }};

  void OnPlayerCharSpawned() override;
  void OnPlayerCharDespawned(net::NetworkRunner* runner, bool hasState) override;

  // One movement tick with this input (FixedUpdateNetwork runs it with the player's input).
  // `forward`: not a tick simulated again (sounds and the state play only then).
  void SimulateTick(const RodidOziroInputData* input, bool forward = true);
  // Moves the character this tick with a velocity and an upward jump speed (pads and the jump
  // share it); the jump sets the upward speed to at least `jumpImpulse`.
  void MoveCharacter(const glm::vec3& velocity, float jumpImpulse);
  // Places the character at once, with no glide on the other peers.
  void TeleportTo(const glm::vec3& position);
  // The facing: +1 along +x, -1 along -x.
  float Facing() const;
  bool IsHost() const;
  // The input the last tick used.
  const RodidOziroInputData& LastValidInput() const { return lastValidInput_; }
  // The replay track in use (trimmed).
  const std::vector<RecordedInput>& ReplayInputs() const { return replayInputs_; }
  // Host: the respawn is pending.
  bool IsRespawnPending() const { return respawnTimer_.IsRunning(); }

 protected:
  void FixedUpdateNetwork() override;
  void LateUpdate() override;

 private:
  void OnPlayerDead(const glm::vec3& deadPos);
  void RespawnPlayer();
  void OnPlayerCompletedLevel();
  void UpdateGroundVelocity();
  void Touch();
  void FrameView(float dt);
  bool InGamePhase() const;
  bool IsLocalPlayer() const;
  void PlaySound(Audio::SoundType sound, float minPitch, float maxPitch);

  RodidOziroInputData lastValidInput_;
  // The owner's own previous buttons on a client (the host's copy may lag behind).
  net::NetworkButtons localButtonsPrevious_;
  std::vector<RecordedInput> replayInputs_;
  net::TickTimer respawnTimer_;
  std::array<engine::Collider*, 5> touchBuffer_{};
  glm::vec3 lastGroundNormal_{0, 1, 0};
  int32_t lastState_ = 0;
};

}  // namespace game::ZivuZazarave
