/*
 * Copies a game's stored shadow and fog preset into the render settings of the current App, and
 * does nothing when there is no current App.
 */
#include "core/app/game_render_settings_data.h"

#include "engine/app.h"
#include "engine/render/light.h"

namespace game::GameDataContainers {

void GameRenderSettingsData::ApplySettings() const {
  engine::App* app = engine::App::CurrentOrNull();
  if (!app) return;
  engine::RenderSettings& rs = engine::GetRenderSettings(*app);
  rs.shadowDistance = shadowDistance;
  // The colour and distances below are written even when fog is off.
  rs.fog = fogSettings.enableFog;
  rs.fogColor = fogSettings.fogColor;
  rs.fogStartDistance = fogSettings.fogStartDistance;
  rs.fogEndDistance = fogSettings.fogEndDistance;
}

}  // namespace game::GameDataContainers
