/*
 * Parses the platformer's typed commands and carries a track recording from command to file. The
 * TrackRecording kept in the app's state links the two: "record" arms it, BeginArmedRecording
 * turns that into a running recorder, RestartArmedRecording may repeat the start, and
 * EndRecordingAtFinish saves the result. Restart and finish act just on the recorder that was
 * begun here, so calls for another one change nothing.
 */
#include "games/trap_platformer/platformer_commands.h"

#include <ostream>
#include <vector>

#include "core/room/game_report.h"
#include "engine/app.h"
#include "engine/log.h"
#include "games/trap_platformer/debug_overlay.h"
#include "games/trap_platformer/input_collector.h"
#include "games/trap_platformer/input_recorder.h"

namespace game::ZivuZazarave {

TrackRecording& TrackRecordingOf(engine::App& app) {
  return app.State<TrackRecording>();
}

void BeginArmedRecording(engine::App& app, InputRecorder& recorder, const std::string& levelId,
                         const std::string& playerName, int avatarIndex) {
  TrackRecording& r = TrackRecordingOf(app);
  if (!r.armed) return;
  // Disarming first makes one "record" command cover one level; the next recording has to be armed
  // again.
  r.armed = false;
  r.data = ReplayDataSO{};
  r.data.name = levelId;
  r.data.PlayerName = playerName;
  r.data.avatarIndex = avatarIndex;
  // The recorder gets a pointer into the app's state, so r.data must not be replaced while it is
  // recording.
  recorder.replayData = &r.data;
  recorder.StartRecording();
  // Null when the start did not take, which turns the later restart and finish calls into no-ops.
  r.recorder = recorder.IsRecording() ? &recorder : nullptr;
}

bool RestartArmedRecording(engine::App& app, InputRecorder& recorder) {
  TrackRecording& r = TrackRecordingOf(app);
  if (r.recorder != &recorder || !recorder.IsRecording()) return false;
  recorder.StopRecording();
  recorder.StartRecording();
  return recorder.IsRecording();
}

void EndRecordingAtFinish(engine::App& app, InputRecorder& recorder) {
  TrackRecording& r = TrackRecordingOf(app);
  if (r.recorder != &recorder || !recorder.IsRecording()) return;
  recorder.StopRecording();
  // Both links are cut before saving, so a second finish call returns early and a failed save is
  // logged without a retry.
  recorder.replayData = nullptr;
  r.recorder = nullptr;
  std::string error;
  if (r.data.Save(r.file, &error))
    ReportGameEvent(app, "platformer recorded " + r.file.string() + " with " +
                             std::to_string(r.data.Inputs.size()) + " inputs");
  else
    engine::LogError("[ZivuZazarave] " + error);
}

bool ExecutePlatformerCommand(engine::App& app, std::string_view line, std::ostream& out) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == '\r') {
      // A moved-from string has an unspecified value, hence the clear before the next word. Runs
      // of blanks add no empty words.
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  if (words.empty()) return false;
  const std::string& verb = words[0];
  if (verb != "track" && verb != "record" && verb != "overlay") return false;
  // The verb is ours, so a wrong count is answered and still returns true. A path containing a
  // space counts as two words and is refused here.
  if (words.size() != 2) {
    out << "platformer: " << verb << " takes one value" << std::endl;
    return true;
  }
  const std::string& value = words[1];
  if (verb == "track") {
    std::string error;
    if (!SetInputTracks(
            app, value == "off" ? std::filesystem::path() : std::filesystem::path(value), &error))
      out << "platformer: no track: " << error << std::endl;
    else
      out << "platformer: tracks " << (value == "off" ? "off" : value) << std::endl;
  } else if (verb == "record") {
    TrackRecording& r = TrackRecordingOf(app);
    if (value == "off") {
      r.armed = false;
      // Stops without saving: with r.recorder null, the finish call no longer reaches Save.
      if (r.recorder) r.recorder->StopRecording();
      r.recorder = nullptr;
      out << "platformer: recording off" << std::endl;
    } else {
      r.file = value;
      r.armed = true;
      out << "platformer: recording the next level into " << value << std::endl;
    }
  } else {
    if (value != "on" && value != "off") {
      out << "platformer: overlay needs on or off" << std::endl;
    } else if (!DebugOverlay::Available()) {
      out << "platformer: the overlay is in debug builds only" << std::endl;
    } else {
      DebugOverlay::SetShown(app, value == "on");
      out << "platformer: overlay " << value << std::endl;
    }
  }
  return true;
}

}  // namespace game::ZivuZazarave
