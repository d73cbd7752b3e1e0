#pragma once

// Peers that run the main scene as partygame builds it (the session manager and every screen)
// on a loopback cloud, stepped frame by frame: one App per player.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/menu_scene.h"
#include "core/app/app_scenes.h"
#include "core/app/game_manager.h"
#include "core/room/player_registry.h"
#include "core/session/match_maker.h"
#include "core/session/match_maker_settings.h"
#include "core/session/session_setup.h"
#include "engine/app.h"
#include "engine/preferences.h"
#include "net/network_config.h"
#include "net/network_runner.h"
#include "relay/loopback_cloud.h"
#include "tests/support/frame_stepper.h"

namespace testsupport {

class MainSceneFixture : public ::testing::Test, public FrameStepper {
 protected:
  MainSceneFixture() : FrameStepper(20), cloud({{"eu", 20}, {"us", 80}}) {}

  // A peer with a 540 x 960 screen and the stored nickname; `prepare` runs before the boot
  // scene loads (stored progress, a window).
  engine::App& AddPeer(const std::string& nickname,
                       const std::function<void(engine::App&)>& prepare = {}) {
    engine::AppOptions options;
    options.name = nickname;
    options.seed = 7 + apps.size();
    auto app = std::make_unique<engine::App>(options);
    engine::App::Scope scope(*app);
    app->GetScreen().width = 540;
    app->GetScreen().height = 960;
    app->Prefs().SetString("Nickname", nickname);
    net::NetworkConfig::Of(*app).SetTransport(cloud.Transport());
    game::RegisterAppScenes(*app);
    game::AddMainSceneBuilder(*app, [](engine::App& a) {
      game::CreateSessionManager(a, game::MatchMakerSettings{}, "1.0.0");
    });
    game::AddMainSceneBuilder(*app, game::BuildMenuScreens);
    if (prepare) prepare(*app);
    app->LoadScene(game::kBootSceneIndex);
    apps.push_back(std::move(app));
    return *apps.back();
  }
  void Frame(double dt = kDt) override {
    for (auto& a : apps) a->Step(dt);
    cloud.Advance(dt);
  }
  static game::GamePhase Phase(engine::App& app) {
    engine::App::Scope scope(app);
    return game::GameManager::I() ? game::GameManager::I()->currentGamePhase
                                  : game::GamePhase::Menu;
  }
  static std::string RoomCode(engine::App& app) {
    engine::App::Scope scope(app);
    net::NetworkRunner* runner = game::MatchMaker::I() ? game::MatchMaker::I()->Runner() : nullptr;
    return runner ? runner->SessionInfo().Name() : std::string();
  }
  static int Players(engine::App& app) {
    engine::App::Scope scope(app);
    return game::PlayerRegistry::CountPlayers();
  }

  relay::LoopbackCloud cloud;
  std::vector<std::unique_ptr<engine::App>> apps;
};

}  // namespace testsupport
