/*
 * Connects the settings panel's controls to the stored preferences and to SettingsManager.
 * Switches are loaded in Start and saved on each change through HandleToggleChanged. Sliders take
 * their values from the manager each time the panel opens, send rounded values to it while they
 * move, and are saved through it on closing. Without a manager the switches are still stored and
 * the slider labels still follow.
 */
#include "ui/menu/ui_settings.h"

#include <string>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/preferences.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "ui/menu/settings_manager.h"
#include "ui/menu/ui_settings_toggle.h"

namespace game {

bool UI_Settings::LoadBool(const std::string& key, bool defaultValue) {
  if (key.empty()) return defaultValue;
  // The default applies when nothing is stored; a stored number other than 1 reads as off.
  return engine::App::Current().Prefs().GetInt(key, defaultValue ? 1 : 0) == 1;
}

void UI_Settings::SaveBool(const std::string& key, bool value) {
  if (key.empty()) return;
  engine::Preferences& prefs = engine::App::Current().Prefs();
  prefs.SetInt(key, value ? 1 : 0);
  prefs.Save();
}

int UI_Settings::RoundSliderValue(float value) {
  // For example, 2.5 becomes 2 and 3.5 becomes 4.
  return static_cast<int>(engine::text::RoundHalfEvenF(value));
}

void UI_Settings::Start() {
  // LoadBool reads the preferences of App::Current(), so this panel's app is made current first.
  engine::App::Scope scope(GetApp());
  _versionLabel = "v" + GetApp().GetPlatform().OsBridge().VersionName();
  if (versionText) versionText->text = _versionLabel;
  for (UI_SettingsToggle* toggle : toggles) {
    if (!toggle) continue;
    // Removing first keeps one handler per switch, even if a switch is listed twice.
    toggle->onValueChanged.RemoveAll(this);
    toggle->onValueChanged.Add(this,
                               [this](UI_SettingsToggle* t, bool v) { HandleToggleChanged(t, v); });
    // Loading neither animates nor notifies, so the value just read is not written back.
    toggle->SetIsOn(LoadBool(toggle->prefKey, toggle->defaultValue), false, false);
  }
  // The silent load told the manager nothing, so it gets the values here, once all the switches
  // have been loaded.
  if (settingsManager)
    for (UI_SettingsToggle* toggle : toggles)
      if (toggle) settingsManager->OnSettingChanged(toggle->prefKey, toggle->IsOn());
}

bool UI_Settings::IsOpen() const {
  return holder && holder->ActiveSelf();
}

int UI_Settings::Shown(engine::ui::Slider* slider, engine::ui::Text* text) {
  // A missing slider counts as 0, and the label shows that too.
  int value = slider ? RoundSliderValue(slider->Value()) : 0;
  if (text) text->text = std::to_string(value);
  return value;
}

void UI_Settings::OpenSettings() {
  engine::LogInfo("Opening settings");
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
  // Filled without notifying, so that opening the panel does not look like the user moving a
  // slider. The labels are therefore refreshed by the Shown calls below.
  if (settingsManager) {
    if (volumeSlider) volumeSlider->SetValueWithoutNotify(settingsManager->currentVolume);
    if (callVolumeSlider)
      callVolumeSlider->SetValueWithoutNotify(settingsManager->currentCallVolume);
    if (graphicQualitySlider)
      graphicQualitySlider->SetValueWithoutNotify(settingsManager->currentGraphicQuality);
  }
  Shown(volumeSlider, volumeText);
  Shown(callVolumeSlider, callVolumeText);
  Shown(graphicQualitySlider, graphicQualityText);
  if (holder) holder->SetActive(true);
}

void UI_Settings::CloseSettings() {
  if (settingsManager) {
    // Slider changes are stored only here; the change handlers just pass them to the manager.
    settingsManager->SaveCallVolumeChanges();
    settingsManager->SaveVolumeChanges();
    settingsManager->SaveGraphicQualityChanges();
  }
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
  if (holder) holder->SetActive(false);
}

// The argument is ignored: Shown reads the slider itself, so the label and the manager get the
// same rounded number.
void UI_Settings::OnVolumeChanged(float) {
  int value = Shown(volumeSlider, volumeText);
  if (settingsManager) settingsManager->OnVolumeChanged(value);
}

void UI_Settings::OnCallVolumeChanged(float) {
  int value = Shown(callVolumeSlider, callVolumeText);
  if (settingsManager) settingsManager->OnCallVolumeChanged(value);
}

void UI_Settings::OnGraphicQualityChanged(float) {
  int value = Shown(graphicQualitySlider, graphicQualityText);
  if (settingsManager) settingsManager->OnGraphicQualityChanged(value);
}

void UI_Settings::OpenLink(const std::string& url) {
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
  // An empty address still gives the tap feedback but opens nothing.
  if (!url.empty()) GetApp().GetPlatform().OsBridge().OpenUrl(url);
}

void UI_Settings::OnClickPrivacy() {
  OpenLink(privacyUrl);
}

void UI_Settings::OnClickTermsOfUse() {
  OpenLink(termsUrl);
}

void UI_Settings::HandleToggleChanged(UI_SettingsToggle* toggle, bool value) {
  // This runs from the switch's event, where another app may be current, and SaveBool writes to
  // the current one.
  engine::App::Scope scope(GetApp());
  SaveBool(toggle->prefKey, value);
  if (settingsManager) settingsManager->OnSettingChanged(toggle->prefKey, value);
}

}  // namespace game
