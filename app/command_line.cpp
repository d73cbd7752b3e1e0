/*
 * Turns the argument list into the options the rest of the program runs on, or into an error text.
 * One loop reads the arguments from left to right, checks each value where it is read and returns
 * at the first bad one. Rules between flags that may come in either order are tested after the
 * loop, apart from those between --demo and the session flags, which are tested as they arrive.
 * Files and addresses are not opened here; that is left to the code that uses them.
 */
#include "app/command_line.h"

#include <charconv>
#include <cmath>

#include "core/app/game_catalogue.h"
#include "core/session/match_maker_settings.h"
#include "net/error_text.h"

namespace game {

namespace {

// The whole text must be one number: from_chars stops at the first character that does not fit, so
// "12x" leaves p short of the end and fails. Blanks in front, a plus sign, empty text and a number
// out of range fail too.
bool ParseLong(const std::string& text, long& out) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size();
}

// stod throws on text that is no number or is out of range, and the catch turns that into false.
// It also stops early on "5s", which the used count reveals, and it accepts "inf" and "nan", which
// isfinite refuses.
bool ParseSeconds(const std::string& text, double& out) {
  try {
    size_t used = 0;
    out = std::stod(text, &used);
    return used == text.size() && std::isfinite(out);
  } catch (...) {
    return false;
  }
}

// The same rule as ParseLong at the range of int, so a number too large for an int is refused and
// not cut down.
bool ParseInt(const std::string& text, int& out) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size();
}

// Joins the keys with a comma and a blank for the error text of --render-card; the first key gets
// no separator in front.
std::string GameKeyList() {
  std::string list;
  for (const char* key : kGameKeys) list += (list.empty() ? "" : ", ") + std::string(key);
  return list;
}

}  // namespace

