// token_service: the reference token service on 127.0.0.1.
//
//   token_service [--bind 127.0.0.1] [--port N] [--secret-file F] [--lifetime S]
//                 [--package NAME] [--min-version-code N] [--refuse CODE [--status N]
//                 [--message TEXT]] [--answer token|token-field|missing-token|empty|not-json|huge]
//                 [--control] [--workers N] [--max-connections-per-address N]
//                 [--max-connections N] [--header-timeout S] [--read-timeout S]
//
// The secret is the relay's (--secret-file, else the environment variable
// PARTYRELAY_AUTH_SECRET). Prints "[token_service] serving http://HOST:PORT/token" once ready
// and runs until SIGINT or SIGTERM.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "net/error_text.h"
#include "relay/auth_token.h"
#include "tools/token_service/token_service.h"
#include "tools/tool_main.h"

namespace {

// The whole text must be a number above 0 and at most 3600: "2.5" passes, while "2.5s" leaves a
// character unread and fails.
bool ParseSeconds(const std::string& text, double& out) {
  try {
    size_t used = 0;
    out = std::stod(text, &used);
    return used == text.size() && out > 0 && out <= 3600;
  } catch (...) {
    return false;
  }
}

bool ParseInt(const std::string& text, long long& out) {
  return tools::ParseWholeNumber(text, out);
}

// Prints the reason on standard error and yields 2, so main can return the result directly.
int Usage(const std::string& why) {
  return tools::Usage("token_service", why);
}

}  // namespace

// Reads the flags, loads the secret, starts the service and then waits for a signal. Every failure
// on the way returns through Usage, including one from Start, so they share exit status 2.
int main(int argc, char** argv) {
  tokensvc::Options options;
  tokensvc::HttpServerOptions http;
  std::string bind = "127.0.0.1", secretFile;
  // Kept as long long so ParseInt can fill it directly; the cast to int happens at Start, after
  // the range check.
  long long port = 0;
  bool control = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // This switch has no value, so it must be handled before the check that demands one.
    if (a == "--control") {
      control = true;
      continue;
    }
    // Runs before the name is looked at, so an unknown option at the end of the line is reported
    // as needing a value.
    if (i + 1 >= argc) return Usage(net::QuoteValue(a) + " needs a value");
    std::string v = argv[++i];
    std::string shown = net::QuoteValue(v);
    long long n = 0;
    double seconds = 0;
    if (a == "--bind") {
      bind = v;
    } else if (a == "--port") {
      if (!ParseInt(v, port) || port < 0 || port > 65535) return Usage("bad --port " + shown);
    } else if (a == "--secret-file") {
      secretFile = v;
    } else if (a == "--lifetime") {
      if (!ParseInt(v, n) || n <= 0) return Usage("bad --lifetime " + shown);
      options.lifetimeSeconds = n;
    } else if (a == "--package") {
      options.package = v;
    } else if (a == "--min-version-code") {
      if (!ParseInt(v, n)) return Usage("bad --min-version-code " + shown);
      options.minVersionCode = n;
    } else if (a == "--refuse") {
      options.refuseCode = v;
    } else if (a == "--status") {
      // Bounds are inclusive: 200 and 599 pass, 199 and 600 do not.
      if (!ParseInt(v, n) || n < 200 || n > 599) return Usage("bad --status " + shown);
      options.refuseStatus = static_cast<int>(n);
    } else if (a == "--message") {
      options.refuseMessage = v;
    } else if (a == "--answer") {
      if (!tokensvc::ParseAnswer(v, options.answer)) return Usage("bad --answer " + shown);
    } else if (a == "--workers") {
      // Checked before the cast, as a negative number would turn into a huge size_t.
      if (!ParseInt(v, n) || n < 2 || n > 256) return Usage("bad --workers " + shown);
      http.workers = static_cast<size_t>(n);
    } else if (a == "--max-connections-per-address") {
      if (!ParseInt(v, n) || n < 1 || n > 256)
        return Usage("bad --max-connections-per-address " + shown);
      http.maxConnectionsPerAddress = static_cast<size_t>(n);
    } else if (a == "--max-connections") {
      if (!ParseInt(v, n) || n < 1 || n > 100000) return Usage("bad --max-connections " + shown);
      http.maxConnections = static_cast<size_t>(n);
    } else if (a == "--header-timeout") {
      if (!ParseSeconds(v, seconds)) return Usage("bad --header-timeout " + shown);
      http.headerTimeoutSeconds = seconds;
    } else if (a == "--read-timeout") {
      if (!ParseSeconds(v, seconds)) return Usage("bad --read-timeout " + shown);
      http.readTimeoutSeconds = seconds;
    } else {
      return Usage("unknown option " + net::QuoteValue(a));
    }
  }
  // Loaded only after all flags have parsed, since --secret-file may stand anywhere in the line.
  relay::AuthSecret secret = relay::LoadAuthSecret(secretFile, std::getenv(relay::kAuthSecretEnv));
  // A loading error is reported ahead of the plain "no secret" case, so its more exact reason is
  // not lost.
  if (!secret.error.empty()) return Usage(secret.error);
  if (!secret.secret) return Usage("no secret (--secret-file or PARTYRELAY_AUTH_SECRET)");
  options.secret = *secret.secret;

  tokensvc::TokenService service(options);
  // Set before Start so that the first request already meets the chosen /control setting.
  service.EnableControl(control);
  if (!service.Start(bind, static_cast<int>(port), http)) return Usage(service.Error());
  // Url is valid only now, because Start fills in the host and the port actually bound.
  std::fprintf(stdout, "[token_service] serving %s (secret from %s)\n", service.Url().c_str(),
               secret.source.c_str());
  // Output to a pipe is usually buffered, and a program waiting for this line would otherwise not
  // see it while the service runs.
  std::fflush(stdout);
  // Polls a flag every 50 ms, so stopping can lag the signal by about that long.
  tools::WaitForStopSignal();
  service.Stop();
  return 0;
}
