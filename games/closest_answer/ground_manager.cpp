/*
 * Colours the round ground by seat and fades it around the winner. GroundManager writes the player
 * count, slice colours, winner and blend into the ground renderer's material; GroundSlices reads
 * such values back in LateUpdate and rebuilds its disc when the resulting colours differ. The two
 * have no other link, so both must point at the same renderer. Follow ties the manager to the
 * level's events: a reveal of rank 1 starts the winner fade, and the next question display fades
 * it out.
 */
#include "games/closest_answer/ground_manager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/render/mesh.h"
#include "engine/render/render_material.h"
#include "engine/render/renderers.h"
#include "engine/scene_object.h"
#include "engine/tween.h"
#include "games/closest_answer/game_logic.h"
#include "games/closest_answer/player_controller.h"
#include "games/closest_answer/stage_math.h"

namespace game::ClosestAnswer {

namespace {

constexpr const char* kPlayerCount = "_PlayerCount";
constexpr const char* kWinnerIndex = "_WinnerIndex";
constexpr const char* kFailBlend = "_FailBlend";

std::string ColorName(int slice) {
  return "_Color" + std::to_string(slice);
}

}  // namespace

bool GroundManager::HasRenderer() const {
  if (groundRenderer) return true;
  engine::LogError("[GroundManager] groundRenderer atanmamış!");
  return false;
}

// Makes a plain white material on first use, so a null result means there is no renderer.
engine::RenderMaterial* GroundManager::Values() const {
  if (!groundRenderer) return nullptr;
  if (!groundRenderer->GetMaterial())
    groundRenderer->SetMaterial(engine::RenderMaterial::Lit(glm::vec4(1), "Ground"));
  return groundRenderer->GetMaterial();
}

// Half a slice back puts the middle of slice 0 on the ground's forward direction: 3 players have
// slices of 120 degrees and get -60. Integer division drops the fraction, so 8 players get -22,
// not -22.5. Zero players are handled first to avoid dividing by zero.
int GroundManager::GroundYaw(int playerCount) {
  return playerCount == 0 ? 0 : -180 / playerCount;
}

void GroundManager::InitializeGround(const std::vector<net::PlayerRef>& players) {
  if (!HasRenderer()) return;
  const int n = static_cast<int>(players.size());
  SetGroundSliceColors(players);
  groundRenderer->GetTransform().SetRotation(Yaw(static_cast<float>(GroundYaw(n))));
  engine::RenderMaterial* values = Values();
  // The range matches the eight colour slots SetSliceColor accepts; an empty list still gives one
  // slice.
  values->SetInt(kPlayerCount, std::clamp(n, 1, 8));
  values->SetInt(kWinnerIndex, -1);
  values->SetFloat(kFailBlend, 0);
}

void GroundManager::SetGroundSliceColors(const std::vector<net::PlayerRef>& playerRefs) {
  for (size_t i = 0; i < playerRefs.size(); ++i) SetSliceColor(static_cast<int>(i), playerRefs[i]);
}

void GroundManager::SetSliceColor(int slice, net::PlayerRef player) {
  engine::RenderMaterial* values = Values();
  if (!values || slice < 0 || slice >= 8) return;
  // The bot colour also stays for a real player when the avatar palette is empty.
  glm::vec4 color = aiColor;
  if (PlayerObject* record = PlayerRegistry::GetPlayer(player)) {
    if (!playerAvatarColors.empty()) {
      const int count = static_cast<int>(playerAvatarColors.size());
      // The double remainder keeps the index in range for negative avatars too: with 6 colours, -1
      // gives -1, then 5, and 7 gives 1.
      const int avatar = ((record->AvatarIndex.Get() % count) + count) % count;
      color = playerAvatarColors[static_cast<size_t>(avatar)];
    } else {
      engine::LogError("[GroundManager] playerAvatarColors is empty");
    }
  }
  values->SetVector(ColorName(slice), color);
}

void GroundManager::SetWinnerIndex(int index) {
  if (engine::RenderMaterial* values = Values()) values->SetInt(kWinnerIndex, index);
}

void GroundManager::SetFailBlend(float blend) {
  if (engine::RenderMaterial* values = Values()) values->SetFloat(kFailBlend, blend);
}

float GroundManager::GetFailBlend() const {
  engine::RenderMaterial* values = Values();
  return values ? values->GetFloat(kFailBlend) : 0;
}

int GroundManager::GetWinnerIndex() const {
  engine::RenderMaterial* values = Values();
  // Slice 0 is a real winner, so a value that was never set must read as -1 and not as 0.
  return values && values->HasValue(kWinnerIndex) ? values->GetInt(kWinnerIndex) : -1;
}

void GroundManager::PlayWinnerAnimation(int winnerSliceIndex, std::function<void()>) {
  if (!HasRenderer()) return;
  // A fade back that is still running would clear the winner when it completes, so it is stopped
  // before the new winner is set.
  GetApp().Tweens().KillTarget(groundRenderer);
  SetWinnerIndex(std::clamp(winnerSliceIndex, 0, 7));
  SetFailBlend(0);
  GetApp()
      .Tweens()
      .Float(0, 1, failInDuration, [this](float v) { SetFailBlend(v); })
      .SetEase(engine::Ease::OutQuad)
      .SetTarget(groundRenderer)
      .SetId("game");
}

void GroundManager::Test(int index) {
  PlayWinnerAnimation(index);
}

// Drops the old subscriptions first, so it can be called again with another logic, or with null to
// stop following. OnDisable also unsubscribes and enabling does not subscribe again, so Follow has
// to be called after that.
void GroundManager::Follow(GameLogic* logic) {
  Unsubscribe();
  gameLogic = logic;
  if (!gameLogic) return;
  stateHandle_ = gameLogic->OnInLevelStateChanged.Add(
      [this](InLevelState state) { OnInLevelStateChanged(state); });
  rankHandle_ = gameLogic->OnPlayerRankReveal.Add(
      [this](net::PlayerRef p, int rank) { OnPlayerRankReveal(p, rank); });
}

void GroundManager::OnDisable() {
  Unsubscribe();
}

void GroundManager::Unsubscribe() {
  if (!gameLogic) return;
  gameLogic->OnInLevelStateChanged.Remove(stateHandle_);
  gameLogic->OnPlayerRankReveal.Remove(rankHandle_);
  stateHandle_ = rankHandle_ = 0;
}

void GroundManager::OnPlayerRankReveal(net::PlayerRef player, int rank) {
  if (rank != 1 || !gameLogic) return;
  for (PlayerController* seat : gameLogic->spawnedPlayers)
    if (seat->IsValid() && seat->Object()->InputAuthority() == player) {
      // The seat's PlayerInGameIndex serves as the slice number, so InitializeGround needs its
      // players in that same order.
      PlayWinnerAnimation(seat->PlayerInGameIndex);
      return;
    }
}

void GroundManager::OnInLevelStateChanged(InLevelState state) {
  if (state != InLevelState::QuestionDisplay || !groundRenderer) return;
  GetApp().Tweens().KillTarget(groundRenderer);
  GetApp()
      .Tweens()
      .Float(GetFailBlend(), 0, returnDuration, [this](float v) { SetFailBlend(v); })
      .SetEase(engine::Ease::InQuad)
      .SetTarget(groundRenderer)
      .SetId("game")
      .OnComplete([this] {
        // The winner is cleared only at the end: SliceColor returns the plain colour as soon as
        // the winner is -1, which would cut the fade off at its start.
        SetWinnerIndex(-1);
        SetFailBlend(0);
      });
}

// --- Drawing

glm::vec4 GroundSlices::SliceColor(const engine::RenderMaterial& values, int slice,
                                   const glm::vec4& failColor) {
  const glm::vec4 base = values.GetVector(ColorName(slice));
  const int winner = values.HasValue(kWinnerIndex) ? values.GetInt(kWinnerIndex) : -1;
  const float blend = std::clamp(values.GetFloat(kFailBlend), 0.0f, 1.0f);
  // Without a winner the blend has no effect.
  if (winner < 0) return base;
  if (slice == winner) return glm::mix(base, glm::vec4(1, 1, 0.85f, 1), 0.35f * blend);
  // At full blend a losing slice keeps a quarter of its colour: a channel of 0.55 with a fail
  // value of 0.22 becomes 0.1375 + 0.165 = 0.3025. The winner moves at most 35% towards a warm
  // white.
  return glm::mix(base, failColor, 0.75f * blend);
}

void GroundSlices::LateUpdate() {
  if (!groundRenderer || !groundRenderer->GetMaterial()) return;
  const engine::RenderMaterial& values = *groundRenderer->GetMaterial();
  const int n = std::clamp(values.GetInt(kPlayerCount), 1, 8);
  std::vector<glm::vec4> colors;
  for (int i = 0; i < n; ++i) colors.push_back(SliceColor(values, i, failColor));
  // A changed player count changes the list's length and so rebuilds too. A new radius or
  // segmentsPerSlice alone does not, as neither is compared.
  if (colors == shown_ && groundRenderer->sharedMesh) return;
  shown_ = std::move(colors);
  Rebuild();
}

// Gives each slice its own centre and rim vertices, because a shared vertex would blend the
// colours of two neighbours. With 12 segments a slice has 14 vertices and 12 triangles. LateUpdate
// passes at least one colour, which keeps the division by n valid.
void GroundSlices::Rebuild() {
  auto mesh = std::make_shared<engine::Mesh>();
  const int n = static_cast<int>(shown_.size());
  const float step = 360.0f / static_cast<float>(n);
  for (int s = 0; s < n; ++s) {
    const uint32_t centre = static_cast<uint32_t>(mesh->positions.size());
    const glm::vec4 color = shown_[static_cast<size_t>(s)];
    mesh->positions.push_back({0, 0, 0});
    mesh->colors.push_back(color);
    for (int k = 0; k <= segmentsPerSlice; ++k) {
      // Angle 0 points along +z and grows towards +x. With 4 slices of 12 segments, slice 1 at k =
      // 6 lies at 90 * 1.5 = 135 degrees.
      const float a =
          glm::radians(step * (static_cast<float>(s) + static_cast<float>(k) / segmentsPerSlice));
      // Slice edges a little darker, so neighbours of one colour still read apart.
      const float edge = k == 0 || k == segmentsPerSlice ? 0.8f : 1.0f;
      mesh->positions.push_back({radius * std::sin(a), 0, radius * std::cos(a)});
      mesh->colors.push_back(glm::vec4(glm::vec3(color) * edge, color.a));
    }
    for (int k = 0; k < segmentsPerSlice; ++k) {
      mesh->indices.push_back(centre);
      mesh->indices.push_back(centre + 1 + static_cast<uint32_t>(k));
      mesh->indices.push_back(centre + 2 + static_cast<uint32_t>(k));
    }
  }
  mesh->normals.assign(mesh->positions.size(), glm::vec3(0, 1, 0));
  groundRenderer->sharedMesh = std::move(mesh);
}

}  // namespace game::ClosestAnswer
