#pragma once

// The trap platformer in a room on the loopback cloud: game peers with the real settings popups
// and the review schedule, started from the lobby and stepped frame by frame.

#include <optional>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/ui/canvas.h"
#include "games/trap_platformer/game_logic.h"
#include "games/trap_platformer/gc_zivu_zazarave.h"
#include "games/trap_platformer/level_data.h"
#include "games/trap_platformer/level_definition.h"
#include "games/trap_platformer/level_loader.h"
#include "games/trap_platformer/platformer_templates.h"
#include "games/trap_platformer/player_controller.h"
#include "services/rate_us_timer.h"
#include "tests/support/game_room_fixture.h"
#include "ui/lobby/lobby_factories.h"

namespace platformertest {

using roomtest::RoomPeer;
namespace zz = game::ZivuZazarave;

class PlatformerFixture : public roomtest::GameRoomFixture {
 protected:
  // Each peer also has the settings popups, the review schedule and, after UseLevels, the
  // platformer with those levels in place of the shipped ones.
  void SetUpGamePeer(RoomPeer& p) override {
    if (levels_) zz::RegisterTrapPlatformer(*p.app, *levels_);
    game::CreateGameSettingsPopUps(engine::ui::CreateCanvas(*p.app, "Canvas").GetObject());
    p.app->CreateObject("RateUsTimer").AddComponent<game::Others::RateUsTimer>();
  }

  // `players` peers in a room, the clients ready, the platformer started from the lobby and
  // every peer in its Game state with the level's characters set up.
  void StartPlatformer(int players) {
    StartGame(zz::kGameKey, players);
    ASSERT_TRUE(WaitLevelReady(players));
  }

  // Every peer plays a level whose characters are all set up.
  bool WaitLevelReady(int players, double seconds = 10) {
    return StepUntil(
        [&] {
          for (auto& p : peers_) {
            if (!p->runner || !p->runner->IsRunning()) continue;
            zz::GC_ZivuZazarave* gc = Gc(*p);
            if (!gc || gc->currentGameState != zz::GameState::Game || !gc->gameLogic ||
                gc->gameLogic->isInitializingLevel ||
                static_cast<int>(gc->gameLogic->spawnedPlayers.size()) != players)
              return false;
          }
          return true;
        },
        seconds);
  }

  static zz::GC_ZivuZazarave* Gc(RoomPeer& p) {
    return p.Loader() ? dynamic_cast<zz::GC_ZivuZazarave*>(p.Loader()->currentGameController)
                      : nullptr;
  }
  static zz::GameLogic& Logic(RoomPeer& p) { return *Gc(p)->gameLogic; }
  // The character of `owner` as peer `p` sees it.
  static zz::PlayerController* CharacterOf(RoomPeer& p, net::PlayerRef owner) {
    for (zz::PlayerController* c : Logic(p).spawnedPlayers)
      if (c && c->Object() && c->Object()->InputAuthority() == owner) return c;
    return nullptr;
  }
  static zz::PlayerController* Mine(RoomPeer& p) { return CharacterOf(p, p.Me()); }
  static std::string LevelId(RoomPeer& p) {
    zz::LevelData* level = Logic(p).currentLevelData;
    return level && level->definition ? level->definition->id : "";
  }

  // A small level `id` around the spawn point with `objects` (JSON object texts, comma-separated)
  // and the goal far out of reach.
  static std::string TestLevel(const std::string& id, const std::string& objects,
                               float spawnX = -6) {
    return R"({"id": ")" + id +
           R"(", "name": "Test", "bounds": {"center": [0, 0, 0], "size": [40, 60, 4]},
               "spawn": [)" +
           std::to_string(spawnX) + R"(, 0.05, 0], "end": {"position": [18, 25, 0]},
               "objects": [)" +
           objects + "]}";
  }

  // Plays the given level texts (one theme, in order) in place of the shipped levels.
  void UseLevels(const std::vector<std::string>& texts) {
    zz::LevelLibrary library;
    library.themes.push_back({"Test", {}});
    for (size_t i = 0; i < texts.size(); ++i) {
      zz::LevelLoadResult r = zz::ParseLevel(texts[i], "test_" + std::to_string(i) + ".json");
      ASSERT_TRUE(r.level) << r.error;
      library.themes[0].levels.push_back(*r.level);
    }
    levels_ = std::move(library);
  }

  // The object named `name` on peer `p` (null when none).
  static engine::SceneObject* Find(RoomPeer& p, const std::string& name) {
    engine::SceneObject* found = nullptr;
    for (auto& root : p.app->Roots())
      root->VisitObjects(true, [&](engine::SceneObject& o) {
        if (!found && o.Name() == name) found = &o;
      });
    return found;
  }

  // Holds or lets go of the platformer's keys on one peer.
  static void Keys(RoomPeer& p, bool left, bool right, bool jump) {
    engine::Input& input = p.app->GetInput();
    auto set = [&](engine::Key key, bool down) {
      if (down != input.GetKey(key)) down ? input.PushKeyDown(key) : input.PushKeyUp(key);
    };
    set(engine::Key::A, left);
    set(engine::Key::D, right);
    set(engine::Key::Space, jump);
  }

  std::optional<zz::LevelLibrary> levels_;
};

}  // namespace platformertest
