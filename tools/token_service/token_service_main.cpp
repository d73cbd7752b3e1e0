// token_service: the reference token service on 127.0.0.1 (see --help).
//
// The secret is the relay's (--secret-file, else the environment variable
// PARTYRELAY_AUTH_SECRET). Prints "[token_service] serving http://HOST:PORT/token" once ready
// and runs until SIGINT or SIGTERM.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "relay/auth_token.h"
#include "tools/token_service/token_service.h"
#include "tools/token_service/token_service_args.h"
#include "tools/tool_main.h"

namespace {

int Usage(const std::string& why) {
  return tools::Usage("token_service", why);
}

}  // namespace

int main(int argc, char** argv) {
  auto parsed = tokensvc::ParseServiceArgs(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) return Usage(parsed.error);
  tokensvc::ServiceArgs& a = parsed.args;
  if (a.showHelp) {
    std::fputs(tokensvc::ServiceHelpText().c_str(), stdout);
    return 0;
  }
  if (a.showVersion) {
    std::printf("token_service %s\n", PARTY_VERSION);
    return 0;
  }
  relay::AuthSecret secret =
      relay::LoadAuthSecret(a.secretFile, std::getenv(relay::kAuthSecretEnv));
  if (!secret.error.empty()) return Usage(secret.error);
  if (!secret.secret) return Usage("no secret (--secret-file or PARTYRELAY_AUTH_SECRET)");
  a.options.secret = *secret.secret;

  tokensvc::TokenService service(a.options);
  service.EnableControl(a.control);
  if (!service.Start(a.bind, a.port, a.http)) return Usage(service.Error());
  std::fprintf(stdout, "[token_service] serving %s (secret from %s)\n", service.Url().c_str(),
               secret.source.c_str());
  std::fflush(stdout);
  tools::WaitForStopSignal();
  service.Stop();
  return 0;
}
