// Where the host's judge comes from: the command line, the session settings file, or the local
// judge started in the process.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/command_line.h"
#include "app/judge_setup.h"
#include "core/session/match_maker_settings.h"
#include "engine/app.h"
#include "games/draw_it/draw_it_bot.h"
#include "games/draw_it/judge_settings.h"

namespace {

namespace fs = std::filesystem;

// The process id in the name keeps test processes running at the same time from overwriting each
// other's file.
fs::path WriteSettings(const std::string& name, const std::string& text) {
  fs::path file = fs::temp_directory_path() / (name + std::to_string(getpid()) + ".json");
  std::ofstream(file) << text;
  return file;
}

TEST(JudgeSetupTest, TheAddressComesFromTheFlagThenTheSettingsThenTheLocalJudge) {
  fs::path settings = WriteSettings("judge_settings", R"({"drawItJudgeUrl": "https://a/judge"})");
  struct Case {
    std::vector<std::string> args;
    std::string url;  // empty: the local judge
    bool login;
  } cases[] = {
      {{"--judge-url", "https://b/judge", "--session-settings", settings.string()},
       "https://b/judge",
       true},
      {{"--session-settings", settings.string(), "--bot-draw"}, "https://a/judge", false},
      {{}, "", false},
  };
  for (const Case& c : cases) {
    // A new app for each row, so judge and bot settings stored in its state cannot carry over to
    // the next.
    engine::App app;
    engine::App::Scope scope(app);
    game::CommandLine options = game::ParseCommandLine(c.args).options;
    game::MatchMakerSettings session;
    session.useCustomNimbraAuthentication = c.login;
    // Set in every row, so the check on the token endpoint below shows that the login switch, not
    // the presence of an address, decides whether it is passed on.
    session.nimbraAuthTokenEndpoint = "http://127.0.0.1:9/token";
    game::JudgeSetup setup;
    std::string error;
    ASSERT_TRUE(setup.Configure(app, options, session, true, error)) << error;
    const auto& judge = app.State<game::DrawIt::JudgeSettings>();
    EXPECT_EQ(judge.workerUrl, setup.Url());
    EXPECT_EQ(app.State<game::DrawIt::DrawItBotSettings>().enabled, options.botDraw);
    if (c.url.empty()) {
      EXPECT_TRUE(setup.IsLocal());
      // Only the start of the address is compared; the port that follows is left open.
      EXPECT_EQ(setup.Url().rfind("http://127.0.0.1:", 0), 0u);
    } else {
      EXPECT_EQ(setup.Url(), c.url);
      EXPECT_EQ(judge.authTokenEndpoint, c.login ? session.nimbraAuthTokenEndpoint : "");
    }
  }
  fs::remove(settings);
}

// Valid JSON with a number where text is needed must be refused with an error that names the key,
// so the reader of the message can find the entry. An unreadable path must be refused as well.
TEST(JudgeSetupTest, ABadSettingsValueIsNamed) {
  fs::path settings = WriteSettings("judge_bad", R"({"drawItJudgeUrl": 5})");
  std::string url, error;
  EXPECT_FALSE(game::ReadJudgeUrlSetting(settings.string(), url, error));
  EXPECT_NE(error.find("\"drawItJudgeUrl\" must be a text"), std::string::npos);
  EXPECT_FALSE(game::ReadJudgeUrlSetting("/no/such/file.json", url, error));
  fs::remove(settings);
}

}  // namespace
