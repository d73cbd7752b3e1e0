#pragma once

#include <string>
#include <string_view>

#include "engine/platform_stand_in.h"

namespace engine {

enum class HapticPreset {
  LightImpact,
  MediumImpact,
  HeavyImpact,
  RigidImpact,
  SoftImpact,
  Selection,
  Success,
  Warning,
  Failure
};

std::string_view HapticPresetName(HapticPreset preset);

// Haptics library stand-in. Records each pattern; uses SDL rumble when the
// joystick subsystem is up and a device that rumbles is attached.
// While disabled, Play, PlayConstant and PlayClip do nothing and record nothing.
class Haptics : public PlatformStandIn {
 public:
  Haptics();
  ~Haptics() override;

  void SetEnabled(bool enabled);
  bool IsEnabled() const { return enabled_; }

  void Play(HapticPreset preset);
  // Amplitude and frequency in [0, 1], duration in seconds (clamped to [0, 10]).
  void PlayConstant(float amplitude, float frequency, float duration);
  // A designed pattern by name, at a level in [0, 1], optionally looping until Stop.
  void PlayClip(std::string_view clip, float level, bool loop);
  void Stop();

 private:
  void Rumble(float low, float high, int ms);

  bool enabled_ = true;
  void* joystick_ = nullptr;  // SDL_Joystick, opened on first use
};

}  // namespace engine
