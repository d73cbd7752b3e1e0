#pragma once

#include <string>

#include "call/local_video_call_controller.h"
#include "engine/component.h"

namespace game {

// The three numeric settings: effects volume, call volume and graphics quality (0 to 100 each).
// Loads them when it starts and applies them to the sound service, the voice call and the
// render scale; applies slider moves at once and stores a value only when asked to.
class SettingsManager : public engine::Component {
 public:
  static constexpr const char* SFXVolumeKey = "SFXVolume";
  static constexpr const char* CallVolumeKey = kCallVolumeKey;
  static constexpr const char* GraphicQualityKey = "GraphicQuality";
  static constexpr const char* HapticKey = "haptic";
  static constexpr int DefaultVolume = 60;
  static constexpr int DefaultCallVolume = kDefaultCallVolume;
  static constexpr int DefaultGraphicQuality = 50;

  int currentVolume = DefaultVolume;
  int currentCallVolume = DefaultCallVolume;
  int currentGraphicQuality = DefaultGraphicQuality;

  // 0.5 at 0, 0.75 at 50, 1.0 at 100.
  static float RenderScaleFor(int graphicQuality);

  // Apply at once without storing.
  void OnVolumeChanged(int value);
  void OnCallVolumeChanged(int value);
  void OnGraphicQualityChanged(int value);
  // Store the live value and flush the store.
  void SaveVolumeChanges();
  void SaveCallVolumeChanges();
  void SaveGraphicQualityChanges();
  void SetRenderScale(float scale);
  // "haptic" switches the haptics on or off; other keys change nothing here.
  void OnSettingChanged(const std::string& key, bool value);

 protected:
  void Start() override;

 private:
  void Save(const char* key, int value);
};

}  // namespace game
