#pragma once

#include <string>

namespace engine {
class App;
}

namespace game {

class MatchMaker;
struct MatchMakerSettings;

// Makes the App's session manager: registers the room's networked templates on this peer and
// creates the MatchMaker object with its runner and manager templates and the settings, and
// the re-join manager.
MatchMaker& CreateSessionManager(engine::App& app, const MatchMakerSettings& settings,
                                 const std::string& appVersion);

}  // namespace game
