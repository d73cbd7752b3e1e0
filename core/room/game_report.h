#pragma once

// What a running game reports for people and scripts that follow it (the headless console
// prints each line as "game: ..."): a game's set-up done, its end. Without a listener nothing
// happens.

#include <string>

#include "engine/app.h"
#include "engine/event.h"

namespace game {

struct GameReports {
  engine::Event<const std::string&> OnReport;
};

inline void ReportGameEvent(engine::App& app, const std::string& line) {
  app.State<GameReports>().OnReport.Invoke(line);
}

}  // namespace game
