// How long hosting a private room takes, from the host press to the lobby, on a loopback cloud
// of three regions that all answer, and of three where one does not: the app's main scene with
// the session manager, stepped at 60 frames a second on a virtual clock. Prints its figures.

#include <cstdio>
#include <string>

#include "core/app/app_scenes.h"
#include "core/app/game_manager.h"
#include "core/session/match_maker.h"
#include "core/session/match_maker_settings.h"
#include "core/session/session_setup.h"
#include "engine/app.h"
#include "engine/log.h"
#include "net/network_config.h"
#include "relay/loopback_cloud.h"

namespace {

struct Figures {
  double ping = -1;   // seconds until the regions were ranked
  double lobby = -1;  // seconds until the phase was Lobby
};

Figures HostOnce(bool oneRegionDown) {
  relay::LoopbackCloud cloud({{"eu", 20}, {"us", 80}, {"asia", 150}});
  if (oneRegionDown) cloud.SetRegionDown("asia", true);
  engine::App app;
  engine::App::Scope scope(app);
  net::NetworkConfig::Of(app).SetTransport(cloud.Transport());
  game::RegisterAppScenes(app);
  game::AddMainSceneBuilder(app, [](engine::App& a) {
    game::CreateSessionManager(a, game::MatchMakerSettings{}, "1.0.0");
  });
  app.LoadScene(game::kBootSceneIndex);
  constexpr double dt = 1.0 / 60.0;
  for (int i = 0; i < 600 && !game::MatchMaker::I(); ++i) {
    app.Step(dt);
    cloud.Advance(dt);
  }
  Figures f;
  game::MatchMaker* mm = game::MatchMaker::I();
  if (!mm) return f;
  mm->TryHostSession();
  for (int frame = 1; frame <= 60 * 30; ++frame) {
    app.Step(dt);
    cloud.Advance(dt);
    double now = frame * dt;
    if (f.ping < 0 && app.GetLog().Contains("[Matchmaking] Regions by median ping")) f.ping = now;
    game::GameManager* gm = game::GameManager::I();
    if (gm && gm->currentGamePhase == game::GamePhase::Lobby) {
      f.lobby = now;
      break;
    }
  }
  return f;
}

}  // namespace

int main() {
  for (bool down : {false, true}) {
    Figures f = HostOnce(down);
    std::printf("host a private room, %s: regions ranked after %.2f s, lobby after %.2f s\n",
                down ? "one of three regions silent" : "every region answers", f.ping, f.lobby);
  }
  return 0;
}
