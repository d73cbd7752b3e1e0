/*
 * Turns the command line into a ServiceArgs value and supplies the help text, without reading the
 * secret or starting anything. The parser walks the arguments once: plain switches are handled
 * first, then TakesValue decides whether the name is known and the next argument is consumed as
 * its value. The first error ends the walk and is returned as text, so callers must look at error
 * before using args. A new option with a value needs an entry in the TakesValue list, a branch in
 * the parser and a line in the help.
 */
#include "tools/token_service/token_service_args.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "net/error_text.h"
#include "tools/tool_main.h"

namespace tokensvc {

namespace {

// Acts as the gate for names: an option left out here is reported as unknown even if the parser
// has a branch for it. It also lets an unknown last argument be called unknown instead of lacking
// a value.
bool TakesValue(std::string_view option) {
  static constexpr std::string_view kOptions[] = {"--bind",
                                                  "--port",
                                                  "--secret-file",
                                                  "--lifetime",
                                                  "--package",
                                                  "--min-version-code",
                                                  "--refuse",
                                                  "--status",
                                                  "--message",
                                                  "--answer",
                                                  "--workers",
                                                  "--max-connections-per-address",
                                                  "--max-connections",
                                                  "--header-timeout",
                                                  "--read-timeout"};
  return std::find(std::begin(kOptions), std::end(kOptions), option) != std::end(kOptions);
}

// Accepts fractions above 0 and up to 3600. For "5s" stod stops after one character, used is 1 and
// the size 2, so the text is rejected. NaN fails out > 0. As out may be written even on failure,
// callers copy it only after true.
bool ParseSeconds(const std::string& text, double& out) {
  try {
    size_t used = 0;
    out = std::stod(text, &used);
    return used == text.size() && out > 0 && out <= 3600;
  } catch (...) {
    // stod throws on text without a number and on values out of range; both count as a bad value.
    return false;
  }
}

}  // namespace

// A repeated option overwrites the earlier one. After an error, args still holds whatever was
// parsed before it.
ServiceArgsResult ParseServiceArgs(const std::vector<std::string>& args) {
  ServiceArgsResult r;
  ServiceArgs& o = r.args;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The scan goes on after this switch, so a bad option later in the line still produces an
    // error.
    if (a == "--help" || a == "-h") {
      o.showHelp = true;
      continue;
    }
    if (a == "--version") {
      o.showVersion = true;
      continue;
    }
    if (a == "--control") {
      o.control = true;
      continue;
    }
    if (!TakesValue(a)) {
      r.error = "unknown option " + net::QuoteValue(a) + " (see --help)";
      return r;
    }
    if (i + 1 >= args.size()) {
      r.error = net::QuoteValue(a) + " needs a value";
      return r;
    }
    // The next argument is taken whatever it looks like: "--package --control" sets the package to
    // "--control" and does not switch control on.
    const std::string& v = args[++i];
    const std::string shown = net::QuoteValue(v);
    // Stores the message in r and returns a copy of it, so each branch can report and leave in one
    // statement.
    auto bad = [&](const std::string& option) {
      r.error = "bad " + option + " " + shown;
      return r;
    };
    long long n = 0;
    double seconds = 0;
    if (a == "--bind") {
      o.bind = v;
    } else if (a == "--port") {
      // The range is checked while the number is still a long long, so 65536 is rejected before
      // the cast to int.
      if (!tools::ParseWholeNumber(v, n) || n < 0 || n > 65535) return bad(a);
      o.port = static_cast<int>(n);
    } else if (a == "--secret-file") {
      o.secretFile = v;
    } else if (a == "--lifetime") {
      if (!tools::ParseWholeNumber(v, n) || n <= 0) return bad(a);
      o.options.lifetimeSeconds = n;
    } else if (a == "--package") {
      o.options.package = v;
    } else if (a == "--min-version-code") {
      // Any whole number is accepted, negative ones included; the default of 0 turns away only
      // negative version codes.
      if (!tools::ParseWholeNumber(v, n)) return bad(a);
      o.options.minVersionCode = n;
    } else if (a == "--refuse") {
      o.options.refuseCode = v;
    } else if (a == "--status") {
      if (!tools::ParseWholeNumber(v, n) || n < 200 || n > 599) return bad(a);
      o.options.refuseStatus = static_cast<int>(n);
    } else if (a == "--message") {
      o.options.refuseMessage = v;
    } else if (a == "--answer") {
      // Writes straight into the options; an unknown name leaves the earlier answer there and ends
      // the parse.
      if (!ParseAnswer(v, o.options.answer)) return bad(a);
    } else if (a == "--workers") {
      // The lower bound matters for the cast too: a negative number turned into size_t would
      // become a huge count.
      if (!tools::ParseWholeNumber(v, n) || n < 2 || n > 256) return bad(a);
      o.http.workers = static_cast<size_t>(n);
    } else if (a == "--max-connections-per-address") {
      if (!tools::ParseWholeNumber(v, n) || n < 1 || n > 256) return bad(a);
      o.http.maxConnectionsPerAddress = static_cast<size_t>(n);
    } else if (a == "--max-connections") {
      if (!tools::ParseWholeNumber(v, n) || n < 1 || n > 100000) return bad(a);
      o.http.maxConnections = static_cast<size_t>(n);
    } else if (a == "--header-timeout") {
      // Parsed into a local first, so the server's default stays in place when the text is bad.
      if (!ParseSeconds(v, seconds)) return bad(a);
      o.http.headerTimeoutSeconds = seconds;
    } else if (a == "--read-timeout") {
      if (!ParseSeconds(v, seconds)) return bad(a);
      o.http.readTimeoutSeconds = seconds;
    } else {
      // Reached only when a name is in the TakesValue list but has no branch above, which keeps
      // such a mismatch from being ignored.
      r.error = "unknown option " + net::QuoteValue(a) + " (see --help)";
      return r;
    }
  }
  return r;
}

