/*
 * Runs the cycle of levels on the state authority and carries each step to the peers by RPC.
 * RPC_OnLevelSelected makes every peer build the level, while the authority waits for the players'
 * level reports before it announces the Game state. OnLevelCompleted announces the result and the
 * End state, then WaitAndLoadNextLevel pauses and either selects the next level, which closes the
 * loop, or opens the settings popup. The selected level and theme live in LobbyInfo and are read
 * again at each step. The two waits are held by handle, where 0 means none is running.
 */
#include "games/trap_platformer/gc_zivu_zazarave.h"

#include <string>
#include <vector>

#include "core/app/game_manager.h"
#include "core/app/render_pipeline_utility.h"
#include "core/room/game_loader.h"
#include "core/room/game_report.h"
#include "core/room/level_progress.h"
#include "core/room/lobby_info.h"
#include "core/room/peer_warning.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/text.h"
#include "games/trap_platformer/game_logic.h"
#include "games/trap_platformer/level_definition.h"
#include "net/network_runner.h"
#include "services/rate_us_timer.h"

namespace game::ZivuZazarave {

namespace {

const char* StateName(GameState s) {
  switch (s) {
    case GameState::LevelSelection:
      return "LevelSelection";
    case GameState::Game:
      return "Game";
    case GameState::End:
      return "End";
  }
  return "?";
}

// This is the number of levels the lobby lists for the theme, which is counted separately from the
// templates in TemplateCount.
int CatalogueLevelCount(int gameIndex, int themeIndex) {
  return LobbyInfo::LevelCount(gameIndex, themeIndex);
}

}  // namespace

// Gives null when no loader exists or when the loaded controller belongs to another game, so
// callers must check the result.
GC_ZivuZazarave* GC_ZivuZazarave::I() {
  GameLoader* loader = GameLoader::Instance();
  return loader ? dynamic_cast<GC_ZivuZazarave*>(loader->currentGameController) : nullptr;
}

bool GC_ZivuZazarave::InGamePhase() const {
  GameManager* phases = GameManager::I();
  return phases && phases->currentGamePhase == GamePhase::Game;
}

// A theme index out of range counts as a theme without levels. TemplateFor relies on that to avoid
// both a bad access and a modulo by zero.
int GC_ZivuZazarave::TemplateCount(int themeIndex) const {
  if (themeIndex < 0 || themeIndex >= static_cast<int>(themes.size())) return 0;
  return static_cast<int>(themes[static_cast<size_t>(themeIndex)].levels.size());
}

// Level numbers beyond the templates wrap around: with 5 templates, level 7 uses 7 % 5 = template
// 2. The pointer leads into themes and stays valid only as long as that list is unchanged.
const LevelTemplate* GC_ZivuZazarave::TemplateFor(int themeIndex, int levelIndex) const {
  const int n = TemplateCount(themeIndex);
  if (n == 0 || levelIndex < 0) return nullptr;
  return &themes[static_cast<size_t>(themeIndex)].levels[static_cast<size_t>(levelIndex % n)];
}

// --- Hooks

void GC_ZivuZazarave::HostConfigGame() {
  SetRenderSettings();
  SetNetworkSettings();
  RPC_OnPlayerLoadedGameController();
}

void GC_ZivuZazarave::SetRenderSettings() {
  const GameDataContainers::FogSettings& fog = gameRenderSettingsData.fogSettings;
  SceneLook look;
  // With fog disabled the look keeps its default fog colour, while the distances are copied in
  // either case.
  if (fog.enableFog) look.fogColor = fog.fogColor;
  look.fogStartDistance = fog.fogStartDistance;
  look.fogEndDistance = fog.fogEndDistance;
  look.shadowDistance = gameRenderSettingsData.shadowDistance;
  // The platformer keeps the main light's shadow map as it is.
  look.shadowResolution = Others::RenderPipelineUtility::MainLightShadowResolution();
  ApplySceneLook(look);
}

void GC_ZivuZazarave::SetNetworkSettings() {
  SetClientPhysics(net::ClientPhysicsSimulation::SimulateAlways);
}

void GC_ZivuZazarave::OnPlayerLoadedGameController(const net::RpcInfo& info) {
  GameLoader* loader = GameLoader::Instance();
  if (!loader || !Runner()) return;
  // A call without a source came from this peer itself and is counted for the local player.
  loader->Server_OnPlayerLoaded(info.Source.IsNone() ? Runner()->LocalPlayer() : info.Source);
}

void GC_ZivuZazarave::OnEverybodyLoadedGameAndCountdownFinished() {
  if (!HasStateAuthority()) return;
  LobbyInfo* lobby = LobbyInfo::I();
  // The app phase has to change first, because OnLevelSelected returns at once on a peer that is
  // not in the Game phase.
  RPC_ChangeAppStateToGame();
  RPC_ChangeGameState(static_cast<int32_t>(GameState::Game));
  RPC_OnLevelSelected(lobby ? lobby->currentSelectedLevelIndex.Get() : 0);
}

void GC_ZivuZazarave::LoadNewLevel(int themeIndex, int levelIndex) {
  GameController::LoadNewLevel(themeIndex, levelIndex);
  // A pending ready wait or next-level pause belongs to the level being replaced and would
  // otherwise change the state or load another level on top of this one.
  StopWaits();
  if (const LevelTemplate* level = TemplateFor(themeIndex, levelIndex); level && gameLogic)
    gameLogic->InitializeGame(*level);
  if (HasStateAuthority()) RPC_ChangeGameState(static_cast<int32_t>(GameState::Game));
}

void GC_ZivuZazarave::OnNetworkDespawned(net::NetworkRunner*, bool) {
  StopWaits();
}

void GC_ZivuZazarave::StopWaits() {
  if (readyWait_) StopRoutine(readyWait_);
  if (nextLevelWait_) StopRoutine(nextLevelWait_);
  // Resetting both handles makes it harmless to call this again with nothing running.
  readyWait_ = nextLevelWait_ = 0;
}

// --- RPC bodies

void GC_ZivuZazarave::ChangeGameState(int32_t state) {
  // The value indexes the pages: one from outside the enum is refused.
  if (state < 0 || state >= kGameStateCount) {
    WarnAboutPeer(*this, net::PlayerRef::None(),
                  "[ZivuZazarave] RPC_ChangeGameState ignored: no state " + std::to_string(state));
    return;
  }
  currentGameState = static_cast<GameState>(state);
  OnGameStateChanged.Invoke(currentGameState);
  ReportGameEvent(GetApp(), std::string("platformer state ") + StateName(currentGameState));
}

void GC_ZivuZazarave::ChangeAppStateToGame() {
  if (GameManager* phases = GameManager::I()) phases->ChangeGameState(GamePhase::Game);
}

// Runs on every peer, but only the state authority also starts the wait for level reports. Each
// peer then builds the level from its own themes.
void GC_ZivuZazarave::OnLevelSelected(int32_t levelIndex) {
  if (!InGamePhase()) return;
  LobbyInfo* lobby = LobbyInfo::I();
  if (!lobby || levelIndex < 0) return;
  if (HasStateAuthority()) {
    // The reports must be cleared before the wait starts: with the last level's players still in
    // the set, the wait would end at once.
    levelLoadedPlayerCount = 0;
    levelLoadedPlayers_.clear();
    if (readyWait_) StopRoutine(readyWait_);
    readyWait_ = StartRoutine(WaitAllPlayersReadyAndStartGame());
  }
  lobby->currentSelectedLevelIndex = levelIndex;
  const int theme = lobby->currentSelectedThemeIndex;
  const LevelTemplate* level = TemplateFor(theme, levelIndex);
  if (!level || !gameLogic) {
    engine::LogError(
        engine::text::Format("[ZivuZazarave] No level {0} in theme {1}", levelIndex, theme));
    return;
  }
  ReportGameEvent(GetApp(), engine::text::Format("platformer level {0} {1} {2}", theme, levelIndex,
                                                 level->definition ? level->definition->id : ""));
  gameLogic->InitializeGame(*level);
}

void GC_ZivuZazarave::OnPlayerLoadedLevel(net::PlayerRef player) {
  if (!HasStateAuthority() || !InGamePhase()) return;
  // One report per player.
  if (!levelLoadedPlayers_.insert(player).second) return;
  // The count only mirrors the size of the set; the wait below looks up the players in the set
  // itself.
  levelLoadedPlayerCount = static_cast<int>(levelLoadedPlayers_.size());
}

// Checks once per frame until each present player has reported or the time is up, and then
// announces the Game state in both cases.
engine::Routine GC_ZivuZazarave::WaitAllPlayersReadyAndStartGame() {
  // Unscaled time keeps the timeout running even if the game's time scale is changed or set to
  // zero.
  const double started = GetApp().GetTime().unscaledTime;
  auto present = [this] {
    std::vector<net::PlayerRef> out;
    for (PlayerObject* record : PlayerRegistry::Players())
      if (record && record->isPlaying && Runner() && Runner()->IsPlayerActive(record->Ref))
        out.push_back(record->Ref);
    return out;
  };
  while (true) {
    // The present players are gathered anew each frame, so nobody waits for someone who has left:
    // with 3 of 4 reports in, the departure of the fourth makes it 3 of 3.
    const std::vector<net::PlayerRef> here = present();
    int reported = 0;
    for (net::PlayerRef p : here) reported += levelLoadedPlayers_.count(p) ? 1 : 0;
    if (reported >= static_cast<int>(here.size())) break;
    if (GetApp().GetTime().unscaledTime - started > kLevelReadyTimeoutSeconds) {
      std::string missing;
      for (net::PlayerRef p : here)
        if (!levelLoadedPlayers_.count(p)) missing += (missing.empty() ? "" : ", ") + p.ToString();
      engine::LogWarning(engine::text::Format(
          "[ZivuZazarave] Gave up waiting for the level reports of {0} after {1} s; {2} of {3} "
          "reported",
          missing, static_cast<int>(kLevelReadyTimeoutSeconds), reported, here.size()));
      break;
    }
    co_await engine::NextFrame();
  }
  // The routine ends by itself from here, so the handle is dropped before StopWaits or the next
  // level could try to stop it.
  readyWait_ = 0;
  RPC_ChangeGameState(static_cast<int32_t>(GameState::Game));
  if (GameLoader* loader = GameLoader::Instance()) loader->loadedPlayerCount = 0;
}

// --- Completing a level

void GC_ZivuZazarave::OnLevelCompleted() {
  if (!HasStateAuthority()) return;
  LobbyInfo* lobby = LobbyInfo::I();
  // The level index goes out with the message now, because WaitAndLoadNextLevel moves the lobby's
  // selection on after the pause.
  RPC_OnLevelCompleted(lobby ? lobby->currentSelectedLevelIndex.Get() : 0);
  if (auto* review = Others::RateUsTimer::I()) review->RateUsManually();
  RPC_ChangeGameState(static_cast<int32_t>(GameState::End));
  // Only one pause may be pending, or the selection would move on twice.
  if (nextLevelWait_) StopRoutine(nextLevelWait_);
  nextLevelWait_ = StartRoutine(WaitAndLoadNextLevel(2));
}

void GC_ZivuZazarave::OnLevelCompletedAll(int32_t levelIndex) {
  if (!InGamePhase() || levelIndex < 0) return;
  // Progress is a number of levels, not an index: completing level 4 stores 5.
  SaveLevelProgress(levelIndex + 1);
  LobbyInfo* lobby = LobbyInfo::I();
  const int theme = lobby ? lobby->currentSelectedThemeIndex.Get() : 0;
  // Only levels with a template of their own send the analytics event. With 5 templates, level 5
  // reuses the first one and sends none.
  if (levelIndex < TemplateCount(theme))
    GetApp().GetPlatform().Analytics().AddProgressionEvent(
        engine::ProgressionStatus::Complete,
        engine::text::Format("PP_T{0}_L{1}", theme, levelIndex));
  ReportGameEvent(GetApp(), "platformer completed level " + std::to_string(levelIndex));
}

// The index counts from zero, so in a catalogue of 10 levels the last one is index 9, where 9 + 1
// reaches the count.
bool GC_ZivuZazarave::ShouldShowLevelSelection() const {
  LobbyInfo* lobby = LobbyInfo::I();
  if (!lobby) return false;
  return lobby->currentSelectedLevelIndex + 1 >=
         CatalogueLevelCount(lobby->currentSelectedGameIndex, lobby->currentSelectedThemeIndex);
}

void GC_ZivuZazarave::SaveLevelProgress(int progress) {
  // The namespace qualifier is needed because the plain name would find this one-argument member
  // and hide the free function.
  game::SaveLevelProgress(GetApp(), progress);
}

engine::Routine GC_ZivuZazarave::WaitAndLoadNextLevel(float waitTime) {
  co_await engine::WaitSeconds(waitTime);
  // The pause is over, so the handle is cleared before the steps below, and stopping the waits no
  // longer reaches this routine.
  nextLevelWait_ = 0;
  LobbyInfo* lobby = LobbyInfo::I();
  if (!lobby) co_return;
  // Level and theme are read after the pause, so a selection changed in the meantime is respected.
  const int level = lobby->currentSelectedLevelIndex;
  const int theme = lobby->currentSelectedThemeIndex;
  const AfterLevelStep step = game::NextStepAfterLevel(
      level, TemplateCount(theme), CatalogueLevelCount(lobby->currentSelectedGameIndex, theme));
  // Stored before the switch because LoadNextLevel takes the level to play from the lobby's
  // selection.
  lobby->currentSelectedLevelIndex = step.selectedLevel;
  switch (step.kind) {
    case AfterLevelStep::Kind::PopUpAtEnd:
      lobby->currentPlayingLevelIndex = 0;
      OpenSettingsPopUp();
      break;
    case AfterLevelStep::Kind::PopUpAtLevelSelection:
      lobby->currentPlayingLevelIndex = step.selectedLevel;
      RPC_ChangeGameState(static_cast<int32_t>(GameState::LevelSelection));
      OpenSettingsPopUp();
      break;
    case AfterLevelStep::Kind::NextLevel:
      LoadNextLevel();
      break;
  }
}

void GC_ZivuZazarave::LoadNextLevel() {
  LobbyInfo* lobby = LobbyInfo::I();
  if (!lobby) return;
  // The playing level and theme are brought in line with the selection before the message makes
  // the peers build it.
  lobby->currentPlayingLevelIndex = lobby->currentSelectedLevelIndex.Get();
  lobby->currentPlayingThemeIndex = lobby->currentSelectedThemeIndex.Get();
  RPC_OnLevelSelected(lobby->currentSelectedLevelIndex);
}

void GC_ZivuZazarave::OpenSettingsPopUp() {
  LobbyInfo* lobby = LobbyInfo::I();
  if (!lobby) return;
  ReportGameEvent(GetApp(), "platformer settings popup");
  lobby->RPC_HostOpenedGameSettingsPopUp(lobby->currentSelectedGameIndex, true, true);
}

}  // namespace game::ZivuZazarave
