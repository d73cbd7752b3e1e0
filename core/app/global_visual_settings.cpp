/*
 * Keeps shadows, fog and screen orientation in step with the app phase. Start subscribes to the
 * GameManager's phase event, and Menu or Lobby leads to ResetVisuals. Other orientation changes
 * are requested through SetDesiredOrientation or found by polling in Update; both compare with
 * lastOrientation, so that one change is not announced twice.
 */
#include "core/app/global_visual_settings.h"

#include "core/app/game_manager.h"
#include "core/app/render_pipeline_utility.h"
#include "core/room/game_controller.h"
#include "core/room/game_loader.h"
#include "core/room/player_nick_name_display.h"
#include "engine/log.h"
#include "engine/render/light.h"

namespace game {

GlobalVisualSettings* GlobalVisualSettings::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<GlobalVisualSettings>() : nullptr;
}

void GlobalVisualSettings::Awake() {
  // A later instance leaves here with colorSourceSet_ still false, so its OnDestroy does not clear
  // the colour source registered by the first.
  if (GetApp().Singleton<GlobalVisualSettings>()) return;
  GetApp().SetSingleton(this);
  PlayerNickNameDisplay::SetPlayerTextColorSource(GetApp(), [this] { return playerTextColor; });
  colorSourceSet_ = true;
}

void GlobalVisualSettings::Start() {
  lastOrientation = GetApp().GetScreen().orientation;
  GameManager* gm = GameManager::I();
  if (!gm) {
    engine::LogWarning("GlobalVisualSettings: no GameManager to follow");
    return;
  }
  subscribedTo_ = gm;
  gm->OnGamePhaseChange.Add(this, [this](GamePhase phase) { OnGamePhaseChange(phase); });
}

void GlobalVisualSettings::OnDestroy() {
  // The registered lambda captures this, so it has to be withdrawn before the object is gone.
  if (colorSourceSet_) PlayerNickNameDisplay::SetPlayerTextColorSource(GetApp(), nullptr);
  colorSourceSet_ = false;
  // The stored pointer is compared with the current manager before it is used, so a manager that
  // has since been replaced is not touched.
  if (subscribedTo_ && subscribedTo_ == GameManager::I())
    subscribedTo_->OnGamePhaseChange.RemoveAll(this);
  subscribedTo_ = nullptr;
}

void GlobalVisualSettings::Update() {
  engine::ScreenOrientation now = GetApp().GetScreen().orientation;
  if (now == lastOrientation) return;
  lastOrientation = now;
  OnOrientationChanged.Invoke(now);
}

engine::RenderSettings& GlobalVisualSettings::Settings() {
  return renderSettings ? *renderSettings : engine::GetRenderSettings(GetApp());
}

void GlobalVisualSettings::ChangeShadowDistance(float distance) {
  Settings().shadowDistance = distance;
}

engine::ScreenOrientation GlobalVisualSettings::GetCurrentOrientation() const {
  GameManager* gm = GameManager::I();
  // Without a GameManager the phase counts as Menu, which gives portrait.
  GamePhase phase = gm ? gm->currentGamePhase : GamePhase::Menu;
  if (phase == GamePhase::Menu || phase == GamePhase::Lobby)
    return engine::ScreenOrientation::Portrait;
  GameLoader* loader = GameLoader::Instance();
  if (!loader || !loader->currentGameController) {
    engine::LogWarning("GlobalVisualSettings: no running game controller; using portrait");
    return engine::ScreenOrientation::Portrait;
  }
  return loader->currentGameController->gameOrientation;
}

void GlobalVisualSettings::ApplyOrientation(engine::ScreenOrientation orientation, bool fireEvent) {
  engine::Screen& screen = GetApp().GetScreen();
  if (screen.orientation != orientation) screen.orientation = orientation;
  if (fireEvent) OnOrientationChanged.Invoke(orientation);
}

void GlobalVisualSettings::SetDesiredOrientation(engine::ScreenOrientation orientation) {
  if (orientation == lastOrientation) return;
  // Set before the event is raised, so the next Update sees no difference and does not raise it
  // again. ApplyOrientation leaves this field alone, so its callers must set it.
  lastOrientation = orientation;
  ApplyOrientation(orientation, true);
}

void GlobalVisualSettings::OnGamePhaseChange(GamePhase phase) {
  // Each game applies its own settings when it is ready.
  if (phase == GamePhase::Menu || phase == GamePhase::Lobby) ResetVisuals();
}

void GlobalVisualSettings::ResetVisuals() {
  // This may be the renderSettings override, whereas the fog below goes to the App's own settings.
  engine::RenderSettings& rs = Settings();
  rs.shadowDistance = defaultShadowDistance;
  engine::RenderSettings& app = engine::GetRenderSettings(GetApp());
  app.fog = false;
  app.fogColor = {1, 0, 0, 1};
  Others::RenderPipelineUtility::MainLightShadowResolution(2048);
  // When portrait is already in place, as on a move from Menu to Lobby, no orientation event is
  // raised.
  if (lastOrientation != engine::ScreenOrientation::Portrait) {
    lastOrientation = engine::ScreenOrientation::Portrait;
    ApplyOrientation(engine::ScreenOrientation::Portrait, true);
  }
}

}  // namespace game
