#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "games/bomb_maze/game_logic.h"
#include "games/bomb_maze/input_data.h"

namespace game::Vadiduriz {

class TerrainTextureManager;
class VadidurizPlayerController;

using Cell = glm::ivec2;
using Path = std::vector<Cell>;
// One flag per grid cell, true for a dangerous cell.
using DangerMap = std::vector<uint8_t>;

// What a bot knows when it thinks: the grid, the live bombs, where the others stand and its
// own state.
struct BotSenses {
  const TerrainTextureManager* terrain = nullptr;
  glm::vec3 self{0};
  std::vector<LiveBomb> bombs;
  // Positions of the other characters that are present and active.
  std::vector<glm::vec3> enemies;
  int ownerIndex = -1;
  int explosionBudget = 4;
  bool hasKick = false;
  bool hasRemote = false;
  // The bot's own bombs out.
  int ownBombsOut = 0;
  double now = 0;
};

// A bot of the bomb maze: on the host it builds, every tick, the same input a player's device
// sends. It thinks at random intervals: a danger map from every live bomb, then flee, wait,
// bomb an enemy it can escape from, fetch a power-up, open a chest, or walk to the best bombing
// spot and bomb there when it could still escape; between thinks it walks the chosen path.
class VadidurizAiController : public engine::Component {
 public:
  // Neighbour order of every search: up, down, left, right.
  static constexpr Cell kNeighbours[4] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};

  float pathUpdateRate = 1;
  float moveAccuracy = 0.15f;
  float minReactionTime = 0.5f;
  float maxReactionTime = 1;
  float postExplosionDelay = 2;
  float bombCooldown = 2;
  float enemyDetectionRange = 26.5f;

  VadidurizPlayerController* controller = nullptr;
  GameLogic* gameLogic = nullptr;
  std::weak_ptr<int> logicLife;
  const TerrainTextureManager* terrain = nullptr;
  std::string aiName;
  std::vector<VadidurizPlayerController*> enemyTargets;

  double nextPathTime = 0;
  std::optional<Path> currentPath;
  VadidurizInputData currentInput;
  bool isEscaping = false;
  bool wasInDangerLastFrame = false;
  double resumeLogicTime = 0;
  bool isPreparingToBomb = false;
  double bombPlaceTime = 0;
  double lastBombTime = -1e9;
  bool remoteBombWaiting = false;
  double remoteBombPlacedTime = 0;
  // What the last think did, for tests and logs.
  std::string lastDecision;

  // Stores the references and the bot's name, and draws its temperament.
  void InjectReferencesAndConfig(GameLogic* logic, VadidurizPlayerController* player);
  // Every tick: think when due, then follow the path. The direction carries world x in its
  // first and world z in its second component.
  VadidurizInputData BuildInput();
  BotSenses Sense() const;
  void Think(const BotSenses& s);
  void FollowPath(const BotSenses& s);

  // --- Planning on a grid (the senses give the grid and the bombs)
  static DangerMap BuildDangerMap(const BotSenses& s);
  // Marks a bomb of `reach` cells at `cell`, each arm stopping before the first cell that is
  // not free.
  static void MarkBomb(const BotSenses& s, DangerMap& map, Cell cell, int reach);
  static DangerMap SimulateOwnBomb(const BotSenses& s, const DangerMap& map, Cell at);
  static bool IsOpen(const BotSenses& s, Cell c);
  static bool IsFree(const BotSenses& s, Cell c);
  static bool IsValidStep(const BotSenses& s, Cell c, const DangerMap& map);
  static bool IsCellDangerous(const BotSenses& s, Cell c, const DangerMap& map);
  static std::optional<Path> GetPathBFS(const BotSenses& s, Cell start,
                                        const std::function<bool(Cell)>& target,
                                        const DangerMap* avoid);
  static int GetBombScore(const BotSenses& s, Cell c);
  static std::optional<Path> FindEscapePathAwayFromPoint(const BotSenses& s, Cell from,
                                                         const glm::vec3& point,
                                                         const DangerMap& simulated);
  static bool CanPlaceBombSafe(const BotSenses& s, Cell at, const DangerMap& map);
  static std::optional<Cell> TryFindReachablePowerUp(const BotSenses& s, Cell from,
                                                     const DangerMap& map);
  static std::optional<Cell> TryFindBestCellNextToPowerUp(const BotSenses& s, Cell from,
                                                          const DangerMap& map);
  // The direction index (in neighbour order) of the best throw, or none.
  static std::optional<int> TryFindThrowPosition(const BotSenses& s, Cell from);
  // The cells a bomb's blast covers: its cell and each arm up to its budget, a wall ending the
  // arm before it and a crate after it.
  static std::vector<Cell> BlastArea(const BotSenses& s, Cell at, int budget);

  Cell FindBestTarget(const BotSenses& s, Cell from, const DangerMap& map);
  bool TryPlaceBombNearEnemy(const BotSenses& s, Cell from, const DangerMap& map);
  void Reposition(const BotSenses& s, Cell from, const DangerMap& map);
  void HandleRemoteDetonation(const BotSenses& s, Cell from);

 private:
  double Now() const;
  float RandomRange(float a, float b);
  int RandomIndex(int count);
  void Press(int button, bool down);
};

}  // namespace game::Vadiduriz
