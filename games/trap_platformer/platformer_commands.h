#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

#include "games/trap_platformer/replay_data.h"

namespace engine {
class App;
}

namespace game::ZivuZazarave {

class InputRecorder;

// A development recording: armed with a file, it records the local player's next level from
// the character's set-up and writes the track when the player finishes.
struct TrackRecording {
  std::filesystem::path file;
  ReplayDataSO data;
  InputRecorder* recorder = nullptr;
  bool armed = false;
};
TrackRecording& TrackRecordingOf(engine::App& app);
// Called by the local character: starts an armed recording / ends it at the finish.
void BeginArmedRecording(engine::App& app, InputRecorder& recorder, const std::string& levelId,
                         const std::string& playerName, int avatarIndex);
// Starts the recording again (true when one is running).
bool RestartArmedRecording(engine::App& app, InputRecorder& recorder);
void EndRecordingAtFinish(engine::App& app, InputRecorder& recorder);

// The platformer's commands on standard input, beside the session, lobby and game commands:
//   track FILE|FOLDER|off   recorded tracks play the local player's buttons
//   record FILE|off         records the local player's next level into FILE
//   overlay on|off          the level designer's drawings (debug builds)
// False when the line is none of them; answers go to `out` as "platformer: ...".
bool ExecutePlatformerCommand(engine::App& app, std::string_view line, std::ostream& out);

}  // namespace game::ZivuZazarave
