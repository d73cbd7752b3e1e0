/*
 * Holds the room's selection of game, theme and level, and keeps it the same on the peers. The
 * host writes the networked values; clients follow through change notifications and through relay
 * bodies that also drive the local settings popup. Indices are checked against the catalogue
 * before they are stored or passed on, and a bad one is logged and dropped. popUpGameIndex_ and
 * popUpThemeIndex_ are each peer's own note of what the popup shows, and they take precedence over
 * the networked selection when a level or theme arrives. HostStartedGame hands the selected game
 * to GameLoader.
 */
#include "core/room/lobby_info.h"

#include <algorithm>

#include "core/app/game_manager.h"
#include "core/app/resources_manager.h"
#include "core/room/event_manager.h"
#include "core/room/game_loader.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "core/room/screen_hooks.h"
#include "core/room/session_hooks.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/text.h"
#include "net/network_runner.h"

namespace game {

namespace {

// The one range check behind IsValidGameIndex, ThemeCount and LevelCount. The catalogue keeps
// ownership of the result, which is null for a bad index or a missing catalogue.
const GameData* FindGame(int gameIndex) {
  auto* resources = ResourcesManager::I();
  if (!resources || gameIndex < 0 || gameIndex >= resources->GameCount()) return nullptr;
  return resources->GameList[static_cast<size_t>(gameIndex)].get();
}

// A refused value. On a client it came from the host's messages: within the runner's limits,
// a few lines per RPC and window.
void Refuse(const char* rpcName, const char* what, int value) {
  std::string line = engine::text::Format("[LobbyInfo] {0} ignored: {1} {2} is out of range",
                                          rpcName, what, value);
  LobbyInfo* lobby = LobbyInfo::I();
  net::NetworkRunner* runner = lobby ? lobby->Runner() : nullptr;
  if (runner && !runner->IsServer())
    runner->WarnAboutPeer(net::PlayerRef::None(), line, rpcName);
  else
    engine::LogWarning(line);
}

}  // namespace

LobbyInfo* LobbyInfo::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<LobbyInfo>() : nullptr;
}

bool LobbyInfo::IsValidGameIndex(int gameIndex) {
  return FindGame(gameIndex) != nullptr;
}

int LobbyInfo::ThemeCount(int gameIndex) {
  const GameData* game = FindGame(gameIndex);
  return game ? static_cast<int>(game->GameThemes.size()) : 0;
}

// Returns 0 for an unknown game or theme as well as for an empty one; SelectedLevel takes 0 as its
// cue to look at the other themes.
int LobbyInfo::LevelCount(int gameIndex, int themeIndex) {
  const GameData* game = FindGame(gameIndex);
  if (!game || themeIndex < 0 || themeIndex >= static_cast<int>(game->GameThemes.size())) return 0;
  return game->GameThemes[static_cast<size_t>(themeIndex)].levelCount;
}

// --- Lifecycle

void LobbyInfo::Awake() {
  GetApp().SetSingleton<LobbyInfo>(this);
}

void LobbyInfo::Start() {
  if (subscribed_) return;
  if (auto* events = GetApp().Singleton<EventManager>()) {
    events->OnGameSelected.Add(this, [this](int gameIndex) { OnGameSelected(gameIndex); });
    subscribed_ = true;
  }
}

void LobbyInfo::OnDisable() {
  Unsubscribe();
}
void LobbyInfo::OnDestroy() {
  Unsubscribe();
}

void LobbyInfo::Unsubscribe() {
  // OnDisable and OnDestroy may both get here; the flag turns the second call into a no-op.
  if (!subscribed_) return;
  subscribed_ = false;
  if (auto* events = GetApp().Singleton<EventManager>()) events->OnGameSelected.RemoveAll(this);
}

void LobbyInfo::Spawned() {
  // Repeated after Awake because Despawned empties the slot.
  GetApp().SetSingleton<LobbyInfo>(this);
  if (!HasStateAuthority()) {
    StartRoutine(SelectCarouselGameLater());
    return;
  }
  if (auto* carousel = ScreenHook<IGameCardsCarousel>()) {
    int game = carousel->CurrentSelectedGame();
    // A carousel index outside the catalogue leaves the networked value as it was.
    if (IsValidGameIndex(game)) currentSelectedGameIndex = game;
  }
  if (auto* session = GetApp().Singleton<IRoomSession>())
    session->SetRoomPrivate(session->CurrentLobbyType() == RoomLobbyType::Private);
}

