#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/tween.h"
#include "games/closest_answer/in_level_state.h"
#include "net/player_ref.h"

namespace engine {
class MeshRenderer;
class RenderMaterial;
}  // namespace engine

namespace game::ClosestAnswer {

class GameLogic;

// The round ground under the table: one coloured slice per seat (the player's avatar colour, a
// bot's colour), the winner's slice lit while the others fade. It writes the ground's shader
// values ("_PlayerCount", "_Color" + i, "_WinnerIndex", "_FailBlend"), which the slices draw.
class GroundManager : public engine::Component {
 public:
  engine::MeshRenderer* groundRenderer = nullptr;
  std::vector<glm::vec4> playerAvatarColors;
  glm::vec4 aiColor{0.55f, 0.58f, 0.62f, 1};
  // Off: the values go into a material of this renderer's own (made on first use).
  bool useSharedMaterialColorFallback = false;
  float failInDuration = 0.4f;
  float returnDuration = 0.5f;
  GameLogic* gameLogic = nullptr;

  void InitializeGround(const std::vector<net::PlayerRef>& players);
  void SetGroundSliceColors(const std::vector<net::PlayerRef>& playerRefs);
  // Slice `slice`'s colour for `player` (a bot's when no player of the room has that reference).
  void SetSliceColor(int slice, net::PlayerRef player);
  void PlayWinnerAnimation(int winnerSliceIndex, std::function<void()> onComplete = {});
  void SetWinnerIndex(int index);
  void SetFailBlend(float blend);
  float GetFailBlend() const;
  int GetWinnerIndex() const;
  // A development aid: the winner animation for a slice.
  void Test(int index);
  // The values the ground draws with.
  engine::RenderMaterial* Values() const;
  // The ground's yaw for n slices: back by half a seat step, in whole degrees.
  static int GroundYaw(int playerCount);
  void Follow(GameLogic* logic);

 protected:
  void OnDisable() override;

 private:
  void OnInLevelStateChanged(InLevelState state);
  void OnPlayerRankReveal(net::PlayerRef player, int rank);
  bool HasRenderer() const;
  void Unsubscribe();

  int stateHandle_ = 0;
  int rankHandle_ = 0;
};

// Draws the ground's slices from its renderer material's values: a disc of `_PlayerCount`
// wedges, the non-winning ones blended towards grey by `_FailBlend`.
class GroundSlices : public engine::Component {
 public:
  engine::MeshRenderer* groundRenderer = nullptr;
  float radius = 12;
  int segmentsPerSlice = 12;
  glm::vec4 failColor{0.22f, 0.22f, 0.26f, 1};

  // The colour slice `slice` shows with these values.
  static glm::vec4 SliceColor(const engine::RenderMaterial& values, int slice,
                              const glm::vec4& failColor);

 protected:
  void LateUpdate() override;

 private:
  void Rebuild();
  std::vector<glm::vec4> shown_;
};

}  // namespace game::ClosestAnswer