// On an error the result still holds the options read so far, so a caller has to look at the error
// first.
CommandLineResult ParseCommandLine(const std::vector<std::string>& args) {
  CommandLineResult r;
  auto& o = r.options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the value and moves the loop past it. Whatever comes next is
    // taken, even text that starts with dashes: `--data-dir --verbose` names a folder "--verbose".
    // At the end of the list it sets the error itself, so callers just return.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        r.error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    // Made anew for each argument. `got` below refers to it and reads it when called, so it must
    // be called after value() has filled v.
    std::string v;
    // The end of the error of a bad value: the value quoted, cleaned and cut.
    auto got = [&] { return ", not " + net::QuoteValue(v); };
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--help" || a == "-h") {
      o.showHelp = true;
    } else if (a == "--version") {
      o.showVersion = true;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--frames") {
      if (!value(v)) return r;
      long n = 0;
      // The range test comes after the parse in the same condition, so n is looked at once it
      // holds a parsed number.
      if (!ParseLong(v, n) || n < 0) {
        r.error = "--frames needs a whole number of frames" + got();
        return r;
      }
      // Zero is a real limit and differs from no limit, since the option is an optional: RunApp
      // then leaves its loop before the first step.
      o.frames = n;
    } else if (a == "--seconds") {
      if (!value(v)) return r;
      double s = 0;
      if (!ParseSeconds(v, s) || s < 0) {
        r.error = "--seconds needs a number of seconds" + got();
        return r;
      }
      o.seconds = s;
    } else if (a == "--data-dir") {
      if (!value(v)) return r;
      // An empty name is refused because RunApp reads an empty dataDir as "use the default
      // folder".
      if (v.empty()) {
        r.error = "--data-dir needs a folder";
        return r;
      }
      o.dataDir = v;
    } else if (a == "--screenshot") {
      if (!value(v)) return r;
      // An empty name would mean "no screenshot" to RunApp, and the flag would be lost without a
      // word.
      if (v.empty()) {
        r.error = "--screenshot needs a file";
        return r;
      }
      o.screenshotFile = v;
    } else if (a == "--demo") {
      // Tested here for a session flag that came earlier; the session branch below tests for one
      // that comes later. Since a demo sets the session to Host itself, a second --demo ends here
      // as well.
      if (o.session != SessionAction::None) {
        r.error = "--demo plays alone: it takes no --host, --join, --matchmake or --single-player";
        return r;
      }
      o.demo = true;
      o.session = SessionAction::Host;
      // An optional catalogue entry follows.
      if (i + 1 < args.size() && !args[i + 1].empty() &&
          args[i + 1].find_first_not_of("0123456789") == std::string::npos) {
        // Reached when the next argument is made of digits alone; otherwise it is left for the
        // loop to read as an option of its own.
        const std::string& entry = args[++i];
        // The length is tested before stoi, which would throw on a number too long for an int. So
        // "007" is entry 7, "013" is refused by value and "99999" by length.
        if (entry.size() > 3 || std::stoi(entry) >= 13) {
          r.error = "--demo takes a catalogue entry from 0 to 12, not " + entry;
          return r;
        }
        o.demoGame = std::stoi(entry);
      }
    } else if (a == "--host" || a == "--join" || a == "--matchmake" || a == "--single-player") {
      // Must come before the next test: a demo has already set the session to Host, and that test
      // would blame a pair of session flags the user did not type.
      if (o.demo) {
        r.error = "--demo plays alone: it takes no --host, --join, --matchmake or --single-player";
        return r;
      }
      // A repeated flag is refused too, since the test asks whether a session is set and not which
      // one.
      if (o.session != SessionAction::None) {
        r.error = "--host, --join, --matchmake and --single-player exclude each other";
        return r;
      }
      // Join is the one session flag with a value, so it is read before the shared assignment
      // below. The code is kept as typed, and RunApp puts it behind "join" in the first command.
      if (a == "--join") {
        if (!value(v)) return r;
        o.joinCode = v;
      }
      o.session = a == "--host"        ? SessionAction::Host
                  : a == "--join"      ? SessionAction::Join
                  : a == "--matchmake" ? SessionAction::Matchmake
                                       : SessionAction::SinglePlayer;
    } else if (a == "--cloud") {
      if (!value(v)) return r;
      if (v.empty()) {
        r.error = "--cloud needs a cloud settings file";
        return r;
      }
      o.cloudFile = v;
    } else if (a == "--relay-port") {
      if (!value(v)) return r;
      int port = 0;
      // The range keeps the port within 16 bits, which RunApp's cast to uint16_t relies on.
      if (!ParseInt(v, port) || port < 1 || port > 65535) {
        r.error = "--relay-port needs a port from 1 to 65535" + got();
        return r;
      }
      o.relayPort = port;
    } else if (a == "--session-settings") {
      if (!value(v)) return r;
      if (v.empty()) {
        r.error = "--session-settings needs a settings file";
        return r;
      }
      o.sessionSettingsFile = v;
    } else if (a == "--login") {
      if (!value(v)) return r;
      // The words must match exactly, so "ON" and "1" are refused.
      if (v != "on" && v != "off") {
        r.error = "--login needs on or off" + got();
        return r;
      }
      // "off" stores false, which is not the same as leaving the flag out: it overrides the
      // settings file.
      o.login = v == "on";
    } else if (a == "--token-endpoint") {
      if (!value(v)) return r;
      o.tokenEndpoint = v;
    } else if (a == "--token-timeout") {
      if (!value(v)) return r;
      double s = 0;
      // The limits live with the session settings, as a test and as the text that goes into the
      // error, so this message follows the rule when the rule changes.
      if (!ParseSeconds(v, s) || !IsTokenRequestTimeout(s)) {
        r.error = std::string("--token-timeout needs ") + TokenRequestTimeoutRule + got();
        return r;
      }
      o.tokenTimeout = static_cast<float>(s);
    } else if (a == "--test-session") {
      if (!value(v)) return r;
      o.testSessionName = v;
    } else if (a == "--ping-limit") {
      if (!value(v)) return r;
      int ms = 0;
      // Zero is accepted and kept as a given value; a negative limit is refused.
      if (!ParseInt(v, ms) || ms < 0) {
        r.error = "--ping-limit needs a whole number of milliseconds" + got();
        return r;
      }
      o.pingLimit = ms;
    } else if (a == "--remote-config" || a == "--advert-settings") {
      if (!value(v)) return r;
      // Two options share this branch, so the error names the one that was typed, and the
      // conditional below picks the field to fill.
      if (v.empty()) {
        r.error = a + " needs a JSON file";
        return r;
      }
      (a == "--remote-config" ? o.remoteConfigFile : o.advertSettingsFile) = v;
    } else if (a == "--judge-url") {
      if (!value(v)) return r;
      if (v.empty()) {
        r.error = "--judge-url needs the judge service's address";
        return r;
      }
      o.judgeUrl = v;
    } else if (a == "--render-card") {
      // Takes two values, the game and then the file, and writes them straight into the options. A
      // filled cardKey is what marks a card run in the checks at the end and in RunApp.
      if (!value(o.cardKey)) return r;
      if (GameIndexOfKey(o.cardKey) < 0) {
        r.error = "--render-card needs a game of the catalogue (" + GameKeyList() + "), not " +
                  net::QuoteValue(o.cardKey, 32);
        return r;
      }
      // Starts where the first value left off, so `--render-card bomb_maze out.png` uses up three
      // arguments in all.
      if (!value(o.cardFile)) return r;
      if (o.cardFile.empty()) {
        r.error = "--render-card needs a PNG file after the game";
        return r;
      }
    } else if (a == "--card-seconds") {
      if (!value(v)) return r;
      // Parsed straight into the option, which is overwritten before the range is tested; the
      // error return covers a value outside it.
      if (!ParseSeconds(v, o.cardSeconds) || o.cardSeconds < 0 || o.cardSeconds > 600) {
        r.error = "--card-seconds needs seconds from 0 to 600" + got();
        return r;
      }
    } else if (a == "--card-ui") {
      o.cardUi = true;
    } else if (a == "--card-command") {
      if (!value(v)) return r;
      // Repeated flags add up, and CardRun types the lines in the order given once the game runs.
      o.cardCommands.push_back(v);
    } else if (a == "--bot-draw") {
      o.botDraw = true;
    } else if (a == "--nickname") {
      if (!value(v)) return r;
      // Stored as typed; SetUpAppServices checks it and, if it is accepted, marks the onboarding
      // as completed.
      o.nickname = v;
    } else if (a == "--voice-in" || a == "--voice-out") {
      if (!value(v)) return r;
      if (v.empty()) {
        r.error = a + " needs a WAV file";
        return r;
      }
      (a == "--voice-in" ? o.voiceInFile : o.voiceOutFile) = v;
    } else if (a == "--input-track") {
      if (!value(v)) return r;
      if (v.empty()) {
        r.error = a + " needs a track file or folder";
        return r;
      }
      o.inputTrack = v;
    } else if (a == "--permission-answer") {
      if (!value(v)) return r;
      // ApplyVoiceOptions treats a value other than the first two as denied for good, so a typing
      // mistake has to be caught here.
      if (v != "granted" && v != "denied" && v != "denied-for-good") {
        r.error = "--permission-answer needs granted, denied or denied-for-good" + got();
        return r;
      }
      o.permissionAnswer = v;
    } else {
      // Stray words without dashes end here as well, since there are no positional arguments.
      r.error = "unknown option " + net::QuoteValue(a) + " (see --help)";
      return r;
    }
  }
  // Tested after the loop because the two flags may come in either order.
  if (o.headless && !o.screenshotFile.empty())
    r.error = "--screenshot needs the window, not --headless";
  if (!o.cardKey.empty()) {
    // The session must still be None here, because a card run sets it to Host itself. That also
    // gives RunApp the consoles and the first "host" command.
    if (o.headless || !o.screenshotFile.empty() || o.demo || o.session != SessionAction::None)
      r.error =
          "--render-card plays in a window of its own: it takes no --headless, --screenshot, "
          "--demo or session flag";
    else
      o.session = SessionAction::Host;
    // A name given with --nickname is kept. Either way a name is set, and SetUpAppServices then
    // skips the onboarding, which would otherwise hold back the start of the session.
    if (!o.nickname) o.nickname = "Player";  // no onboarding before the room
  }
  return r;
}

