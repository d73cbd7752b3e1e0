/*
 * Turns presets, constant patterns and clips into rumble on the first joystick SDL lists, and
 * records what was asked. The play methods check the enabled flag, work out two motor strengths
 * and a length in milliseconds, and pass them to Rumble. Rumble opens the joystick when first
 * needed and the destructor closes it, so a pattern played with no device is recorded but has no
 * other effect.
 */
#include "engine/platform_haptics.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/log.h"

namespace engine {

namespace {

struct PresetShape {
  std::string_view name;
  float low, high;  // rumble motor strengths
  int ms;
};

// Indexed by the HapticPreset value, so the rows must stay in the enum's order.
constexpr PresetShape kPresets[] = {
    {"LightImpact", 0.15f, 0.35f, 25}, {"MediumImpact", 0.35f, 0.55f, 40},
    {"HeavyImpact", 0.7f, 0.8f, 60},   {"RigidImpact", 0.3f, 0.9f, 30},
    {"SoftImpact", 0.4f, 0.2f, 60},    {"Selection", 0.05f, 0.2f, 15},
    {"Success", 0.3f, 0.6f, 120},      {"Warning", 0.5f, 0.6f, 150},
    {"Failure", 0.7f, 0.7f, 220},
};

std::string Num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// NaN would pass through std::clamp unchanged, so non-finite values are caught first; infinity
// gives 0 as well, not 1.
float Unit(float v) {
  return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

std::string_view HapticPresetName(HapticPreset preset) {
  auto i = static_cast<size_t>(preset);
  return i < std::size(kPresets) ? kPresets[i].name : std::string_view("Unknown");
}

Haptics::Haptics() : PlatformStandIn("Haptics") {}

Haptics::~Haptics() {
  if (joystick_ && SDL_WasInit(SDL_INIT_JOYSTICK))
    SDL_JoystickClose(static_cast<SDL_Joystick*>(joystick_));
}

void Haptics::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Record(std::string("SetEnabled ") + (enabled ? "true" : "false"));
  // Rumble does not look at enabled_, so this request still reaches the device and ends a pattern
  // in progress.
  if (!enabled) Rumble(0, 0, 0);
}

void Haptics::Play(HapticPreset preset) {
  if (!enabled_) return;
  auto i = static_cast<size_t>(preset);
  if (i >= std::size(kPresets)) {
    LogWarning("[Haptics] Unknown preset " + std::to_string(i));
    return;
  }
  Record("Play " + std::string(kPresets[i].name));
  Rumble(kPresets[i].low, kPresets[i].high, kPresets[i].ms);
}

void Haptics::PlayConstant(float amplitude, float frequency, float duration) {
  if (!enabled_) return;
  amplitude = Unit(amplitude);
  frequency = Unit(frequency);
  duration = std::isfinite(duration) ? std::clamp(duration, 0.0f, 10.0f) : 0.0f;
  Record("PlayConstant " + Num(amplitude) + " " + Num(frequency) + " " + Num(duration));
  // Frequency shares the amplitude between the motors: 0.8 at 0.25 gives 0.6 low and 0.2 high.
  Rumble(amplitude * (1 - frequency), amplitude * frequency,
         static_cast<int>(std::lround(duration * 1000)));
}

void Haptics::PlayClip(std::string_view clip, float level, bool loop) {
  if (!enabled_) return;
  level = Unit(level);
  Record("PlayClip " + std::string(clip) + " " + Num(level) + (loop ? " loop" : ""));
  // Both motors get the same level; the clip's name only goes into the record.
  Rumble(level, level, loop ? 10000 : 300);
}

void Haptics::Stop() {
  Record("Stop");
  Rumble(0, 0, 0);
}

void Haptics::Rumble(float low, float high, int ms) {
  if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return;
  auto* joystick = static_cast<SDL_Joystick*>(joystick_);
  if (!joystick) {
    if (SDL_NumJoysticks() <= 0) return;
    joystick = SDL_JoystickOpen(0);
    if (!joystick) return;
    // A device that cannot rumble is not kept, so the next request looks again and can find
    // another one.
    if (!SDL_JoystickHasRumble(joystick)) {
      SDL_JoystickClose(joystick);
      return;
    }
    joystick_ = joystick;
  }
  // Strengths must already be in [0, 1] to fit 16 bits: 0.35 becomes 22937. A new SDL rumble
  // replaces the one in progress, which is why zero strengths stop it.
  SDL_JoystickRumble(joystick, static_cast<Uint16>(low * 65535), static_cast<Uint16>(high * 65535),
                     static_cast<Uint32>(std::max(ms, 0)));
}

}  // namespace engine
