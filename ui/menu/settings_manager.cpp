/*
 * Keeps the live value of each numeric setting and passes it on to the audio service, the call
 * controller or the render scale. Start loads the stored values and sends them through the same
 * paths that later changes use. Applying and storing are separate steps, so a change lasts beyond
 * the session only after the matching Save call.
 */
#include "ui/menu/settings_manager.h"

#include <algorithm>

#include "core/app/audio_service.h"
#include "core/app/render_pipeline_utility.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "engine/preferences.h"

namespace game {

namespace {

// Stored values outside the sliders' range are read as its nearest end.
int Stored(engine::Preferences& prefs, const char* key, int fallback) {
  return std::clamp(prefs.GetInt(key, fallback), 0, 100);
}

}  // namespace

// Linear and without a clamp: 80 gives 80 / 200 + 0.5 = 0.9, and the caller keeps the input within
// 0 to 100.
float SettingsManager::RenderScaleFor(int graphicQuality) {
  return static_cast<float>(graphicQuality) / 200.0f + 0.5f;
}

void SettingsManager::Start() {
  engine::Preferences& prefs = GetApp().Prefs();
  currentVolume = Stored(prefs, SFXVolumeKey, DefaultVolume);
  currentCallVolume = Stored(prefs, CallVolumeKey, DefaultCallVolume);
  currentGraphicQuality = Stored(prefs, GraphicQualityKey, DefaultGraphicQuality);
  SetRenderScale(RenderScaleFor(currentGraphicQuality));
  OnVolumeChanged(currentVolume);
  OnCallVolumeChanged(currentCallVolume);
}

void SettingsManager::OnVolumeChanged(int value) {
  // Kept even when there is no audio service to receive it, so SaveVolumeChanges still stores the
  // latest value.
  currentVolume = value;
  if (Audio::AudioService* audio = Audio::AudioService::I())
    audio->audioVolumeMultiplier = static_cast<float>(value) / 100.0f;
}

void SettingsManager::OnCallVolumeChanged(int value) {
  // The scope lasts until the function returns, so it covers both the controller lookup and the
  // call.
  engine::App::Scope scope(GetApp());
  currentCallVolume = value;
  if (LocalVideoCallController* call = LocalVideoCallController::I())
    call->InvokeMasterVolumeMultiplierChanged(static_cast<float>(value) / 100.0f);
}

void SettingsManager::OnGraphicQualityChanged(int value) {
  currentGraphicQuality = value;
  SetRenderScale(RenderScaleFor(value));
}

void SettingsManager::SetRenderScale(float scale) {
  engine::App::Scope scope(GetApp());
  Others::RenderPipelineUtility::RenderScale(scale);
}

void SettingsManager::Save(const char* key, int value) {
  engine::Preferences& prefs = GetApp().Prefs();
  prefs.SetInt(key, value);
  prefs.Save();
}

void SettingsManager::SaveVolumeChanges() {
  Save(SFXVolumeKey, currentVolume);
}

void SettingsManager::SaveCallVolumeChanges() {
  Save(CallVolumeKey, currentCallVolume);
}

void SettingsManager::SaveGraphicQualityChanges() {
  Save(GraphicQualityKey, currentGraphicQuality);
}

void SettingsManager::OnSettingChanged(const std::string& key, bool value) {
  // Switches the device feature only; nothing is stored here.
  if (key == HapticKey) GetApp().GetPlatform().Haptics().SetEnabled(value);
}

}  // namespace game