// The defaults and ranges in this text are typed by hand, so a change to the structs or to the
// parser's checks must be repeated here.
std::string ServiceHelpText() {
  return "Usage: token_service [options]\n"
         "\n"
         "The reference token service: signs relay login tokens with the relay's secret.\n"
         "Prints \"[token_service] serving http://HOST:PORT/token\" once ready and runs until\n"
         "SIGINT or SIGTERM.\n"
         "\n"
         "Options:\n"
         "  --bind ADDRESS                 address to listen on (default 127.0.0.1)\n"
         "  --port N                       port to listen on; 0 takes a free one (default 0)\n"
         "  --secret-file FILE             the relay's secret (else PARTYRELAY_AUTH_SECRET)\n"
         "  --lifetime SECONDS             lifetime of a token (default 600)\n"
         "  --package NAME                 refuse other package names\n"
         "  --min-version-code N           refuse older version codes\n"
         "  --refuse CODE                  refuse every request with this error code\n"
         "  --status N                     and this HTTP status, 200 to 599 (default 403)\n"
         "  --message TEXT                 and this message\n"
         "  --answer KIND                  token, token-field, missing-token, empty, not-json\n"
         "                                 or huge: the shape of every answer (for tests)\n"
         "  --control                      let POST /control change the refusal and answer\n"
         "  --workers N                    threads of the server's event loops, 2 to 256\n"
         "                                 (default 8)\n"
         "  --max-connections-per-address N  connections one address may hold, 1 to 256\n"
         "                                 (default 4; past it a connection is closed at once)\n"
         "  --max-connections N            connections of all addresses together (default 64);\n"
         "                                 past it the slowest request still arriving goes\n"
         "  --header-timeout SECONDS       time for a request's head (default 5)\n"
         "  --read-timeout SECONDS         time for a request's body (default 10)\n"
         "  --version                      print the version and exit\n"
         "  --help                         print this text and exit\n";
}

}  // namespace tokensvc
