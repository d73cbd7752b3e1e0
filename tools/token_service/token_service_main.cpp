// token_service: the reference token service on 127.0.0.1.
//
//   token_service [--bind 127.0.0.1] [--port N] [--secret-file F] [--lifetime S]
//                 [--package NAME] [--min-version-code N] [--refuse CODE [--status N]
//                 [--message TEXT]] [--answer token|token-field|missing-token|empty|not-json|huge]
//                 [--control]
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

#include "relay/auth_token.h"
#include "tools/token_service/token_service.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnStop(int) {
  g_stop = 1;
}

bool ParseInt(const std::string& text, long long& out) {
  try {
    size_t used = 0;
    out = std::stoll(text, &used);
    return used == text.size();
  } catch (...) {
    return false;
  }
}

int Usage(const std::string& why) {
  std::fprintf(stderr, "token_service: %s\n", why.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  tokensvc::Options options;
  std::string bind = "127.0.0.1", secretFile;
  long long port = 0;
  bool control = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--control") {
      control = true;
      continue;
    }
    if (i + 1 >= argc) return Usage(a + " needs a value");
    std::string v = argv[++i];
    long long n = 0;
    if (a == "--bind") {
      bind = v;
    } else if (a == "--port") {
      if (!ParseInt(v, port) || port < 0 || port > 65535) return Usage("bad --port " + v);
    } else if (a == "--secret-file") {
      secretFile = v;
    } else if (a == "--lifetime") {
      if (!ParseInt(v, n) || n <= 0) return Usage("bad --lifetime " + v);
      options.lifetimeSeconds = n;
    } else if (a == "--package") {
      options.package = v;
    } else if (a == "--min-version-code") {
      if (!ParseInt(v, n)) return Usage("bad --min-version-code " + v);
      options.minVersionCode = n;
    } else if (a == "--refuse") {
      options.refuseCode = v;
    } else if (a == "--status") {
      if (!ParseInt(v, n) || n < 200 || n > 599) return Usage("bad --status " + v);
      options.refuseStatus = static_cast<int>(n);
    } else if (a == "--message") {
      options.refuseMessage = v;
    } else if (a == "--answer") {
      if (!tokensvc::ParseAnswer(v, options.answer)) return Usage("bad --answer " + v);
    } else {
      return Usage("unknown option " + a);
    }
  }
  relay::AuthSecret secret = relay::LoadAuthSecret(secretFile, std::getenv(relay::kAuthSecretEnv));
  if (!secret.error.empty()) return Usage(secret.error);
  if (!secret.secret) return Usage("no secret (--secret-file or PARTYRELAY_AUTH_SECRET)");
  options.secret = *secret.secret;

  std::signal(SIGINT, OnStop);
  std::signal(SIGTERM, OnStop);
  tokensvc::TokenService service(options);
  service.EnableControl(control);
  if (!service.Start(bind, static_cast<int>(port))) return Usage(service.Error());
  std::fprintf(stdout, "[token_service] serving %s (secret from %s)\n", service.Url().c_str(),
               secret.source.c_str());
  std::fflush(stdout);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  service.Stop();
  return 0;
}
