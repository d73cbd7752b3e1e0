// judge_service: the reference AI judge of the drawing game.
//
//   judge_service [--bind 127.0.0.1] [--port N] [--secret-file F]
//                 [--upstream URL --key-file F [--model NAME]] [--max-request-bytes N]
//                 [--rate-per-minute N]
//
// Without --upstream it scores the drawings locally. With --secret-file (or the environment
// variable PARTYRELAY_AUTH_SECRET) it accepts only requests with a token signed with the
// relay's secret. Prints "[judge_service] serving http://HOST:PORT/judge" once ready and runs
// until SIGINT or SIGTERM.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "relay/auth_token.h"
#include "tools/judge_service/judge_service.h"
#include "tools/tool_main.h"

namespace {

bool ParseInt(const std::string& text, long long& out) {
  return tools::ParseWholeNumber(text, out);
}

int Usage(const std::string& why) {
  return tools::Usage("judge_service", why);
}

}  // namespace

int main(int argc, char** argv) {
  judgesvc::Options options;
  std::string bind = "127.0.0.1", secretFile, keyFile;
  long long port = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return Usage(a + " needs a value");
    std::string v = argv[++i];
    long long n = 0;
    if (a == "--bind") {
      bind = v;
    } else if (a == "--port") {
      if (!ParseInt(v, port) || port < 0 || port > 65535) return Usage("bad --port " + v);
    } else if (a == "--secret-file") {
      secretFile = v;
    } else if (a == "--upstream") {
      options.upstreamUrl = v;
    } else if (a == "--key-file") {
      keyFile = v;
    } else if (a == "--model") {
      options.upstreamModel = v;
    } else if (a == "--max-request-bytes") {
      if (!ParseInt(v, n) || n < 1024) return Usage("bad --max-request-bytes " + v);
      options.maxRequestBytes = static_cast<size_t>(n);
    } else if (a == "--rate-per-minute") {
      if (!ParseInt(v, n) || n < 1 || n > 100000) return Usage("bad --rate-per-minute " + v);
      options.ratePerMinute = static_cast<int>(n);
    } else {
      return Usage("unknown option " + a);
    }
  }
  relay::AuthSecret secret = relay::LoadAuthSecret(secretFile, std::getenv(relay::kAuthSecretEnv));
  if (!secret.error.empty()) return Usage(secret.error);
  options.secret = secret.secret;
  if (!options.upstreamUrl.empty()) {
    if (keyFile.empty()) return Usage("--upstream needs --key-file");
    std::ifstream in(keyFile, std::ios::binary);
    if (!in) return Usage("cannot read the key file");
    std::string key((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' '))
      key.pop_back();
    if (key.empty() || key.size() > 4096) return Usage("the key file holds no usable key");
    options.upstreamKey = key;
  }

  judgesvc::JudgeService service(options);
  if (!service.Start(bind, static_cast<int>(port))) return Usage(service.Error());
  std::fprintf(stdout, "[judge_service] serving %s (%s%s)\n", service.Url().c_str(),
               options.upstreamUrl.empty() ? "local scoring" : "upstream judge",
               options.secret ? ", tokens checked" : "");
  std::fflush(stdout);
  tools::WaitForStopSignal();
  service.Stop();
  return 0;
}
