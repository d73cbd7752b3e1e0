#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace game::Audio {

// Ids of the one-shot sounds; each value indexes the clip table.
enum class SoundType : int32_t {
  PP_Dead = 0,
  PP_Jump = 1,
  PP_EndLevel = 2,
  PP_NextLevel = 3,
  PP_EndParticles = 4,
  PP_JumpPad = 5,
  Snake_Collect_Pop = 6,
  Snake_Boost = 7,
  Snake_Fail = 8,
  Snake_Collect_PowerUp = 9,
  SwingRace_RopeConnect = 10,
  SwingRace_OnCrash = 11,
  SwingRace_LapFinish = 12,
  SwingRace_RaceFinish = 13,
  Vadiduriz_BombExplode = 14,
  Vadiduriz_PlantBomb = 15,
  Vadiduriz_BombFuse = 16,
  Vadiduriz_PowerUpSpawn = 17,
  Vadiduriz_PowerUpCollect = 18,
  Vadiduriz_PlayerDie = 19,
  Vadiduriz_PowerUpBreak = 20,
  Jenga_BlockAttach = 21,
  Jenga_BlockDetach = 22,
  Jenga_BreakPiece1 = 23,
  Jenga_BreakPiece2 = 24,
  Jenga_GemBreak = 25,
  Jenga_PlayerRoundStart = 26,
  UI_LevelEndShow = 27,
  PP_Walking = 28,
  PP_Walking2 = 29,
  PP_GroundHit = 30,
  Swing_RopeDeconnect = 31,
  CountDown = 32,
  PP_Portal = 33,
  CA_Typing1 = 34,
  CA_Typing2 = 35,
  CA_Typing3 = 36,
  CA_WaterSplash = 37,
  Room_Enter = 38,
  Room_Exit = 39,
  KeyboardHit0 = 40,
  KeyboardHit1 = 41,
  KeyboardHit2 = 42,
  KeyboardHit3 = 43,
  KeyboardHit4 = 44,
  KeyboardHitSpace = 45,
  Di_SolidPop = 46,
  Di_Swosh = 47,
  Di_ThinPop = 48,
  Di_WinConfetti = 49,
  Di_Collect = 50,
  Di_SliderFill = 51,
  Whistle0 = 52,
  Whistle1 = 53,
  Whistle2 = 54,
  ShotSound = 55,
};
inline constexpr int kSoundTypeCount = 56;

// Ids of the looping sounds; each value indexes the loop clip table.
enum class LoopSoundType : int32_t {
  Snake_BoostLoop = 0,
  Di_Analyze = 1,
};
inline constexpr int kLoopSoundTypeCount = 2;

// Member names, for log lines; "Unknown" outside the enum.
const char* SoundTypeName(SoundType type);
const char* LoopSoundTypeName(LoopSoundType type);

// A running loop: its type and the caller's id.
struct LoopKey {
  LoopSoundType Type = LoopSoundType::Snake_BoostLoop;
  int Id = 0;

  bool operator==(const LoopKey& other) const { return Type == other.Type && Id == other.Id; }
  // Id XOR (Type * 397).
  int GetHashCode() const { return Id ^ (static_cast<int>(Type) * 397); }
};

struct LoopKeyHash {
  size_t operator()(const LoopKey& key) const { return std::hash<int>()(key.GetHashCode()); }
};

}  // namespace game::Audio
