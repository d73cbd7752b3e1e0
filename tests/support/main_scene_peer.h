#pragma once

// One peer running the boot and main scenes as partygame builds them (the session manager, the
// call's managers, every screen and the games) on a loopback cloud.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/menu_scene.h"
#include "call/call_setup.h"
#include "core/app/app_scenes.h"
#include "core/session/match_maker_settings.h"
#include "core/session/session_setup.h"
#include "engine/app.h"
#include "engine/preferences.h"
#include "games/games.h"
#include "net/network_config.h"
#include "relay/loopback_cloud.h"
#include "ui/menu/on_boarding_manager.h"

namespace testsupport {

// A peer with a 540 x 960 screen and the stored nickname, on its boot scene; `prepare` runs
// before the boot scene loads (stored progress, game templates, a window).
inline std::unique_ptr<engine::App> MakeMainScenePeer(
    relay::LoopbackCloud& cloud, const std::string& nickname, uint64_t seed,
    const std::function<void(engine::App&)>& prepare = {}) {
  engine::AppOptions options;
  options.name = nickname;
  options.seed = seed;
  auto app = std::make_unique<engine::App>(options);
  engine::App::Scope scope(*app);
  app->GetScreen().width = 540;
  app->GetScreen().height = 960;
  app->Prefs().SetString("Nickname", nickname);
  app->Prefs().SetInt(game::OnBoardingManager::CompletedKey, 1);
  net::NetworkConfig::Of(*app).SetTransport(cloud.Transport());
  game::RegisterAppScenes(*app);
  game::RegisterGames(*app);
  game::AddMainSceneBuilder(*app, [](engine::App& a) {
    game::CreateSessionManager(a, game::MatchMakerSettings{}, "1.0.0");
  });
  game::AddMainSceneBuilder(*app, game::CreateCallManagers);
  game::AddScreens(*app);
  if (prepare) prepare(*app);
  app->LoadScene(game::kBootSceneIndex);
  return app;
}

}  // namespace testsupport
