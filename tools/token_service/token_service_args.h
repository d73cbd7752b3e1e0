#pragma once

#include <string>
#include <vector>

#include "tools/token_service/http_server.h"
#include "tools/token_service/token_service.h"

namespace tokensvc {

// What the token_service command line asked for.
struct ServiceArgs {
  bool showHelp = false;
  bool showVersion = false;
  bool control = false;
  std::string bind = "127.0.0.1";
  int port = 0;
  std::string secretFile;
  Options options;  // the secret is read later, from the file or the environment
  HttpServerOptions http;
};

struct ServiceArgsResult {
  ServiceArgs args;
  std::string error;  // empty when the line parsed
};

// args excludes the program name. Bad values are quoted, cleaned and cut in the error.
ServiceArgsResult ParseServiceArgs(const std::vector<std::string>& args);
std::string ServiceHelpText();

}  // namespace tokensvc
