/*
 * Builds an App's session objects in a fixed order: the room templates are registered first, then
 * MatchMaker is created and configured, and the re-join manager comes last.
 */
#include "core/session/session_setup.h"

#include "core/room/room_templates.h"
#include "core/session/last_session_rejoin_manager.h"
#include "core/session/match_maker.h"
#include "core/session/match_maker_settings.h"
#include "engine/app.h"
#include "net/network_config.h"

namespace game {

MatchMaker& CreateSessionManager(engine::App& app, const MatchMakerSettings& settings,
                                 const std::string& appVersion) {
  engine::App::Scope scope(app);
  RegisterRoomTemplates(net::NetworkConfig::Of(app));
  auto& mm = app.CreateObject("MatchMaker").AddComponent<MatchMaker>();
  // These fields are set after AddComponent has returned, so MatchMaker cannot count on them
  // during its construction.
  mm.RunnerTemplate = MatchMaker::DefaultRunnerTemplate();
  mm.ManagerTemplate = kRoomManagerTemplateId;
  mm.appVersion = appVersion;
  mm.ApplySettings(settings);
  app.CreateObject("LastSessionReJoinManager").AddComponent<LastSessionReJoinManager>();
  return mm;
}

}  // namespace game
