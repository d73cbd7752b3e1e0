#pragma once

#include <optional>
#include <string>
#include <vector>

namespace game {

// The session a headless run starts once the main scene is up.
enum class SessionAction { None, Host, Join, Matchmake, SinglePlayer };

// What the partygame command line asked for.
struct CommandLine {
  bool headless = false;
  bool showHelp = false;
  bool showVersion = false;
  std::optional<long> frames;
  std::optional<double> seconds;
  std::string dataDir;
  // Every log line on the console too, not only warnings and errors.
  bool verbose = false;
  // Renders the frames asked for (--frames, default 150) and writes the last one as a PNG.
  std::string screenshotFile;

  // Session.
  SessionAction session = SessionAction::None;
  std::string joinCode;
  std::string cloudFile;            // relay endpoints per region; empty: the embedded relay
  std::optional<int> relayPort;     // the embedded relay's first port on 127.0.0.1
  std::string sessionSettingsFile;  // the session manager's settings (JSON)
  std::optional<bool> login;        // the token login; off unless turned on
  std::optional<std::string> tokenEndpoint;
  std::optional<float> tokenTimeout;
  std::optional<std::string> testSessionName;
  std::optional<int> pingLimit;

  // App services.
  std::string remoteConfigFile;    // the analytics remote configuration (JSON); empty: defaults
  std::string advertSettingsFile;  // how the advert stand-in loads and fails (JSON)
  std::optional<std::string> nickname;  // stored before the menu opens, which skips onboarding

  // Drawing game.
  std::optional<std::string> judgeUrl;  // the AI judge; unset: the session settings' or local
  bool botDraw = false;                 // a script draws and submits for this player
  // Voice.
  std::string voiceInFile;   // a WAV file heard as the microphone
  std::string voiceOutFile;  // what is heard, written to a WAV file instead of the speakers
  // The permissions stand-in: camera and microphone start refused and the system dialog gives
  // this answer ("granted", "denied" or "denied-for-good"); unset, both are granted.
  std::string permissionAnswer;
  // The platformer: a recorded track (or a folder of them, one per level) plays the local
  // player's buttons.
  std::string inputTrack;

  // Hosts a room alone, bots in every seat, plays a bomb maze match to the podium and exits.
  bool demo = false;
  // The catalogue entry the demo plays (-1: the bomb maze).
  int demoGame = -1;

  // The game card's picture: a room of its own on an in-process cloud plays the game `cardKey`
  // for `cardSeconds` and a still of its scene goes to `cardFile` as a PNG.
  std::string cardKey;
  std::string cardFile;
  double cardSeconds = 6;
  bool cardUi = false;  // the still keeps the screen's buttons and panels
  // Lines typed, in order, once the game runs (the game's own commands: paint coat, ...).
  std::vector<std::string> cardCommands;
};

struct CommandLineResult {
  CommandLine options;
  std::string error;  // empty when the line parsed
};

CommandLineResult ParseCommandLine(const std::vector<std::string>& args);
std::string HelpText();

}  // namespace game
