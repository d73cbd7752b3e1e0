#pragma once

#include <memory>
#include <string>

namespace engine {
class App;
}
namespace judgesvc {
class JudgeService;
}

namespace game {

struct CommandLine;
struct MatchMakerSettings;

// The drawing game's judge for this run: the address from --judge-url, else the session
// settings file's "drawItJudgeUrl", else the local judge started in this process on 127.0.0.1
// (as the embedded relay serves a run without a cloud). With the token login on, the host sends
// the login service's token to a judge named by address.
class JudgeSetup {
 public:
  JudgeSetup();
  ~JudgeSetup();
  JudgeSetup(const JudgeSetup&) = delete;
  JudgeSetup& operator=(const JudgeSetup&) = delete;

  // False with `error` set for a bad settings file or a local judge that cannot start. The local
  // judge only starts with `startLocal` (a run that can reach a room).
  bool Configure(engine::App& app, const CommandLine& options, const MatchMakerSettings& settings,
                 bool startLocal, std::string& error);
  // The address the host's judge client posts to.
  const std::string& Url() const { return url_; }
  bool IsLocal() const { return local_ != nullptr; }

 private:
  std::unique_ptr<judgesvc::JudgeService> local_;
  std::string url_;
};

// The "drawItJudgeUrl" of a session settings file; empty when it has none. False with `error`
// for a file that cannot be read or a value that is not a text.
bool ReadJudgeUrlSetting(const std::string& file, std::string& url, std::string& error);

}  // namespace game
