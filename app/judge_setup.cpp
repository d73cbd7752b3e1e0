/*
 * Settles which address the drawing game's judge requests go to and stores it in the app's
 * JudgeSettings. An address in the options means the settings file is not read for one; when
 * neither gives an address, this object may start and own a judge service, which its destructor
 * stops.
 */
#include "app/judge_setup.h"

#include <fstream>
#include <iterator>

#include "app/command_line.h"
#include "core/session/match_maker_settings.h"
#include "engine/app.h"
#include "engine/json_util.h"
#include "games/draw_it/draw_it_bot.h"
#include "games/draw_it/judge_settings.h"
#include "tools/judge_service/judge_service.h"

namespace game {

JudgeSetup::JudgeSetup() = default;

JudgeSetup::~JudgeSetup() {
  if (local_) local_->Stop();
}

bool ReadJudgeUrlSetting(const std::string& file, std::string& url, std::string& error) {
  // Cleared first, so no file name, a missing key or text that is not a JSON object returns true
  // with an empty url, which Configure takes as no address given.
  url.clear();
  if (file.empty()) return true;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file + ": cannot read the file";
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto j = engine::ParseJson(text);
  if (!j || !j->is_object()) return true;  // the session settings reader names that fault
  if (j->contains("drawItJudgeUrl") && !engine::ReadString(*j, "drawItJudgeUrl", url)) {
    error = file + ": \"drawItJudgeUrl\" must be a text";
    return false;
  }
  return true;
}

bool JudgeSetup::Configure(engine::App& app, const CommandLine& options,
                           const MatchMakerSettings& settings, bool startLocal,
                           std::string& error) {
  app.State<DrawIt::DrawItBotSettings>().enabled = options.botDraw;
  DrawIt::JudgeSettings& judge = app.State<DrawIt::JudgeSettings>();
  if (options.judgeUrl) {
    url_ = *options.judgeUrl;
  } else if (!ReadJudgeUrlSetting(options.sessionSettingsFile, url_, error)) {
    return false;
  }
  if (url_.empty()) {
    if (!startLocal) return true;
    local_ = std::make_unique<judgesvc::JudgeService>(judgesvc::Options{});
    // Port 0 lets the system choose a free port, so the address is read only after the start. On
    // failure the error text is copied before reset() destroys the service.
    if (!local_->Start("127.0.0.1", 0)) {
      error = "the local judge could not start: " + local_->Error();
      local_.reset();
      return false;
    }
    url_ = local_->Url();
  } else if (settings.useCustomNimbraAuthentication) {
    judge.authTokenEndpoint = settings.nimbraAuthTokenEndpoint;
    judge.authTimeoutSeconds = settings.nimbraAuthRequestTimeoutSeconds;
  }
  judge.workerUrl = url_;
  return true;
}

}  // namespace game
