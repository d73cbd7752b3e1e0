#pragma once

// A room for game benchmarks: a host and its clients, each an App with the real main scene
// (screens, HUD, session and call managers) on one loopback cloud; one peer may draw into a
// window.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app/game_manager.h"
#include "core/room/lobby_info.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "core/session/match_maker.h"
#include "engine/app.h"
#include "engine/window.h"
#include "net/network_runner.h"
#include "relay/loopback_cloud.h"
#include "tests/support/main_scene_peer.h"

namespace benchroom {

constexpr double kDt = 1.0 / 60.0;

struct GameRoom {
  relay::LoopbackCloud cloud{{{"eu", 10}}};
  std::vector<std::unique_ptr<engine::App>> apps;
  std::unique_ptr<engine::Window> window;

  engine::App& Host() { return *apps.front(); }

  // `setUp` runs in the new App before its boot scene loads.
  engine::App& AddPeer(const std::string& nickname, bool withWindow,
                       const std::function<void(engine::App&)>& setUp = nullptr) {
    apps.push_back(
        testsupport::MakeMainScenePeer(cloud, nickname, 3 + apps.size(), [&](engine::App& app) {
          if (withWindow) {
            engine::WindowOptions o;
            o.vsync = false;
            window = engine::Window::Open(app, o);
          }
          if (setUp) setUp(app);
        }));
    return *apps.back();
  }
  void StepAll(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      for (auto& a : apps) a->Step(kDt);
      cloud.Advance(kDt);
    }
  }
  template <class F>
  bool StepUntil(F done, double seconds) {
    for (int i = 0; i < seconds * 60; ++i) {
      if (done()) return true;
      StepAll();
    }
    return done();
  }
  template <class F>
  static auto In(engine::App& app, F f) {
    engine::App::Scope scope(app);
    return f();
  }
  static game::GamePhase Phase(engine::App& app) {
    return In(app, [] { return game::GameManager::I()->currentGamePhase; });
  }
  // The runner's counts of the room's session on this peer.
  static net::NetworkRunner::Stats RunnerStats(engine::App& app) {
    return In(app, [] {
      net::NetworkRunner* runner = game::MatchMaker::I()->Runner();
      return runner ? runner->GetStats() : net::NetworkRunner::Stats{};
    });
  }

  // With the peers added: the first hosts, the others join and ready up, the host starts
  // `gameIndex` on a theme and level; false when it did not get there.
  bool Start(int gameIndex, int theme = 0, int level = 0) {
    StepAll(150);  // the boot scene
    In(Host(), [] { game::MatchMaker::I()->TryHostSession(); });
    if (!StepUntil([&] { return Phase(Host()) == game::GamePhase::Lobby; }, 20)) return false;
    std::string code =
        In(Host(), [] { return game::MatchMaker::I()->Runner()->SessionInfo().Name(); });
    for (size_t i = 1; i < apps.size(); ++i)
      In(*apps[i], [&] { game::MatchMaker::I()->TryJoinSession(code); });
    auto players = [this] {
      return In(Host(), [] { return game::PlayerRegistry::CountPlayers(); });
    };
    if (!StepUntil([&] { return players() == static_cast<int>(apps.size()); }, 30)) return false;
    StepAll(60);
    for (size_t i = 1; i < apps.size(); ++i)
      In(*apps[i], [] { game::PlayerObject::Local()->Rpc_SetReadyState(true); });
    if (!StepUntil(
            [&] { return In(Host(), [] { return game::PlayerRegistry::IsAllPlayersReady(); }); },
            10))
      return false;
    In(Host(), [&] {
      game::LobbyInfo::I()->currentSelectedGameIndex = gameIndex;
      game::LobbyInfo::I()->currentSelectedThemeIndex = theme;
      game::LobbyInfo::I()->currentSelectedLevelIndex = level;
      game::LobbyInfo::I()->HostStartedGame();
    });
    return true;
  }
  // Every peer plays in the Game phase.
  bool AllInGame() {
    for (auto& a : apps)
      if (Phase(*a) != game::GamePhase::Game) return false;
    return true;
  }
};

}  // namespace benchroom
