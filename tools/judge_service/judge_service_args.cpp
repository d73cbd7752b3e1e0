/*
 * Reads the command line into ServiceArgs in one pass from left to right, stopping at the first
 * bad argument. Flags stand alone, other options take the argument after them, and a repeated
 * option keeps its last value. File names are only stored here; no file is opened.
 */
#include "tools/judge_service/judge_service_args.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "net/error_text.h"
#include "tools/tool_main.h"

namespace judgesvc {

namespace {

// Must list each option that ParseServiceArgs handles with a value; one missing here is reported
// as unknown before its branch is reached.
bool TakesValue(std::string_view option) {
  static constexpr std::string_view kOptions[] = {
      "--bind",     "--port",  "--secret-file",       "--upstream",
      "--key-file", "--model", "--max-request-bytes", "--rate-per-minute"};
  return std::find(std::begin(kOptions), std::end(kOptions), option) != std::end(kOptions);
}

}  // namespace

ServiceArgsResult ParseServiceArgs(const std::vector<std::string>& args) {
  ServiceArgsResult r;
  ServiceArgs& o = r.args;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      o.showHelp = true;
      continue;
    }
    if (a == "--version") {
      o.showVersion = true;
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
    // Stepping `i` here keeps the loop from reading the value as an option. The value is taken
    // whatever it looks like: `--bind --port` sets the address to "--port".
    const std::string& v = args[++i];
    // Returns a copy of `r` made after the error is set, so a branch can refuse its value with
    // `return bad(a)`.
    auto bad = [&](const std::string& option) {
      r.error = "bad " + option + " " + net::QuoteValue(v);
      return r;
    };
    long long n = 0;
    if (a == "--bind") {
      o.bind = v;
    } else if (a == "--port") {
      if (!tools::ParseWholeNumber(v, n) || n < 0 || n > 65535) return bad(a);
      o.port = static_cast<int>(n);
    } else if (a == "--secret-file") {
      o.secretFile = v;
    } else if (a == "--upstream") {
      o.options.upstreamUrl = v;
    } else if (a == "--key-file") {
      o.keyFile = v;
    } else if (a == "--model") {
      o.options.upstreamModel = v;
    } else if (a == "--max-request-bytes") {
      // Only a lower bound: 1024 passes and 1023 is refused.
      if (!tools::ParseWholeNumber(v, n) || n < 1024) return bad(a);
      o.options.maxRequestBytes = static_cast<size_t>(n);
    } else if (a == "--rate-per-minute") {
      if (!tools::ParseWholeNumber(v, n) || n < 1 || n > 100000) return bad(a);
      o.options.ratePerMinute = static_cast<int>(n);
    } else {
      // Reached only when TakesValue lists an option that has no branch above.
      r.error = "unknown option " + net::QuoteValue(a) + " (see --help)";
      return r;
    }
  }
  // Checked after the loop because --key-file may come before or after --upstream. Help and
  // version are exempt, so `--upstream URL --help` still parses.
  if (!o.showHelp && !o.showVersion && !o.options.upstreamUrl.empty() && o.keyFile.empty())
    r.error = "--upstream needs --key-file";
  return r;
}

// The defaults and limits in this text are typed by hand and must follow Options, ServiceArgs and
// the checks above; 4194304, for instance, is 4 * 1024 * 1024.
std::string ServiceHelpText() {
  return "Usage: judge_service [options]\n"
         "\n"
         "The reference AI judge of the drawing game. Without --upstream it scores the drawings\n"
         "locally. Prints \"[judge_service] serving http://HOST:PORT/judge\" once ready and runs\n"
         "until SIGINT or SIGTERM.\n"
         "\n"
         "Options:\n"
         "  --bind ADDRESS            address to listen on (default 127.0.0.1)\n"
         "  --port N                  port to listen on; 0 takes a free one (default 0)\n"
         "  --secret-file FILE        accept only requests with a token signed with the\n"
         "                            relay's secret (else PARTYRELAY_AUTH_SECRET, if set)\n"
         "  --upstream URL            ask this chat-completion endpoint to judge\n"
         "  --key-file FILE           the upstream's key (needed with --upstream)\n"
         "  --model NAME              the upstream's model (default gpt-4o-mini)\n"
         "  --max-request-bytes N     largest request, at least 1024 (default 4194304)\n"
         "  --rate-per-minute N       requests one address may make a minute, 1 to 100000\n"
         "                            (default 30)\n"
         "  --version                 print the version and exit\n"
         "  --help                    print this text and exit\n";
}

}  // namespace judgesvc
