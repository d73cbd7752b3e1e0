#pragma once

// A minimal mini-game that drives the game loader: its controller spawns one per-player
// controller for every playing player (and some bots), and enters the Game phase when the
// countdown ends. What it sees goes to its App's GameLog.

#include <algorithm>
#include <string>
#include <vector>

#include "core/app/game_manager.h"
#include "core/room/game_controller.h"
#include "core/room/game_starter.h"
#include "core/room/network_player_controller.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "core/room/room_templates.h"
#include "engine/app.h"
#include "engine/text_label.h"
#include "net/network_config.h"
#include "net/network_runner.h"

namespace roomtest {

inline constexpr const char* kTestGameTemplate = "GC_RoomTest";
inline constexpr net::NetworkPrefabId kTestPlayerControllerTemplate = 0x54500001;
// Catalogue games that use the test controller: one with themes and levels, one with themes
// only, one without settings. The others have no controller.
inline constexpr int kDrawItIndex = 0;
inline constexpr int kSnakeIndex = 6;
inline constexpr int kBandIndex = 12;

struct GameLog {
  std::vector<std::string> lines;
  // Bots the host's game gives controllers to (ids 1001, 1002, ...).
  int bots = 0;
  bool Has(const std::string& l) const {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
  }
  size_t Count(const std::string& l) const {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), l));
  }
  size_t CountPrefix(const std::string& prefix) const {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                             [&](auto& l) { return l.rfind(prefix, 0) == 0; }));
  }
};

inline void Note(engine::App& app, std::string line) {
  app.State<GameLog>().lines.push_back(std::move(line));
}

class TestPlayerController : public game::NetworkPlayerController {
 public:
  void OnPlayerCharSpawned() override { Note(GetApp(), "char spawned " + Id()); }
  void OnPlayerCharDespawned(net::NetworkRunner*, bool) override {
    Note(GetApp(), "char despawned " + Id());
  }
  // No base to call: the loaded report and the record link are the base's own.
  void OnNetworkSpawned() override { Note(GetApp(), "network spawned " + Id()); }
  std::string Id() const { return std::to_string(Object()->InputAuthority().PlayerId()); }
};

class GC_RoomTest : public game::GameController {
 public:
  GC_RoomTest() { gameOrientation = engine::ScreenOrientation::LandscapeLeft; }

  void HostConfigGame() override {
    Note(GetApp(), "HostConfigGame seed " + std::to_string(gameInitSeed.Get()));
    if (!HasStateAuthority()) return;
    auto* runner = Runner();
    for (game::PlayerObject* p : game::PlayerRegistry::Players())
      if (p->isPlaying)
        Track(runner->Spawn(kTestPlayerControllerTemplate, glm::vec3(0.0f), glm::quat(1, 0, 0, 0),
                            p->Owner()));
    for (int i = 1; i <= GetApp().State<GameLog>().bots; ++i)
      Track(runner->Spawn(kTestPlayerControllerTemplate, glm::vec3(0.0f), glm::quat(1, 0, 0, 0),
                          net::PlayerRef(1000 + i)));
  }
  void OnEverybodyLoadedGameAndCountdownFinished() override {
    Note(GetApp(), "countdown finished");
    if (auto* phases = GetApp().Singleton<game::GameManager>())
      phases->ChangeGameState(game::GamePhase::Game);
  }

  void OnNetworkSpawned() override { Note(GetApp(), "controller spawned"); }
  void OnNetworkDespawned(net::NetworkRunner* runner, bool hasState) override {
    Note(GetApp(), "controller despawned");
    if (!hasState || !runner->IsServer()) return;
    for (net::NetworkId id : controllers_)
      if (auto* o = runner->FindObject(id)) runner->Despawn(o);
  }

 private:
  void Track(net::NetworkObject* o) {
    if (o) controllers_.push_back(o->Id());
  }
  std::vector<net::NetworkId> controllers_;
};

inline void RegisterTestGame(engine::App& app) {
  auto build = [](engine::SceneObject& o) {
    o.AddComponent<GC_RoomTest>();
    auto& starter = o.AddComponent<game::GameStarter>();
    starter.pingText = &o.AddComponent<engine::TextLabel>();
  };
  game::RegisterGameControllerNetworkTemplate(app, "draw_it", kTestGameTemplate, build);
  game::RegisterGameControllerNetworkTemplate(app, "snake", kTestGameTemplate, build);
  game::RegisterGameControllerNetworkTemplate(app, "band", kTestGameTemplate, build);
  net::NetworkConfig::Of(app).RegisterTemplate(
      kTestPlayerControllerTemplate, "TestPlayerController",
      [](engine::SceneObject& o) { o.AddComponent<TestPlayerController>(); });
}

}  // namespace roomtest
