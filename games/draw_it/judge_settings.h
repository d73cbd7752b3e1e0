#pragma once

#include <string>

namespace game::DrawIt {

// Where the host's judge client posts, set by the program (command line, session settings or
// the in-process local judge) before the game loads; kept in the App's state.
struct JudgeSettings {
  // The judge service's address; blank disables the judge (backup scores).
  std::string workerUrl;
  // When set, a signed token is fetched from this token service before each request and sent as
  // a bearer token (the judge service checks it with the relay's secret).
  std::string authTokenEndpoint;
  float authTimeoutSeconds = 10;
  std::string appVersion = "0.1.0";
};

}  // namespace game::DrawIt
