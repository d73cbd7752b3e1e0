/*
 * Gathers the local player's three buttons and hands them over whenever the network runner asks
 * through OnInput. Pointer events from the screen buttons set held flags, which are combined with
 * the keys; an active input track replaces both. The tracks are App state, set by SetInputTracks
 * and read per level on demand. Subscribing follows the component being enabled and disabled, with
 * the runner found in Awake or else taken from the game controller.
 */
#include "games/trap_platformer/input_collector.h"

#include <system_error>

#include "core/room/game_report.h"
#include "engine/app.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "games/trap_platformer/game_logic.h"
#include "games/trap_platformer/gc_zivu_zazarave.h"
#include "games/trap_platformer/input_data.h"
#include "games/trap_platformer/level_data.h"
#include "games/trap_platformer/level_definition.h"
#include "games/trap_platformer/player_controller.h"
#include "net/network_runner.h"
#include "ui/hud/button_press_events.h"

namespace game::ZivuZazarave {

// --- Tracks

const ReplayDataSO* InputTracks::For(const std::string& levelId) {
  std::error_code ec;
  const bool folder = std::filesystem::is_directory(path, ec);
  // A single file has one key for every level id, while a folder has a key per id: level "a1"
  // reads "a1.json" inside it.
  const std::string key = folder ? levelId : std::string();
  auto it = loaded.find(key);
  if (it != loaded.end()) return it->second.get();
  const std::filesystem::path file = folder ? path / (levelId + ".json") : path;
  std::shared_ptr<ReplayDataSO> track;
  if (!folder || std::filesystem::exists(file, ec)) {
    std::string error;
    if (auto data = ReplayDataSO::Load(file, &error))
      track = std::make_shared<ReplayDataSO>(std::move(*data));
    else
      engine::LogWarning("[ZivuZazarave] Input track refused: " + error);
  }
  // A missing or refused file is stored as null as well, so its warning comes once and not at
  // every new life.
  loaded[key] = track;
  return track.get();
}

InputTracks& InputTracksOf(engine::App& app) {
  return app.State<InputTracks>();
}

bool SetInputTracks(engine::App& app, const std::filesystem::path& path, std::string* error) {
  InputTracks& tracks = InputTracksOf(app);
  // The old tracks go before the new path is tried, so a failed load leaves tracks turned off.
  tracks.loaded.clear();
  tracks.path.clear();
  if (path.empty()) return true;
  std::error_code ec;
  // A folder is accepted without looking inside; a bad file in it shows up only when its level
  // asks for it.
  if (std::filesystem::is_directory(path, ec)) {
    tracks.path = path;
    return true;
  }
  std::string why;
  auto data = ReplayDataSO::Load(path, &why);
  if (!data) {
    if (error) *error = why;
    return false;
  }
  tracks.path = path;
  // Stored under the key that For uses for a single file, which spares a second read.
  tracks.loaded[""] = std::make_shared<ReplayDataSO>(std::move(*data));
  return true;
}

// --- Collector

void InputCollector::Awake() {
  _runner = GetApp().FindObjectOfType<net::NetworkRunner>();
}

void InputCollector::Start() {
  Subscribe();
}

void InputCollector::OnEnable() {
  Subscribe();
}

void InputCollector::OnDisable() {
  Unsubscribe();
}

void InputCollector::Subscribe() {
  // Start and OnEnable both come here, and the flag stops the handlers from being added twice.
  // Without a game controller the flag stays down, so a later call can still subscribe.
  if (subscribed_ || !gameController) return;
  if (!_runner || _runner->IsDestroyed()) _runner = gameController->Runner();
  if (_runner) {
    _runner->ProvideInput = true;
    _runner->AddCallbacks(this);
  }
  stateHandle_ =
      gameController->OnGameStateChanged.Add([this](GameState s) { OnGameStateChanged(s); });
  // The handlers refer to this object's flags, so they must be removed before it goes; OnDisable
  // sees to that.
  auto hold = [](bool& flag, bool value) { return [&flag, value] { flag = value; }; };
  int i = 0;
  for (auto [events, flag] : {std::pair{jumpButtonPressEvents, &_jumpHeld},
                              std::pair{goLeftButtonPressEvents, &_leftHeld},
                              std::pair{goRightButtonPressEvents, &_rightHeld}}) {
    if (events) {
      handles_[i] = events->onPointerDown.Add(hold(*flag, true));
      handles_[i + 1] = events->onPointerUp.Add(hold(*flag, false));
    }
    // Handles lie in pairs, down then up: jump 0 and 1, left 2 and 3, right 4 and 5. The index
    // also moves past a missing button, which keeps the pairs in step with Unsubscribe.
    i += 2;
  }
  subscribed_ = true;
}

void InputCollector::Unsubscribe() {
  if (!subscribed_) return;
  if (_runner && !_runner->IsDestroyed()) _runner->RemoveCallbacks(this);
  if (gameController && !gameController->IsDestroyed())
    gameController->OnGameStateChanged.Remove(stateHandle_);
  int i = 0;
  for (ButtonPressEvents* events :
       {jumpButtonPressEvents, goLeftButtonPressEvents, goRightButtonPressEvents}) {
    if (events && !events->IsDestroyed()) {
      events->onPointerDown.Remove(handles_[i]);
      events->onPointerUp.Remove(handles_[i + 1]);
    }
    i += 2;
  }
  subscribed_ = false;
}

void InputCollector::OnGameStateChanged(GameState) {
  // A button still under a finger must be pressed again after a state change, whereas the keys are
  // polled and count at once.
  _leftHeld = false;
  _rightHeld = false;
  _jumpHeld = false;
}

void InputCollector::OnInput(net::NetworkRunner* runner, net::NetworkInput& input) {
  const engine::Input& keys = GetApp().GetInput();
  bool jump = _jumpHeld || keys.GetKey(engine::Key::Space);
  bool left = _leftHeld || keys.GetKey(engine::Key::A);
  bool right = _rightHeld || keys.GetKey(engine::Key::D);
  // The result is not needed: TrackInput releases all three buttons first, so live input does not
  // leak in when the track has nothing to play.
  if (runner && InputTracksOf(GetApp()).Active()) TrackInput(*runner, jump, left, right);
  input.Set(RodidOziroInputData::Of(jump, left, right));
}

bool InputCollector::TrackInput(net::NetworkRunner& runner, bool& jump, bool& left, bool& right) {
  jump = left = right = false;
  GameLogic* logic = gameController ? gameController->gameLogic : nullptr;
  if (!logic) return false;
  PlayerController* local = nullptr;
  for (PlayerController* p : logic->spawnedPlayers)
    if (p && p->Object() && p->HasInputAuthority()) local = p;
  if (!local) return false;
  // The token is checked beside the pointer because a new character may get the address of a
  // destroyed one.
  if (local != trackPlayer_ || trackPlayerAlive_.expired()) {
    trackPlayer_ = local;
    trackPlayerAlive_ = local->Token();
    trackActing_ = false;
    trackInputs_.clear();
    const LevelData* level = logic->currentLevelData;
    const std::string id = level && level->definition ? level->definition->id : std::string();
    if (const ReplayDataSO* track = InputTracksOf(GetApp()).For(id)) {
      trackInputs_ = track->GetTrimmedInputs();
      ReportGameEvent(GetApp(), "platformer track for " + id + " with " +
                                    std::to_string(trackInputs_.size()) + " inputs");
    } else {
      ReportGameEvent(GetApp(), "platformer no track for " + id);
    }
  }
  const bool acting = local->InPlay() && !logic->isInitializingLevel;
  // The start is taken as the character begins to act, so waiting uses up none of the track.
  // Acting from tick 500, tick 512 plays the entry for 12; after a pause in acting, the count
  // begins again at 0.
  if (acting && !trackActing_) trackStart_ = runner.Tick();
  trackActing_ = acting;
  if (!acting) return false;
  const RecordedInput* r = InputAtTick(trackInputs_, runner.Tick() - trackStart_);
  if (!r) return false;
  jump = r->jumped;
  left = r->movedLeft;
  right = r->movedRight;
  return true;
}

}  // namespace game::ZivuZazarave
