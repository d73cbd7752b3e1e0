/*
 * Measures played time and sends progression events that carry the selected mini-game's name.
 * Phase callbacks switch the counting on and off, and Update adds the frame's delta to two timers.
 * When a timer passes the interval, it restarts and PlayedGamePart supplies the name; an empty
 * name means no event. The multiplayer timer's event also needs a runner with more than one active
 * player.
 */
#include "services/analytics_events_manager.h"

#include "core/app/game_data.h"
#include "core/app/game_manager.h"
#include "core/app/resources_manager.h"
#include "core/room/lobby_info.h"
#include "core/room/player_registry.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/text.h"
#include "net/network_runner.h"

namespace game::SDK {

AnalyticsEventsManager* AnalyticsEventsManager::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<AnalyticsEventsManager>() : nullptr;
}

bool AnalyticsEventsManager::IsAnalyticsEventPartChar(char32_t c) {
  if (engine::text::IsLetterOrDigit(c) || engine::text::IsWhiteSpace(c)) return true;
  switch (c) {
    case U'!':
    case U'(':
    case U')':
    case U'-':
    case U'.':
    case U'?':
    case U'_':
      return true;
    default:
      return false;
  }
}

std::string AnalyticsEventsManager::ToAnalyticsEventPart(std::string_view value) {
  std::string out;
  // Counts the code points kept, not bytes: 64 letters of two bytes each give 128 bytes of UTF-8.
  // Characters left out do not use up the limit, so "A/B" gives "AB" with a count of 2.
  int kept = 0;
  size_t pos = 0;
  while (pos < value.size() && kept < AnalyticsMaxEventPartLength) {
    char32_t c = 0;
    if (!engine::text::DecodeNext(value, pos, c)) continue;
    if (!IsAnalyticsEventPartChar(c)) continue;
    engine::text::AppendUtf8(out, c);
    ++kept;
  }
  // PlayedGamePart's callers take an empty string as "no game played", so a name with nothing
  // left, such as "***", has to become a real word here.
  return kept == 0 ? std::string(UnknownGameType) : out;
}

void AnalyticsEventsManager::Awake() {
  GetApp().SetSingleton<AnalyticsEventsManager>(this);
}

void AnalyticsEventsManager::Start() {
  started_ = true;
  phase_.Subscribe("AnalyticsEventsManager", [this](GamePhase p) { OnGamePhaseChange(p); });
}

void AnalyticsEventsManager::OnEnable() {
  // Does nothing before Start has run, as Start makes the first subscription. Later it restores
  // the one that OnDisable removed.
  if (started_)
    phase_.Subscribe("AnalyticsEventsManager", [this](GamePhase p) { OnGamePhaseChange(p); });
}

void AnalyticsEventsManager::OnDisable() {
  phase_.Unsubscribe();
}

void AnalyticsEventsManager::OnGamePhaseChange(GamePhase phase) {
  switch (phase) {
    case GamePhase::Menu:
    case GamePhase::Lobby:
      isGameRunning = false;
      gameDuration = 0;
      break;
    case GamePhase::Game:
      isGameRunning = true;
      break;
    // The flag stays set after a game ends, so the timers run on, but PlayedGamePart is empty
    // outside the Game phase and an interval that passes here sends nothing.
    case GamePhase::End:
      break;
  }
}

std::string AnalyticsEventsManager::PlayedGamePart() const {
  GameManager* gm = GameManager::I();
  LobbyInfo* lobby = LobbyInfo::I();
  if (!gm || gm->currentGamePhase != GamePhase::Game || !lobby) return {};
  ResourcesManager* resources = ResourcesManager::I();
  // An index outside the game list, or no resources manager, leaves the data null. That gives
  // UnknownGameType, not an empty part, so the played time is still reported.
  const int index = lobby->currentSelectedGameIndex.Get();
  GameData* data = resources && index >= 0 && index < resources->GameCount()
                       ? resources->GetGameData(index)
                       : nullptr;
  return ToAnalyticsEventPart(data ? data->GameName : std::string());
}

void AnalyticsEventsManager::Update() {
  if (!isGameRunning) return;
  const float dt = GetApp().GetTime().deltaTime;
  gameDuration += dt;
  // The time beyond the interval is dropped, not carried over: 9.98 s plus a frame of 0.05 s gives
  // 10.03, which fires and restarts at 0. Exactly 10 does not fire yet.
  if (gameDuration > PlayedEventInterval) {
    gameDuration = 0;
    std::string part = PlayedGamePart();
    if (!part.empty()) LogLevel10SecPlayed(part);
  }
  multiplayerGameDuration += dt;
  if (multiplayerGameDuration > PlayedEventInterval) {
    multiplayerGameDuration = 0;
    std::string part = PlayedGamePart();
    net::NetworkRunner* runner = PlayerRegistry::CurrentRunner();
    if (!part.empty() && runner && runner->ActivePlayers().size() > 1)
      LogLevel10SecPlayedMultiplayer(part);
  }
}

void AnalyticsEventsManager::LogLevel10SecPlayed(const std::string& gameType) {
  GetApp().GetPlatform().Analytics().AddProgressionEvent(engine::ProgressionStatus::Start,
                                                         "10SecPlayed", gameType);
}

void AnalyticsEventsManager::LogLevel10SecPlayedMultiplayer(const std::string& gameType) {
  engine::LogInfo("Logged 10SecPlayedMultiplayer for gameType: " + gameType);
  GetApp().GetPlatform().Analytics().AddProgressionEvent(engine::ProgressionStatus::Start,
                                                         "10SecPlayedMultiplayer", gameType);
}

}  // namespace game::SDK
