/*
 * Turns sound ids into member names for log text. Each table is indexed by the enum's numeric
 * value, and an id outside its table gives a fixed string.
 */
#include "core/app/sound_type.h"

namespace game::Audio {

namespace {
// Entry n must name the enumerator with value n, so index 14 is Vadiduriz_BombExplode. A new sound
// changes the enum, the count and this table together: too many names fail to compile, but too few
// leave null pointers at the end.
constexpr const char* kSoundTypeNames[kSoundTypeCount] = {
    "PP_Dead",
    "PP_Jump",
    "PP_EndLevel",
    "PP_NextLevel",
    "PP_EndParticles",
    "PP_JumpPad",
    "Snake_Collect_Pop",
    "Snake_Boost",
    "Snake_Fail",
    "Snake_Collect_PowerUp",
    "SwingRace_RopeConnect",
    "SwingRace_OnCrash",
    "SwingRace_LapFinish",
    "SwingRace_RaceFinish",
    "Vadiduriz_BombExplode",
    "Vadiduriz_PlantBomb",
    "Vadiduriz_BombFuse",
    "Vadiduriz_PowerUpSpawn",
    "Vadiduriz_PowerUpCollect",
    "Vadiduriz_PlayerDie",
    "Vadiduriz_PowerUpBreak",
    "Jenga_BlockAttach",
    "Jenga_BlockDetach",
    "Jenga_BreakPiece1",
    "Jenga_BreakPiece2",
    "Jenga_GemBreak",
    "Jenga_PlayerRoundStart",
    "UI_LevelEndShow",
    "PP_Walking",
    "PP_Walking2",
    "PP_GroundHit",
    "Swing_RopeDeconnect",
    "CountDown",
    "PP_Portal",
    "CA_Typing1",
    "CA_Typing2",
    "CA_Typing3",
    "CA_WaterSplash",
    "Room_Enter",
    "Room_Exit",
    "KeyboardHit0",
    "KeyboardHit1",
    "KeyboardHit2",
    "KeyboardHit3",
    "KeyboardHit4",
    "KeyboardHitSpace",
    "Di_SolidPop",
    "Di_Swosh",
    "Di_ThinPop",
    "Di_WinConfetti",
    "Di_Collect",
    "Di_SliderFill",
    "Whistle0",
    "Whistle1",
    "Whistle2",
    "ShotSound",
};
constexpr const char* kLoopSoundTypeNames[kLoopSoundTypeCount] = {"Snake_BoostLoop", "Di_Analyze"};
}  // namespace

const char* SoundTypeName(SoundType type) {
  int i = static_cast<int>(type);
  // An enum with a fixed underlying type can hold any int32_t, so both ends are tested before
  // indexing: 55 gives "ShotSound", 56 gives "Unknown".
  return i >= 0 && i < kSoundTypeCount ? kSoundTypeNames[i] : "Unknown";
}

const char* LoopSoundTypeName(LoopSoundType type) {
  int i = static_cast<int>(type);
  return i >= 0 && i < kLoopSoundTypeCount ? kLoopSoundTypeNames[i] : "Unknown";
}

}  // namespace game::Audio
