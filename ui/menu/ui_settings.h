#pragma once

#include <string>
#include <vector>

#include "engine/component.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Image;
class Slider;
class Text;
}  // namespace engine::ui

namespace game {

class SettingsManager;
class UI_SettingsToggle;

// The settings panel (hidden until opened): the effects, call and graphics sliders (applied live,
// stored when the panel closes), the switches (stored at once), the version label and the privacy
// and terms links.
class UI_Settings : public engine::Component {
 public:
  engine::SceneObject* holder = nullptr;
  engine::ui::Image* bgImage = nullptr;
  std::string privacyUrl;
  std::string termsUrl;
  std::vector<UI_SettingsToggle*> toggles;
  SettingsManager* settingsManager = nullptr;
  engine::ui::Text* versionText = nullptr;
  std::string _versionLabel;
  engine::ui::Slider* volumeSlider = nullptr;
  engine::ui::Text* volumeText = nullptr;
  engine::ui::Slider* callVolumeSlider = nullptr;
  engine::ui::Text* callVolumeText = nullptr;
  engine::ui::Slider* graphicQualitySlider = nullptr;
  engine::ui::Text* graphicQualityText = nullptr;

  // The stored switch under `key` (1 is on; an empty key gives `defaultValue`).
  static bool LoadBool(const std::string& key, bool defaultValue);
  // Nothing for an empty key.
  static void SaveBool(const std::string& key, bool value);
  // A slider value as the panel shows and applies it: the nearest integer, halves to even.
  static int RoundSliderValue(float value);

  void OpenSettings();
  void CloseSettings();
  bool IsOpen() const;
  void OnVolumeChanged(float value);
  void OnCallVolumeChanged(float value);
  void OnGraphicQualityChanged(float value);
  void OnClickPrivacy();
  void OnClickTermsOfUse();

 protected:
  void Start() override;

 private:
  void HandleToggleChanged(UI_SettingsToggle* toggle, bool value);
  void OpenLink(const std::string& url);
  static int Shown(engine::ui::Slider* slider, engine::ui::Text* text);
};

}  // namespace game
