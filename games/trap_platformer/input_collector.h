#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "games/trap_platformer/replay_data.h"
#include "net/runner_callbacks.h"

namespace engine {
class App;
}

namespace game {
class ButtonPressEvents;
}

namespace game::ZivuZazarave {

class GC_ZivuZazarave;
class PlayerController;
enum class GameState : int32_t;

// Recorded tracks that play the local player's buttons instead of the touch controls and keys
// (headless runs): one file for every level, or a folder with one "<level id>.json" per level.
struct InputTracks {
  std::filesystem::path path;
  // Tracks read so far, by level id ("" for a single file); null: none for that level.
  std::map<std::string, std::shared_ptr<ReplayDataSO>> loaded;

  bool Active() const { return !path.empty(); }
  // The track of a level, read on first use; null when there is none.
  const ReplayDataSO* For(const std::string& levelId);
};
// The App's tracks; `path` empty turns them off. False, with `error` set, for a path that is
// neither a readable track nor a folder.
bool SetInputTracks(engine::App& app, const std::filesystem::path& path, std::string* error);
InputTracks& InputTracksOf(engine::App& app);

// Turns the on-screen Left, Right and Jump buttons and the keys A, D and Space (or a recorded
// track) into the platformer's input, once per tick.
class InputCollector : public engine::Component, public net::INetworkRunnerCallbacks {
 public:
  GC_ZivuZazarave* gameController = nullptr;
  ButtonPressEvents* jumpButtonPressEvents = nullptr;
  ButtonPressEvents* goLeftButtonPressEvents = nullptr;
  ButtonPressEvents* goRightButtonPressEvents = nullptr;

  bool LeftHeld() const { return _leftHeld; }
  bool RightHeld() const { return _rightHeld; }
  bool JumpHeld() const { return _jumpHeld; }

  void OnGameStateChanged(GameState state);
  void OnInput(net::NetworkRunner* runner, net::NetworkInput& input) override;

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Subscribe();
  void Unsubscribe();
  bool TrackInput(net::NetworkRunner& runner, bool& jump, bool& left, bool& right);

  bool _leftHeld = false;
  bool _rightHeld = false;
  bool _jumpHeld = false;
  net::NetworkRunner* _runner = nullptr;
  bool subscribed_ = false;
  int stateHandle_ = 0;
  int handles_[6] = {};
  // The track in use and where it started: each life of the character plays it from the start,
  // from the first tick the character can act.
  const PlayerController* trackPlayer_ = nullptr;
  std::weak_ptr<int> trackPlayerAlive_;
  std::vector<RecordedInput> trackInputs_;
  // The tick the life began: a client counts in the host's ticks it has seen, so its track
  // keeps the host's pace.
  int32_t trackStart_ = 0;
  bool trackActing_ = false;
};

}  // namespace game::ZivuZazarave