// The defaults and ranges in this text are typed by hand. The 150 frames of --screenshot, for one,
// repeat a number in RunApp, so a change there has to be made here too.
std::string HelpText() {
  // The compiler joins these pieces into one string, so each line needs its own \n at the end.
  return "Usage: partygame [options]\n"
         "  --headless        run without a window (for scripts, bots and tests)\n"
         "  --frames N        stop after N frames\n"
         "  --seconds S       stop after S seconds\n"
         "  --data-dir DIR    keep preferences and partygame.log in DIR (default: the user data\n"
         "                    folder)\n"
         "  --verbose         print every log line here, not only warnings, errors and the\n"
         "                    session: and game: lines (they all go to partygame.log)\n"
         "  --screenshot FILE render the frames (--frames, default 150) and write the last as PNG\n"
         "                    (or the one shown when `quit` arrives on standard input)\n"
         "  --version         print the version and exit\n"
         "  --help            print this text and exit\n"
         "Sessions (one line per session event, commands on standard input):\n"
         "  --host            host a private room and print its code\n"
         "  --join CODE       join a room by its code\n"
         "  --matchmake       find an open room nearby, or host one and wait\n"
         "  --single-player   play alone\n"
         "  --cloud FILE      relay endpoints per region (default: the embedded relay)\n"
         "  --relay-port PORT the embedded relay's port on 127.0.0.1 (default 27100; the\n"
         "                    next three are tried when it is taken by something else)\n"
         "  --session-settings FILE  the session settings (JSON)\n"
         "  --login on|off    the token login before every start and browse (default off)\n"
         "  --token-endpoint URL     the token service (https, or http on loopback)\n"
         "  --token-timeout S the token request's time-out\n"
         "  --test-session NAME      the room name of single-player rooms\n"
         "  --ping-limit MS   the highest median ping matchmaking searches\n"
         "Games:\n"
         "  --demo [N]        host a room alone with bots in every seat, play a match of the\n"
         "                    catalogue's game N (default: the bomb maze) to its end, print the\n"
         "                    podium and exit\n"
         "App services (events go to analytics.jsonl in the data folder):\n"
         "  --nickname NAME   store this nickname first (skips the onboarding)\n"
         "  --remote-config FILE     the remote configuration values (JSON object)\n"
         "  --advert-settings FILE   the advert stand-in: {\"loadSeconds\", \"countdownSeconds\",\n"
         "                    \"loadFailures\": [codes], \"showFailures\": [codes]}\n"
         "Voice call:\n"
         "  --voice-in FILE   hear a WAV file as the microphone\n"
         "  --voice-out FILE  write what is heard to a WAV file instead of the speakers\n"
         "  --permission-answer granted|denied|denied-for-good\n"
         "                    start without camera and microphone permission; the system\n"
         "                    dialog gives this answer\n"
         "  --input-track FILE|DIR\n"
         "                    the platformer: a recorded track (or a folder with one track per\n"
         "                    level, <level id>.json) plays the local player's buttons\n"
         "Room commands on standard input, once in a room:\n"
         "  ready on|off      a client's ready switch\n"
         "  game N            host: select catalogue entry N (from 0, in catalogue order)\n"
         "  start             host: press start\n"
         "  theme T, level L  host: answer the game-settings popup\n"
         "  continue          the end screen's Continue (one line per game event: game: ...)\n"
         "  lobby             host: return everyone to the lobby\n"
         "  finish            host: end a game that has no end of its own\n"
         "  track FILE|DIR|off, record FILE|off, overlay on|off\n"
         "                    the platformer: play tracks, record the next level, the level\n"
         "                    designer's drawings (debug builds)\n"
         "  autoplay on|off   a bot plays your seat in a game that has bots (before its start)\n"
         "  answer X          the quiz: type the number X on the keypad and send it\n"
         "  next              the quiz: ask for the next question\n"
         "Drawing game:\n"
         "  --judge-url URL   the AI judge service (https, or http on this machine); also the\n"
         "                    session settings' \"drawItJudgeUrl\"; unset: a local judge in this\n"
         "                    process scores the drawings from their pixels\n"
         "  --bot-draw        a script plays this player: draws, submits and presses Next\n"
         "Game cards (assets/cards/, made by scripts/render-cards):\n"
         "  --render-card GAME FILE\n"
         "                    host a room of its own (in this process), start GAME (its folder\n"
         "                    name, e.g. bomb_maze) with bots where it has them, and write a\n"
         "                    still of its scene at the card's size to FILE (PNG); needs a\n"
         "                    display\n"
         "  --card-seconds S  seconds of play before the still (default 6)\n"
         "  --card-ui         keep the screen's buttons and panels in the still\n"
         "  --card-command LINE\n"
         "                    a command typed once the game runs (e.g. \"paint coat\");\n"
         "                    repeatable\n";
}

}  // namespace game