void LobbyInfo::Despawned(net::NetworkRunner*, bool) {
  // Leaves the slot alone if another instance has registered meanwhile.
  if (GetApp().Singleton<LobbyInfo>() == this) GetApp().SetSingleton<LobbyInfo>(nullptr);
}

engine::Routine LobbyInfo::SelectCarouselGameLater() {
  co_await engine::NextFrame();
  co_await engine::NextFrame();
  // The object may have been despawned during the two frames, so it is tested before the networked
  // index is read. The carousel is looked up after the wait for the same reason.
  if (!IsValid()) co_return;
  int game = currentSelectedGameIndex;
  auto* carousel = GetApp().Singleton<IGameCardsCarousel>();
  if (carousel && IsValidGameIndex(game)) carousel->SelectGame(game, true);
}

// --- Change notifications

void LobbyInfo::OnSelectedGameChanged() {
  // The host made the selection itself, so only clients move their carousel to match.
  if (HasStateAuthority()) return;
  int game = currentSelectedGameIndex;
  if (!IsValidGameIndex(game)) {
    Refuse("currentSelectedGameIndex", "game", game);
    return;
  }
  if (auto* carousel = GetApp().Singleton<IGameCardsCarousel>()) carousel->SelectGame(game, false);
}

void LobbyInfo::OnPrivateLobbyChanged() {
  if (auto* events = GetApp().Singleton<EventManager>())
    events->InvokeRoomPrivateStatusChanged(isPrivateLobby);
}

void LobbyInfo::OnGameSelected(int gameIndex) {
  // A client's own carousel choice ends here: only the host's selection reaches the networked
  // value.
  if (!IsValid() || !HasStateAuthority()) return;
  if (!IsValidGameIndex(gameIndex)) {
    Refuse("OnGameSelected", "game", gameIndex);
    return;
  }
  currentSelectedGameIndex = gameIndex;
}

// --- Host operations

void LobbyInfo::KickPlayer(net::PlayerRef player) {
  net::NetworkRunner* runner = Runner();
  if (!runner || !runner->IsServer()) return;
  // Marked before the disconnect, while the player's record can still be found.
  if (PlayerObject* record = PlayerRegistry::GetPlayer(player)) record->isKicked = true;
  runner->Disconnect(player);
}

void LobbyInfo::HostStartedGame() {
  if (!HasStateAuthority()) {
    engine::LogWarning("[LobbyInfo] Only the host starts a game");
    return;
  }
  GameLoader* loader = GetApp().Singleton<GameLoader>();
  // The haptic plays only when the load was really sent, not when HostLoadGame refused it.
  if (loader && loader->HostLoadGame(currentSelectedGameIndex))
    GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::LightImpact);
}

// --- Relay bodies

bool LobbyInfo::IsInPhaseLobby() const {
  auto* phases = GetApp().Singleton<GameManager>();
  return phases && phases->currentGamePhase == GamePhase::Lobby;
}

void LobbyInfo::HostOpenedGameSettingsPopUp(int32_t gameIndex, bool backButtonExit,
                                            bool selectNextTheme) {
  if (!IsValidGameIndex(gameIndex)) {
    Refuse("RPC_HostOpenedGameSettingsPopUp", "game", gameIndex);
    return;
  }
  if (HasStateAuthority() && selectNextTheme) {
    // The theme moves on by one and stops at the last: with 3 themes, 1 becomes 2 and 2 stays 2.
    // max() keeps the upper bound at 0 for a game without themes, since std::clamp needs a bound
    // not below the lower one. This step comes before the early return below, so the theme
    // advances even if the host does not follow the popup.
    int last = std::max(0, ThemeCount(gameIndex) - 1);
    currentSelectedThemeIndex = std::clamp(currentSelectedThemeIndex + 1, 0, last);
  }
  // A player who left the running game for the lobby does not follow the popup.
  if (isLobbyPlayingGame && IsInPhaseLobby()) return;
  // Noted on each peer that follows the popup, so later level and theme messages are checked
  // against this game without relying on the networked index. The -1 means no theme has been
  // picked in this popup yet.
  popUpGameIndex_ = gameIndex;
  popUpThemeIndex_ = -1;
  if (HasStateAuthority()) {
    currentSelectedGameIndex = gameIndex;
    isAnyGameSettingsOpen = true;
  }
  if (auto* popUps = GetApp().Singleton<IGameSettingsPopUps>())
    popUps->OpenGameSettingsPopUp(gameIndex, backButtonExit);
  if (auto* events = GetApp().Singleton<EventManager>())
    events->InvokeLevelSelectionEvent(LevelSelectionEvent::Opened);
}

