/*
 * Generates synthetic tones to serve as the app's sound and loop clips. Each enum value is turned
 * into a ToneSpec, MakeTone makes a clip from it, and the clip goes into a table held in the App's
 * state. The sound and loop tables are filled separately, each on its first request, and later
 * calls return the stored table by value.
 */
#include "core/app/placeholder_sounds.h"

#include <cmath>

#include "engine/app.h"

namespace game::Audio {

namespace {

struct PlaceholderClips {
  ClipTable sounds;
  ClipTable loops;
};

using engine::Waveform;

// Semitones above 220 Hz, so every id has its own base pitch.
float Pitch(int semitones) {
  // Twelve semitones double the frequency: 0 gives 220 Hz, 12 gives 440 Hz and 35 about 1661 Hz.
  return 220.0f * std::pow(2.0f, static_cast<float>(semitones) / 12.0f);
}

}  // namespace

engine::ToneSpec PlaceholderToneSpec(SoundType type) {
  const int i = static_cast<int>(type);
  engine::ToneSpec t;
  t.name = SoundTypeName(type);
  // Base pitch climbs one step per id (wrapping every three octaves, then a
  // quarter-tone higher), so no two ids sound alike.
  t.startFrequency = Pitch(i % 36) * (i >= 36 ? 1.03f : 1.0f);
  // A flat tone is the starting point; a case that wants a glide overwrites the end frequency.
  t.endFrequency = t.startFrequency;
  t.duration = 0.18f;
  t.volume = 0.5f;
  using S = SoundType;
  // Cases set just what differs from the values above, so a new id without a case gets the default
  // blip.
  switch (type) {
    case S::Vadiduriz_BombExplode:
    case S::Jenga_BreakPiece1:
    case S::Jenga_BreakPiece2:
    case S::Jenga_GemBreak:
    case S::CA_WaterSplash:
    case S::Di_Swosh:
    case S::ShotSound:
    case S::Vadiduriz_BombFuse:
    case S::PP_GroundHit:
      t.waveform = Waveform::Noise;
      t.duration = type == S::Vadiduriz_BombExplode ? 0.45f : 0.25f;
      // Follows the duration chosen above: 0.27 for the bomb explosion, 0.15 for the other noises.
      t.decay = t.duration * 0.6f;
      break;
    case S::PP_Dead:
    case S::Snake_Fail:
    case S::SwingRace_OnCrash:
    case S::Vadiduriz_PlayerDie:
    case S::Room_Exit:
    case S::Swing_RopeDeconnect:
      t.waveform = Waveform::Square;
      t.endFrequency = t.startFrequency * 0.5f;  // falling
      t.duration = 0.3f;
      break;
    case S::PP_EndLevel:
    case S::PP_NextLevel:
    case S::SwingRace_LapFinish:
    case S::SwingRace_RaceFinish:
    case S::UI_LevelEndShow:
    case S::Di_WinConfetti:
    case S::Room_Enter:
    case S::Jenga_PlayerRoundStart:
      t.waveform = Waveform::Triangle;
      // A base of 220 Hz is joined by a second tone of 330 Hz.
      t.secondFrequency = t.startFrequency * 1.5f;  // a rising fifth
      t.secondStart = 0.12f;
      t.duration = 0.32f;
      break;
    case S::KeyboardHit0:
    case S::KeyboardHit1:
    case S::KeyboardHit2:
    case S::KeyboardHit3:
    case S::KeyboardHit4:
    case S::KeyboardHitSpace:
    case S::CA_Typing1:
    case S::CA_Typing2:
    case S::CA_Typing3:
      t.waveform = Waveform::Square;
      t.duration = 0.05f;
      t.decay = 0.03f;
      t.volume = 0.35f;
      break;
    case S::Whistle0:
    case S::Whistle1:
    case S::Whistle2:
      t.waveform = Waveform::Sine;
      // Raises the base by two octaves. The end frequency must be worked out again afterwards,
      // since it still holds the old base: 220 Hz becomes 880 Hz, gliding to 1056 Hz.
      t.startFrequency *= 4.0f;
      t.endFrequency = t.startFrequency * 1.2f;
      t.duration = 0.4f;
      break;
    case S::CountDown:
      t.waveform = Waveform::Sine;
      t.duration = 0.15f;
      break;
    default:
      t.waveform = Waveform::Sine;
      t.endFrequency = t.startFrequency * 1.25f;  // a short rising blip
      break;
  }
  return t;
}

engine::ToneSpec PlaceholderLoopToneSpec(LoopSoundType type) {
  engine::ToneSpec t;
  t.name = LoopSoundTypeName(type);
  t.duration = 1.0f;
  t.attack = 0.01f;
  t.decay = 0.01f;
  t.volume = 0.4f;
  if (type == LoopSoundType::Snake_BoostLoop) {
    t.waveform = Waveform::Square;
    // A steady 110 Hz fits 110 full cycles into the one-second clip, so the wave is at the same
    // point of its cycle at both ends.
    t.startFrequency = t.endFrequency = 110.0f;
  } else {
    t.waveform = Waveform::Triangle;
    t.startFrequency = 660.0f;
    t.endFrequency = 880.0f;
  }
  return t;
}

ClipTable PlaceholderSoundClips(engine::App& app) {
  auto& cache = app.State<PlaceholderClips>();
  // An empty table means not made yet. Clips are added in index order, so a clip's position equals
  // its enum value; this needs ids that run from 0 without gaps.
  if (cache.sounds.empty())
    for (int i = 0; i < kSoundTypeCount; ++i)
      cache.sounds.push_back(engine::MakeTone(PlaceholderToneSpec(static_cast<SoundType>(i))));
  return cache.sounds;
}

ClipTable PlaceholderLoopClips(engine::App& app) {
  auto& cache = app.State<PlaceholderClips>();
  if (cache.loops.empty())
    for (int i = 0; i < kLoopSoundTypeCount; ++i)
      cache.loops.push_back(
          engine::MakeTone(PlaceholderLoopToneSpec(static_cast<LoopSoundType>(i))));
  return cache.loops;
}

}  // namespace game::Audio
