#pragma once

namespace engine {
class SceneObject;
}

namespace game {

class UI_Settings;

// Where the settings panel's links lead (settings of the build).
inline constexpr const char* kPrivacyUrl = "https://partygame.example/privacy";
inline constexpr const char* kTermsUrl = "https://partygame.example/terms";

// The settings panel ("SettingsPanel", hidden) with its SettingsManager, and the in-game gear
// menu ("InGameSettings", shown in the Game phase) in the top-right corner, under `parent`.
UI_Settings& CreateSettingsScreens(engine::SceneObject& parent);
// The gear button that opens `settings`, at the right of the main menu's bottom bar
// ("MenuSettingsButton" in the bar's row below `menuRoot`, or at the bottom right of
// `menuRoot` when the menu has no such row).
void CreateMenuSettingsButton(engine::SceneObject& menuRoot, UI_Settings& settings);

}  // namespace game