void LobbyInfo::HostOpenedLevelSelectionUI(int32_t progress, bool selectPioneerLevel) {
  auto* popUps = GetApp().Singleton<IGameSettingsPopUps>();
  if (IGameSettingsPopUp* popUp = popUps ? popUps->CurrentOpenPopUp() : nullptr)
    popUp->UpdateLevelProgressionUI(progress, selectPioneerLevel);
}

void LobbyInfo::BackInvoked() {
  auto* popUps = GetApp().Singleton<IGameSettingsPopUps>();
  IGameSettingsPopUp* popUp = popUps ? popUps->CurrentOpenPopUp() : nullptr;
  // Without an open popup the close event is not raised either, so listeners get JustClosed only
  // for a popup that was there.
  if (!popUp) return;
  if (auto* events = GetApp().Singleton<EventManager>())
    events->InvokeLevelSelectionEvent(LevelSelectionEvent::JustClosed);
  popUp->BackInvoked();
}

void LobbyInfo::SelectedLevel(int32_t levelIndex) {
  // The popup's own game and theme come first, the networked selection second. Get() gives both
  // arms of the conditional the same plain int type.
  int game = IsValidGameIndex(popUpGameIndex_) ? popUpGameIndex_ : currentSelectedGameIndex.Get();
  int theme = popUpThemeIndex_ >= 0 ? popUpThemeIndex_ : currentSelectedThemeIndex.Get();
  // For a theme the game does not have this is 0, and the loop below widens the limit: themes of 5
  // and 8 levels then allow 0 to 7. If it is still 0 afterwards, every level is refused.
  int levels = LevelCount(game, theme);
  if (levels == 0)  // no theme known: the largest theme of the game bounds the level
    for (int t = 0; t < ThemeCount(game); ++t) levels = std::max(levels, LevelCount(game, t));
  if (levelIndex < 0 || levelIndex >= levels) {
    Refuse("RPC_SelectedLevelOnUI", "level", levelIndex);
    return;
  }
  if (HasStateAuthority()) {
    currentSelectedLevelIndex = levelIndex;
    // The level being played follows the selection only in the lobby phase; a choice made during a
    // game changes just the selected level.
    if (IsInPhaseLobby()) currentPlayingLevelIndex = levelIndex;
  }
  auto* popUps = GetApp().Singleton<IGameSettingsPopUps>();
  if (IGameSettingsPopUp* popUp = popUps ? popUps->CurrentOpenPopUp() : nullptr)
    popUp->SetLevelSelected(levelIndex);
}

void LobbyInfo::SelectedTheme(int32_t themeIndex) {
  int game = IsValidGameIndex(popUpGameIndex_) ? popUpGameIndex_ : currentSelectedGameIndex.Get();
  // Tested before popUpThemeIndex_ is written, so a refused theme keeps the previous choice and a
  // negative value cannot pass for "none picked".
  if (themeIndex < 0 || themeIndex >= ThemeCount(game)) {
    Refuse("RPC_SelectedThemeOnUI", "theme", themeIndex);
    return;
  }
  popUpThemeIndex_ = themeIndex;
  if (HasStateAuthority()) {
    currentSelectedThemeIndex = themeIndex;
    // As with levels, the theme being played stays fixed outside the lobby phase.
    if (IsInPhaseLobby()) currentPlayingThemeIndex = themeIndex;
  }
  auto* popUps = GetApp().Singleton<IGameSettingsPopUps>();
  if (IGameSettingsPopUp* popUp = popUps ? popUps->CurrentOpenPopUp() : nullptr)
    popUp->SetThemeSelected(themeIndex);
}

void LobbyInfo::HostClickedNavigationButton() {
  // The button press is passed to whichever popup is open on this peer, and is dropped if there is
  // none.
  auto* popUps = GetApp().Singleton<IGameSettingsPopUps>();
  if (IGameSettingsPopUp* popUp = popUps ? popUps->CurrentOpenPopUp() : nullptr)
    popUp->HandleNavigationButton();
}

}  // namespace game
