#include "app/command_line.h"

#include <charconv>
#include <cmath>

namespace game {

namespace {

bool ParseLong(const std::string& text, long& out) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size();
}

bool ParseSeconds(const std::string& text, double& out) {
  try {
    size_t used = 0;
    out = std::stod(text, &used);
    return used == text.size() && std::isfinite(out);
  } catch (...) {
    return false;
  }
}

}  // namespace

CommandLineResult ParseCommandLine(const std::vector<std::string>& args) {
  CommandLineResult r;
  auto& o = r.options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        r.error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--help" || a == "-h") {
      o.showHelp = true;
    } else if (a == "--version") {
      o.showVersion = true;
    } else if (a == "--frames") {
      if (!value(v)) return r;
      long n = 0;
      if (!ParseLong(v, n) || n < 0) {
        r.error = "--frames needs a whole number of frames, not '" + v + "'";
        return r;
      }
      o.frames = n;
    } else if (a == "--seconds") {
      if (!value(v)) return r;
      double s = 0;
      if (!ParseSeconds(v, s) || s < 0) {
        r.error = "--seconds needs a number of seconds, not '" + v + "'";
        return r;
      }
      o.seconds = s;
    } else if (a == "--data-dir") {
      if (!value(v)) return r;
      if (v.empty()) {
        r.error = "--data-dir needs a folder";
        return r;
      }
      o.dataDir = v;
    } else {
      r.error = "unknown option '" + a + "' (see --help)";
      return r;
    }
  }
  return r;
}

std::string HelpText() {
  return "Usage: partygame [options]\n"
         "  --headless        run without a window (for scripts, bots and tests)\n"
         "  --frames N        stop after N frames\n"
         "  --seconds S       stop after S seconds\n"
         "  --data-dir DIR    keep preferences in DIR (default: the user data folder)\n"
         "  --version         print the version and exit\n"
         "  --help            print this text and exit\n";
}

}  // namespace game
