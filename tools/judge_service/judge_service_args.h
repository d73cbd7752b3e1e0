#pragma once

#include <string>
#include <vector>

#include "tools/judge_service/judge_service.h"

namespace judgesvc {

// What the judge_service command line asked for.
struct ServiceArgs {
  bool showHelp = false;
  bool showVersion = false;
  std::string bind = "127.0.0.1";
  int port = 0;
  std::string secretFile;
  std::string keyFile;
  Options options;  // the secret and the upstream key are read later, from their files
};

struct ServiceArgsResult {
  ServiceArgs args;
  std::string error;  // empty when the line parsed
};

// args excludes the program name. Bad values are quoted, cleaned and cut in the error.
ServiceArgsResult ParseServiceArgs(const std::vector<std::string>& args);
std::string ServiceHelpText();

}  // namespace judgesvc
