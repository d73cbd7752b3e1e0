/*
 * Drives a bot by filling in an input structure on each call of BuildInput. Sense first takes a
 * snapshot of bombs, enemies and the bot's own state; Think, run only when its interval has
 * passed, picks a path and buttons from it; FollowPath then turns the path into a joystick
 * direction. The searches work on the snapshot and on a danger map with one byte per cell. Path,
 * timers and flags persist between calls, while the input starts empty each time.
 */
#include "games/bomb_maze/ai_controller.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "engine/app.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "games/bomb_maze/player_controller.h"
#include "games/bomb_maze/power_ups.h"
#include "games/bomb_maze/terrain_texture_manager.h"

namespace game::Vadiduriz {

namespace {

// These search limits count cells taken off the queue, not steps walked, and keep the cost of a
// single Think bounded on a large grid.
constexpr int kPathLimit = 400;
constexpr int kPickUpLimit = 300;
constexpr int kChestLimit = 300;
constexpr int kBestTargetLimit = 200;
constexpr int kEscapeLimit = 100;
constexpr int kThrowSlide = 21;
// Compared with GetBombScore, where an enemy counts 5 and a crate 1. Crates alone reach at most 4,
// one per arm, so a throw needs an enemy plus a crate, or two enemies.
constexpr int kThrowScore = 6;
constexpr double kRemoteWait = 6;

// Row by row: on a grid 15 wide, cell (2, 3) has index 3 * 15 + 2 = 47. The caller must have
// checked the terrain and InGrid, since nothing is checked here.
size_t At(const BotSenses& s, Cell c) {
  return static_cast<size_t>(c.y) * s.terrain->width + c.x;
}

bool InGrid(const BotSenses& s, Cell c) {
  return s.terrain && s.terrain->InGrid(c.x, c.y);
}

int OwnReach(const BotSenses& s) {
  // A budget of 0 counts as 2 and one of 14 as 10. The result is used as the reach of each arm,
  // whereas GetBombScore shares the budget out among the four arms.
  return std::clamp(s.explosionBudget, 2, 10);
}

// The path from the start to `goal`, the start left out.
Path Unwind(const BotSenses& s, const std::vector<int>& from, Cell start, Cell goal) {
  // Follows the predecessors back from the goal and reverses the result into walking order. `goal`
  // must have been reached by the search that filled `from`: an unreached cell holds -1 and leads
  // nowhere.
  Path path;
  for (Cell c = goal; c != start;) {
    path.push_back(c);
    const int f = from[At(s, c)];
    c = {f % s.terrain->width, f / s.terrain->width};
  }
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace

// --- Senses

double VadidurizAiController::Now() const {
  return GetApp().GetTime().time;
}

float VadidurizAiController::RandomRange(float a, float b) {
  return GetApp().GetRandom().Range(a, b);
}

int VadidurizAiController::RandomIndex(int count) {
  // An empty list also gives 0, which is no valid index there, so callers check for emptiness
  // first.
  return count <= 0 ? 0 : GetApp().GetRandom().Range(0, count);
}

void VadidurizAiController::InjectReferencesAndConfig(GameLogic* logic,
                                                      VadidurizPlayerController* player) {
  gameLogic = logic;
  // Lets Sense notice that the logic has been destroyed before it touches the raw pointers kept
  // beside it.
  logicLife = logic ? logic->Token() : std::weak_ptr<int>();
  controller = player;
  terrain = logic ? logic->terrainManager : nullptr;
  aiName = "[Ai]" + std::to_string(player ? player->inGamePlayerIndex.Get() : -1);
  minReactionTime = RandomRange(0.5f, 1.2f);
  // Added to the minimum rather than drawn separately, so the range can't turn round: the maximum
  // lies between 0.8 and 2.2 seconds.
  maxReactionTime = minReactionTime + RandomRange(0.3f, 1.0f);
  pathUpdateRate = RandomRange(0.5f, 1.5f);
  moveAccuracy = RandomRange(0.1f, 0.25f);
}

BotSenses VadidurizAiController::Sense() const {
  BotSenses s;
  // The empty snapshot has a null terrain, on which Think and FollowPath both return at once.
  if (logicLife.expired()) return s;
  s.terrain = terrain;
  s.now = Now();
  if (controller) {
    s.self = controller->CharacterPosition();
    s.ownerIndex = controller->inGamePlayerIndex;
    s.ownBombsOut = controller->currentSpawnedBombCount;
    if (const PlayerPowerUpManager* p = controller->powerUps) {
      s.explosionBudget = p->GetExplosionBudget();
      s.hasKick = p->CanKickBomb();
      s.hasRemote = p->CanRemoteExplode();
    }
  }
  if (gameLogic) {
    s.bombs = gameLogic->LiveBombs();
    for (const VadidurizPlayerController* e : gameLogic->spawnedPlayers)
      if (e && e != controller && e->characterRoot && e->characterRoot->ActiveInHierarchy())
        s.enemies.push_back(e->CharacterPosition());
  }
  return s;
}

// --- Grid predicates

bool VadidurizAiController::IsOpen(const BotSenses& s, Cell c) {
  return s.terrain && s.terrain->IsCellWalkable(c.x, c.y);
}

// Unlike IsOpen, this also rules out cells with a live bomb on them, so paths go round bombs and
// blast arms stop at them.
bool VadidurizAiController::IsFree(const BotSenses& s, Cell c) {
  if (!IsOpen(s, c)) return false;
  for (const LiveBomb& b : s.bombs)
    if (s.terrain->WorldToCell(b.position) == c) return false;
  return true;
}

// Needs no bomb check of its own, because MarkBomb marks each bomb's own cell in the map.
bool VadidurizAiController::IsValidStep(const BotSenses& s, Cell c, const DangerMap& map) {
  return IsOpen(s, c) && !s.terrain->IsCellHazard(c.x, c.y) && !map[At(s, c)];
}

bool VadidurizAiController::IsCellDangerous(const BotSenses& s, Cell c, const DangerMap& map) {
  // Off the grid counts as dangerous, and testing that first keeps At within the map.
  return !InGrid(s, c) || map[At(s, c)];
}

// An arm ends before the first cell that is not free, and that cell stays unmarked. With reach 3
// and a crate two cells away, only the one cell in between is marked on that side.
void VadidurizAiController::MarkBomb(const BotSenses& s, DangerMap& map, Cell cell, int reach) {
  if (!InGrid(s, cell)) return;
  map[At(s, cell)] = 1;
  for (const glm::ivec2& d : DIR)
    for (int k = 1; k <= reach; ++k) {
      const Cell c = cell + d * k;
      if (!IsFree(s, c)) break;
      map[At(s, c)] = 1;
    }
}

DangerMap VadidurizAiController::BuildDangerMap(const BotSenses& s) {
  DangerMap map(s.terrain ? static_cast<size_t>(s.terrain->width) * s.terrain->height : 0, 0);
  if (!s.terrain) return map;
  // The whole budget is taken as the reach of each arm; a bomb without a budget counts as 2, the
  // same lower bound as in OwnReach.
  for (const LiveBomb& b : s.bombs)
    MarkBomb(s, map, s.terrain->WorldToCell(b.position), b.budget > 0 ? b.budget : 2);
  return map;
}

DangerMap VadidurizAiController::SimulateOwnBomb(const BotSenses& s, const DangerMap& map,
                                                 Cell at) {
  // Works on a copy, so the map of real dangers stays usable for the decisions that follow. The
  // imagined bomb is not added to `s.bombs` and therefore blocks no path.
  DangerMap copy = map;
  MarkBomb(s, copy, at, OwnReach(s));
  return copy;
}

// --- Searches

std::optional<Path> VadidurizAiController::GetPathBFS(const BotSenses& s, Cell start,
                                                      const std::function<bool(Cell)>& target,
                                                      const DangerMap* avoid) {
  // The two kinds of empty result differ: nullopt means that no target was found within the limit,
  // an empty path that the start is itself a target.
  if (!s.terrain) return std::nullopt;
  const size_t n = static_cast<size_t>(s.terrain->width) * s.terrain->height;
  std::vector<int> from(n, -1);
  std::vector<uint8_t> seen(n, 0);
  std::deque<Cell> queue{start};
  // The start is queued without asking IsFree or `avoid`, so a bot standing on its own bomb can
  // still walk off. A start off the grid is dropped in the loop and ends in nullopt.
  if (InGrid(s, start)) seen[At(s, start)] = 1;
  int taken = 0;
  while (!queue.empty() && taken < kPathLimit) {
    const Cell c = queue.front();
    queue.pop_front();
    ++taken;
    if (InGrid(s, c) && target(c)) return c == start ? Path{} : Unwind(s, from, start, c);
    if (!InGrid(s, c)) continue;
    for (const Cell& d : kNeighbours) {
      const Cell nb = c + d;
      if (!InGrid(s, nb) || seen[At(s, nb)] || !IsFree(s, nb)) continue;
      if (avoid && (*avoid)[At(s, nb)]) continue;
      // Marked when queued, not when taken, so a cell enters the queue once and keeps the
      // predecessor on its shortest route.
      seen[At(s, nb)] = 1;
      from[At(s, nb)] = static_cast<int>(At(s, c));
      queue.push_back(nb);
    }
  }
  return std::nullopt;
}

int VadidurizAiController::GetBombScore(const BotSenses& s, Cell c) {
  // With a bomb of its own still out, every cell scores 0, which also stops throws and leaves
  // FindBestTarget to wander.
  if (s.ownBombsOut > 0 || !s.terrain) return 0;
  // What a bomb here would really reach: each arm its share of the budget.
  const std::array<int, 4> arms = TerrainTextureManager::SplitEven4(s.explosionBudget);
  int score = 0;
  for (size_t i = 0; i < 4; ++i)
    for (int k = 1; k <= arms[i]; ++k) {
      const glm::ivec2 d = DIR[i];
      const Cell cell = c + d * k;
      const CellType t = s.terrain->GetCellType(cell.x, cell.y);
      if (t == CellType::Solid) break;
      // A crate adds 1 and ends its arm; an enemy adds 5 and lets the arm go on. A crate on one
      // arm and an enemy on another make 6. An enemy on `c` itself is not counted.
      if (t == CellType::Destructible) {
        score += 1;
        break;
      }
      for (const glm::vec3& e : s.enemies)
        if (s.terrain->WorldToCell(e) == cell) score += 5;
    }
  return score;
}

std::optional<Path> VadidurizAiController::FindEscapePathAwayFromPoint(const BotSenses& s,
                                                                       Cell start,
                                                                       const glm::vec3& point,
                                                                       const DangerMap& simulated) {
  if (!InGrid(s, start)) return std::nullopt;
  const size_t n = static_cast<size_t>(s.terrain->width) * s.terrain->height;
  std::vector<int> from(n, -1);
  std::vector<uint8_t> seen(n, 0);
  std::deque<Cell> queue{start};
  seen[At(s, start)] = 1;
  std::optional<Cell> best;
  float bestDistance = -1;
  int taken = 0;
  while (!queue.empty() && taken < kEscapeLimit) {
    const Cell c = queue.front();
    queue.pop_front();
    ++taken;
    // Only the end of the route has to be unmarked; the way there may cross marked cells. Among
    // clear cells the one farthest from `point` on the ground plane wins, and at equal distance
    // the one found first.
    if (!simulated[At(s, c)]) {
      const glm::vec3 centre = s.terrain->CellCenterWorld(c.x, c.y);
      const float d = glm::length(glm::vec2(centre.x - point.x, centre.z - point.z));
      if (d > bestDistance) {
        bestDistance = d;
        best = c;
      }
    }
    for (const Cell& d : kNeighbours) {
      const Cell nb = c + d;
      if (!InGrid(s, nb) || seen[At(s, nb)] || !IsFree(s, nb)) continue;
      seen[At(s, nb)] = 1;
      from[At(s, nb)] = static_cast<int>(At(s, c));
      queue.push_back(nb);
    }
  }
  // Fails when staying put is the best choice or when even the best cell lies within 1.5 units of
  // the point.
  if (!best || *best == start || bestDistance <= 1.5f) return std::nullopt;
  return Unwind(s, from, start, *best);
}

bool VadidurizAiController::CanPlaceBombSafe(const BotSenses& s, Cell at, const DangerMap& map) {
  if (s.ownBombsOut > 0) return false;
  const DangerMap simulated = SimulateOwnBomb(s, map, at);
  // No avoid map here: the cells beside the bomb lie in its own reach, so avoiding marked cells
  // would forbid the first step. The simulation marks `at` too, hence a path that is found has at
  // least one step.
  auto path = GetPathBFS(
      s, at, [&](Cell c) { return !simulated[At(s, c)]; }, nullptr);
  return path && !path->empty();
}

std::optional<Cell> VadidurizAiController::TryFindReachablePowerUp(const BotSenses& s, Cell from,
                                                                   const DangerMap& map) {
  if (!InGrid(s, from)) return std::nullopt;
  std::vector<uint8_t> seen(map.size(), 0);
  std::deque<Cell> queue{from};
  seen[At(s, from)] = 1;
  int taken = 0;
  while (!queue.empty() && taken < kPickUpLimit) {
    const Cell c = queue.front();
    queue.pop_front();
    ++taken;
    // The starting cell is tested as well. Cells come off the queue in order of distance, so the
    // first hit is the nearest by steps.
    if (s.terrain->HasPickupItem(c.x, c.y)) return c;
    for (const Cell& d : kNeighbours) {
      const Cell nb = c + d;
      if (!InGrid(s, nb) || seen[At(s, nb)] || !IsValidStep(s, nb, map)) continue;
      seen[At(s, nb)] = 1;
      queue.push_back(nb);
    }
  }
  return std::nullopt;
}

std::optional<Cell> VadidurizAiController::TryFindBestCellNextToPowerUp(const BotSenses& s,
                                                                        Cell from,
                                                                        const DangerMap& map) {
  if (!InGrid(s, from)) return std::nullopt;
  std::vector<uint8_t> seen(map.size(), 0);
  std::deque<Cell> queue{from};
  seen[At(s, from)] = 1;
  int taken = 0;
  while (!queue.empty() && taken < kChestLimit) {
    const Cell c = queue.front();
    queue.pop_front();
    ++taken;
    // Only the start can fail here, since neighbours are tested before they are queued. The queue
    // is then empty and the search ends without a result.
    if (!IsValidStep(s, c, map)) continue;
    for (const Cell& d : kNeighbours) {
      const Cell nb = c + d;
      if (InGrid(s, nb) && s.terrain->HasPowerUpAt(nb.x, nb.y)) return c;
    }
    for (const Cell& d : kNeighbours) {
      const Cell nb = c + d;
      if (!InGrid(s, nb) || seen[At(s, nb)] || !IsValidStep(s, nb, map)) continue;
      seen[At(s, nb)] = 1;
      queue.push_back(nb);
    }
  }
  return std::nullopt;
}

// Follows each direction as a sliding bomb would go, up to kThrowSlide cells or until a wall or
// crate, and scores the cell where it stops. The result is an index into kNeighbours; on equal
// scores the earlier direction stays.
std::optional<int> VadidurizAiController::TryFindThrowPosition(const BotSenses& s, Cell from) {
  std::optional<int> best;
  int bestScore = -1;
  for (int i = 0; i < 4; ++i) {
    Cell c = from;
    for (int k = 0; k < kThrowSlide; ++k) {
      const Cell next = c + kNeighbours[i];
      if (!IsOpen(s, next) || s.terrain->IsDestructible(next.x, next.y)) break;
      c = next;
    }
    const int score = GetBombScore(s, c);
    if (score >= kThrowScore && score > bestScore) {
      bestScore = score;
      best = i;
    }
  }
  return best;
}

std::vector<Cell> VadidurizAiController::BlastArea(const BotSenses& s, Cell at, int budget) {
  // Splits the arms as GetBombScore does, but also includes the bomb's own cell and the crate that
  // ends an arm, so that callers can count crates.
  std::vector<Cell> area{at};
  if (!s.terrain) return area;
  const std::array<int, 4> arms = TerrainTextureManager::SplitEven4(budget);
  for (size_t i = 0; i < 4; ++i)
    for (int k = 1; k <= arms[i]; ++k) {
      const Cell c = at + DIR[i] * k;
      const CellType t = s.terrain->GetCellType(c.x, c.y);
      if (t == CellType::Solid) break;
      area.push_back(c);
      if (t == CellType::Destructible) break;
    }
  return area;
}

// --- Decisions

Cell VadidurizAiController::FindBestTarget(const BotSenses& s, Cell from, const DangerMap& map) {
  if (!InGrid(s, from)) return from;
  std::vector<uint8_t> seen(map.size(), 0);
  std::vector<Cell> marked;
  std::deque<Cell> queue{from};
  seen[At(s, from)] = 1;
  Cell best = from;
  int bestScore = -1;
  int taken = 0;
  while (!queue.empty() && taken < kBestTargetLimit) {
    const Cell c = queue.front();
    queue.pop_front();
    ++taken;
    // Only cells a bomb could be left on and escaped from count: a best cell that is not would
    // have the bot walk there and away again for ever.
    const int score = GetBombScore(s, c);
    // The safety test runs a search of its own, so it comes last and is spent only on cells that
    // beat the best score so far.
    if (score > bestScore && (score == 0 || CanPlaceBombSafe(s, c, map))) {
      bestScore = score;
      best = c;
    }
    for (const Cell& d : kNeighbours) {
      const Cell nb = c + d;
      if (!InGrid(s, nb) || seen[At(s, nb)] || !IsValidStep(s, nb, map)) continue;
      seen[At(s, nb)] = 1;
      marked.push_back(nb);
      queue.push_back(nb);
    }
  }
  if (bestScore > 0) return best;
  // Nothing to bomb: wander.
  if (marked.empty()) return from;
  // `marked` leaves out the start, so a wandering bot gets a goal other than its own cell, which
  // Think would take as the place to bomb.
  return marked[static_cast<size_t>(RandomIndex(static_cast<int>(marked.size())))];
}

bool VadidurizAiController::TryPlaceBombNearEnemy(const BotSenses& s, Cell from,
                                                  const DangerMap& map) {
  if (!InGrid(s, from)) return false;
  const glm::vec3 centre = s.terrain->CellCenterWorld(from.x, from.y);
  std::optional<glm::vec3> chosen;
  float nearest = 0;
  for (const glm::vec3& e : s.enemies) {
    // The enemy's height is replaced by the cell's, so only the distance on the ground counts.
    const float d = glm::distance(centre, glm::vec3(e.x, centre.y, e.z));
    if (d > enemyDetectionRange) continue;
    int ex, ey;
    if (!s.terrain->TryWorldToCell(e, ex, ey)) continue;
    if (chosen && d >= nearest) continue;
    const Cell target{ex, ey};
    auto path = GetPathBFS(
        s, from, [target](Cell c) { return c == target; }, nullptr);
    // An empty path means the enemy stands in the bot's own cell; such an enemy is passed over
    // like an unreachable one.
    if (!path || path->empty()) continue;
    chosen = e;
    nearest = d;
  }
  if (!chosen || s.ownBombsOut > 0 || s.now < lastBombTime + bombCooldown) return false;
  const DangerMap simulated = SimulateOwnBomb(s, map, from);
  // The bomb is laid where the bot stands, so the button is pressed only once a way out is known.
  // That route becomes the current path, and FollowPath starts on it in the same call.
  auto escape = FindEscapePathAwayFromPoint(s, from, *chosen, simulated);
  if (!escape) return false;
  Press(VadidurizInputData::BUTTON_PLACE_BOMB, true);
  currentPath = *escape;
  lastBombTime = s.now;
  isEscaping = true;
  return true;
}

void VadidurizAiController::Reposition(const BotSenses& s, Cell from, const DangerMap& map) {
  std::vector<Cell> options;
  for (const Cell& d : kNeighbours)
    if (InGrid(s, from + d) && IsValidStep(s, from + d, map)) options.push_back(from + d);
  // With no valid neighbour the current path is left as it was.
  if (options.empty()) return;
  currentPath = Path{options[static_cast<size_t>(RandomIndex(static_cast<int>(options.size())))]};
}

void VadidurizAiController::HandleRemoteDetonation(const BotSenses& s, Cell from) {
  if (!s.hasRemote) return;
  Press(VadidurizInputData::BUTTON_REMOTE_EXPLODE, false);
  std::vector<const LiveBomb*> mine;
  for (const LiveBomb& b : s.bombs)
    if (b.owner == s.ownerIndex) mine.push_back(&b);
  if (s.ownBombsOut <= 0 && mine.empty()) {
    remoteBombWaiting = false;
    return;
  }
  // Starts the clock at the first Think that sees an own bomb out; later ones keep that time until
  // the button is pressed or no bomb is left.
  if (!remoteBombWaiting) {
    remoteBombWaiting = true;
    remoteBombPlacedTime = s.now;
  }
  bool detonate = false;
  for (const LiveBomb* b : mine) {
    const std::vector<Cell> area = BlastArea(s, s.terrain->WorldToCell(b->position), b->budget);
    bool coversMe = false;
    int enemies = 0, crates = 0;
    for (const Cell& c : area) {
      if (c == from) coversMe = true;
      if (s.terrain->IsDestructible(c.x, c.y)) ++crates;
      for (const glm::vec3& e : s.enemies)
        if (s.terrain->WorldToCell(e) == c) ++enemies;
    }
    // One own bomb is reason enough, if its blast misses the bot's cell and reaches an enemy or a
    // crate.
    if (!coversMe && (enemies > 0 || crates > 0)) detonate = true;
  }
  // The wait has an end whatever the blast covers: first seen at 10.0, the bomb is triggered by
  // the first Think from 16.0 on.
  if (remoteBombWaiting && s.now - remoteBombPlacedTime >= kRemoteWait) detonate = true;
  if (detonate) {
    Press(VadidurizInputData::BUTTON_REMOTE_EXPLODE, true);
    remoteBombWaiting = false;
  }
}

void VadidurizAiController::Press(int button, bool down) {
  currentInput.Buttons.Set(button, down);
}

// Works down a fixed order and returns at the first case that applies: flee, pause after danger,
// bomb an enemy, fetch a pick-up, walk to a target, and last reposition or bomb on the spot.
void VadidurizAiController::Think(const BotSenses& s) {
  if (!s.terrain) return;
  // Grows with every Think, so a bot takes on enemies farther away as the game goes on: ten rounds
  // add one unit.
  enemyDetectionRange += 0.1f;
  const Cell me = s.terrain->WorldToCell(s.self);
  const DangerMap danger = BuildDangerMap(s);
  // Stands before the early returns, so a remote bomb can also be set off while the bot flees or
  // waits.
  HandleRemoteDetonation(s, me);

  if (IsCellDangerous(s, me, danger) || s.terrain->IsWorldPositionHazard(s.self)) {
    isPreparingToBomb = false;
    isEscaping = true;
    wasInDangerLastFrame = true;
    currentPath = GetPathBFS(
        s, me, [&](Cell c) { return !danger[At(s, c)]; }, nullptr);
    lastDecision = "flee";
    return;
  }
  // The pause starts at the first Think that finds the bot out of danger, not when the danger
  // began.
  if (wasInDangerLastFrame) {
    wasInDangerLastFrame = false;
    resumeLogicTime = s.now + postExplosionDelay;
  }
  if (s.now < resumeLogicTime) {
    currentInput.JoystickValue = glm::vec3(0);
    currentPath = Path{};
    lastDecision = "wait";
    return;
  }
  isEscaping = false;
  if (TryPlaceBombNearEnemy(s, me, danger)) {
    lastDecision = "bomb enemy";
    return;
  }
  if (auto pickUp = TryFindReachablePowerUp(s, me, danger)) {
    const Cell goal = *pickUp;
    currentPath = GetPathBFS(
        s, me, [goal](Cell c) { return c == goal; }, &danger);
    lastDecision = "power-up";
    return;
  }
  Cell target = me;
  bool throwThink = false;
  if (!s.hasKick) {
    if (auto chest = TryFindBestCellNextToPowerUp(s, me, danger))
      target = *chest;
    else
      target = FindBestTarget(s, me, danger);
  } else if (TryFindThrowPosition(s, me)) {
    // `target` stays the bot's own cell, so control passes the walking branch and reaches the bomb
    // button below without the CanPlaceBombSafe test.
    throwThink = true;
  } else {
    target = FindBestTarget(s, me, danger);
  }
  if (target != me) {
    isPreparingToBomb = false;
    currentPath = GetPathBFS(
        s, me, [target](Cell c) { return c == target; }, &danger);
    lastDecision = "walk";
    return;
  }
  currentInput.JoystickValue = glm::vec3(0);
  if (!throwThink && !CanPlaceBombSafe(s, me, danger)) {
    isPreparingToBomb = false;
    Press(VadidurizInputData::BUTTON_PLACE_BOMB, false);
    Reposition(s, me, danger);
    lastDecision = "reposition";
    return;
  }
  if (s.now >= lastBombTime + bombCooldown) {
    // The delay is drawn once and kept over later Thinks. At 10.0 with a delay of 0.8 and a Think
    // every 0.5 seconds, the button is pressed at 11.0, the first round past 10.8.
    if (!isPreparingToBomb) {
      isPreparingToBomb = true;
      bombPlaceTime = s.now + RandomRange(minReactionTime, maxReactionTime);
    }
    if (s.now >= bombPlaceTime) {
      Press(VadidurizInputData::BUTTON_PLACE_BOMB, true);
      isPreparingToBomb = false;
      lastBombTime = s.now;
      lastDecision = throwThink ? "throw" : "bomb";
      return;
    }
  }
  Press(VadidurizInputData::BUTTON_PLACE_BOMB, false);
  lastDecision = "prepare";
}

void VadidurizAiController::FollowPath(const BotSenses& s) {
  if (!currentPath || currentPath->empty() || !s.terrain) return;
  auto aimAt = [&](Cell c) {
    const glm::vec3 centre = s.terrain->CellCenterWorld(c.x, c.y);
    return glm::vec2(centre.x - s.self.x, centre.z - s.self.z);
  };
  glm::vec2 to = aimAt(currentPath->front());
  // Close enough to the cell's centre counts as arrived. At most one cell is dropped per call, and
  // the last one stops the stick.
  if (glm::length(to) <= moveAccuracy) {
    currentPath->erase(currentPath->begin());
    if (currentPath->empty()) {
      currentInput.JoystickValue = glm::vec3(0);
      return;
    }
    to = aimAt(currentPath->front());
  }
  const float d = glm::length(to);
  // A zero vector can't be normalised, so on the exact centre the direction is zero. World z goes
  // into the stick's y.
  const glm::vec2 dir = d <= 0.00001f ? glm::vec2(0) : to / d;
  currentInput.JoystickValue = glm::vec3(dir.x, dir.y, 0);
}

VadidurizInputData VadidurizAiController::BuildInput() {
  // A button pressed by Think therefore lasts for this one call, while the path carries over and
  // keeps the bot walking between Thinks.
  currentInput = VadidurizInputData{};
  const BotSenses s = Sense();
  if (s.now >= nextPathTime) {
    Think(s);
    nextPathTime = s.now + pathUpdateRate;
  }
  FollowPath(s);
  return currentInput;
}

}  // namespace game::Vadiduriz
