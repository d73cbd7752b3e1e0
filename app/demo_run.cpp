#include "app/demo_run.h"

#include <ostream>
#include <string>

#include "core/app/game_catalogue.h"
#include "core/app/game_manager.h"
#include "core/room/autoplay.h"
#include "core/room/game_report.h"
#include "core/room/lobby_info.h"
#include "engine/app.h"
#include "ui/lobby/game_settings_popup.h"
#include "ui/lobby/game_settings_popup_manager.h"
#include "ui/lobby/lobby_commands.h"

namespace game {

DemoRun::DemoRun(engine::App& app, std::ostream& out, int gameIndex)
    : app_(app), out_(out), gameIndex_(gameIndex < 0 ? GameIndexOfKey("bomb_maze") : gameIndex) {
  AutoPlay::Of(app).enabled = true;
  app.State<GameReports>().OnReport.Add(this, [this](const std::string& line) {
    if (sinceEnd_ < 0 && line.rfind("end ", 0) == 0) sinceEnd_ = 0;
  });
}

DemoRun::~DemoRun() {
  app_.State<GameReports>().OnReport.RemoveAll(this);
}

void DemoRun::Update(double dt) {
  if (over_) return;
  elapsed_ += dt;
  if (sinceEnd_ >= 0) {
    sinceEnd_ += dt;
    if (sinceEnd_ >= kPodiumSeconds) over_ = true;
    return;
  }
  if (elapsed_ >= kLimitSeconds) {
    out_ << "partygame: the demo did not reach its end in " << kLimitSeconds << " s" << std::endl;
    over_ = failed_ = true;
    return;
  }
  engine::App::Scope scope(app_);
  GameManager* phases = GameManager::I();
  LobbyInfo* lobby = LobbyInfo::I();
  const bool inRoom = lobby && lobby->IsValid();
  // A room lost before the podium (the relay went away) ends the demo at once.
  if (inRoom) hadRoom_ = true;
  if (hadRoom_ && !inRoom) {
    out_ << "partygame: the demo lost its room before the end" << std::endl;
    over_ = failed_ = true;
    return;
  }
  if (!phases || phases->currentGamePhase != GamePhase::Lobby || !inRoom) return;
  // A game with themes or levels asks for them in the settings popup: the first of each.
  if (GameSettingsPopUpManager* popUps = GameSettingsPopUpManager::I();
      popUps && popUps->currentOpenPopUp) {
    sinceStart_ += dt;
    if (sinceStart_ < kStartRetrySeconds) return;
    sinceStart_ = 0;
    const bool levelStep =
        popUps->currentOpenPopUp->currentState() == GameSettingsPopUpState::LevelSelection;
    LobbyCommand answer{levelStep ? LobbyCommand::Kind::Level : LobbyCommand::Kind::Theme, 0};
    if (std::string why = LobbyCommands::Run(app_, answer); !why.empty())
      out_ << "partygame: demo: " << why << std::endl;
    return;
  }
  // The selection reaches the lobby's state a tick later; start is pressed once it has, and
  // again while the lobby stays up.
  const bool shown = lobby->currentSelectedGameIndex.Get() == gameIndex_;
  LobbyCommand command{shown ? LobbyCommand::Kind::Start : LobbyCommand::Kind::Game, gameIndex_};
  if (!shown && selected_) return;
  sinceStart_ += dt;
  if (shown && sinceStart_ < kStartRetrySeconds) return;
  selected_ = true;
  if (shown) sinceStart_ = 0;
  if (std::string why = LobbyCommands::Run(app_, command); !why.empty())
    out_ << "partygame: demo: " << why << std::endl;
}

}  // namespace game
