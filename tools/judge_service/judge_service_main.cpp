// judge_service: the reference AI judge of the drawing game (see --help).
//
// Without --upstream it scores the drawings locally. With --secret-file (or the environment
// variable PARTYRELAY_AUTH_SECRET) it accepts only requests with a token signed with the
// relay's secret. Prints "[judge_service] serving http://HOST:PORT/judge" once ready and runs
// until SIGINT or SIGTERM.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "relay/auth_token.h"
#include "tools/judge_service/judge_service.h"
#include "tools/judge_service/judge_service_args.h"
#include "tools/tool_main.h"

namespace {

int Usage(const std::string& why) {
  return tools::Usage("judge_service", why);
}

}  // namespace

int main(int argc, char** argv) {
  auto parsed = judgesvc::ParseServiceArgs(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) return Usage(parsed.error);
  judgesvc::ServiceArgs& a = parsed.args;
  if (a.showHelp) {
    std::fputs(judgesvc::ServiceHelpText().c_str(), stdout);
    return 0;
  }
  if (a.showVersion) {
    std::printf("judge_service %s\n", PARTY_VERSION);
    return 0;
  }
  judgesvc::Options& options = a.options;
  relay::AuthSecret secret =
      relay::LoadAuthSecret(a.secretFile, std::getenv(relay::kAuthSecretEnv));
  if (!secret.error.empty()) return Usage(secret.error);
  options.secret = secret.secret;
  if (!options.upstreamUrl.empty()) {
    std::ifstream in(a.keyFile, std::ios::binary);
    if (!in) return Usage("cannot read the key file");
    std::string key((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' '))
      key.pop_back();
    if (key.empty() || key.size() > 4096) return Usage("the key file holds no usable key");
    options.upstreamKey = key;
  }

  judgesvc::JudgeService service(options);
  if (!service.Start(a.bind, a.port)) return Usage(service.Error());
  std::fprintf(stdout, "[judge_service] serving %s (%s%s)\n", service.Url().c_str(),
               options.upstreamUrl.empty() ? "local scoring" : "upstream judge",
               options.secret ? ", tokens checked" : "");
  std::fflush(stdout);
  tools::WaitForStopSignal();
  service.Stop();
  return 0;
}
