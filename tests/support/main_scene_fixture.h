#pragma once

// Peers that run the main scene as partygame builds it (the session manager and every screen)
// on a loopback cloud, stepped frame by frame: one App per player.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app/game_manager.h"
#include "core/room/player_registry.h"
#include "core/session/match_maker.h"
#include "engine/app.h"
#include "net/network_runner.h"
#include "relay/loopback_cloud.h"
#include "tests/support/frame_stepper.h"
#include "tests/support/main_scene_peer.h"

namespace testsupport {

class MainSceneFixture : public ::testing::Test, public FrameStepper {
 protected:
  MainSceneFixture() : FrameStepper(20), cloud({{"eu", 20}, {"us", 80}}) {}

  // A peer with a 540 x 960 screen and the stored nickname; `prepare` runs before the boot
  // scene loads (stored progress, a window).
  engine::App& AddPeer(const std::string& nickname,
                       const std::function<void(engine::App&)>& prepare = {}) {
    apps.push_back(MakeMainScenePeer(cloud, nickname, 7 + apps.size(), prepare));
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
